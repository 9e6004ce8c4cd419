#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/runtime/app_scope.h"

namespace zelvo {
struct WalletChanged;
}

namespace zelvo::ui {

// What the wallet's chip and sheet show of the wallet: whether the service has one, and its balance once read.
struct WalletShown {
  bool offered = false;
  std::optional<std::int64_t> balanceCents;

  bool operator==(const WalletShown&) const = default;
};

using WalletWatch = AppScope::Selected<WalletChanged, WalletShown>;

// Watches the nearest state's wallet for `dependent`; `onChange` runs when what it shows changes.
[[nodiscard]] WalletWatch watchWallet(Gtk::Widget& dependent, std::function<void()> onChange);

}  // namespace zelvo::ui
