/*
 * Ties a widget to its state's wallet: the selector rereads the offered flag and the balance into
 * a WalletShown, and the wallet's change stream drives it.
 */
#include "ui/screens/wallet/wallet_shown.h"

#include "core/state/app_state.h"

namespace zelvo::ui {

WalletWatch watchWallet(Gtk::Widget& dependent, std::function<void()> onChange) {
  return AppScope::select<WalletChanged>(
      dependent, [](AppState& state) -> EventStream<WalletChanged>& { return state.wallet().changes(); },
      [](AppState& state) {
        return WalletShown{.offered = state.wallet().walletOffered(), .balanceCents = state.wallet().balanceCents()};
      },
      std::move(onChange));
}

}  // namespace zelvo::ui
