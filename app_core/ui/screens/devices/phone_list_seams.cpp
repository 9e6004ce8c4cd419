#include "ui/screens/devices/phone_list_seams.h"

#include "core/state/app_state.h"

namespace zelvo::ui {

void showPhoneMenu(Gtk::Widget&, const std::string&, std::optional<std::pair<double, double>>) {}

bool answersWaiting(const AppState& state) {
  return !state.sharing().pendingInvitations().empty() || !state.sharing().pendingOwnershipOffers().empty();
}

std::vector<ListBannerPiece> renewalBanners(Gtk::Widget&, AppState&) { return {}; }

std::vector<ListBannerPiece> answerBanners(Gtk::Widget&, AppState&) { return {}; }

}  // namespace zelvo::ui
