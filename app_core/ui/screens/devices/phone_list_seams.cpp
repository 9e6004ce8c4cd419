#include "ui/screens/devices/phone_list_seams.h"

#include <gtkmm/container.h>

#include "core/state/app_state.h"
#include "ui/app/pages.h"

namespace zelvo::ui {

void showPhoneMenu(Gtk::Widget&, const std::string&, std::optional<std::pair<double, double>>) {}

void showChosenPhonesMenu(Gtk::Widget& context, const std::vector<std::string>& ids,
                          std::optional<std::pair<double, double>> point, std::function<void()> afterHandover) {
  // The page table's menus take root-window points.
  if (point) {
    if (Gtk::Widget* top = context.get_toplevel(); top && top->get_window()) {
      int x = 0, y = 0;
      top->get_window()->get_origin(x, y);
      point = std::pair{point->first + x, point->second + y};
    }
  }
  Pages::run(ActionKey::showDevicesMenu,
             {.from = &context, .point = point, .onOpen = std::move(afterHandover), .phoneIds = ids});
}

bool batchLeftOut(const AppState&, const models::CloudPhone&) { return false; }

bool answersWaiting(const AppState& state) {
  return !state.sharing().pendingInvitations().empty() || !state.sharing().pendingOwnershipOffers().empty();
}

std::vector<ListBannerPiece> renewalBanners(Gtk::Widget&, AppState&) { return {}; }

std::vector<ListBannerPiece> answerBanners(Gtk::Widget&, AppState&) { return {}; }

}  // namespace zelvo::ui
