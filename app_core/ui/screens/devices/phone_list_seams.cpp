#include "ui/screens/devices/phone_list_seams.h"

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/devices/phone_menu.h"

namespace zelvo::ui {

void showPhoneMenu(Gtk::Widget& context, const std::string& phoneId, std::optional<std::pair<double, double>> point) {
  AppState* state = AppScope::read(context);
  if (state) spawn("phone menu", "menu", showDeviceMenu(context, phoneId, point), state->scope().token());
}

bool sharingAvailable(const AppState&) { return false; }

bool answersWaiting(const AppState&) { return false; }

std::vector<ListBannerPiece> renewalBanners(Gtk::Widget&, AppState&) { return {}; }

std::vector<ListBannerPiece> answerBanners(Gtk::Widget&, AppState&) { return {}; }

}  // namespace zelvo::ui
