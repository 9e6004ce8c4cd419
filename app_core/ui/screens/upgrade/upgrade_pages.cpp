/*
 * Registers two routes to an UpgradeScreen for args.phoneId: the page hands the new screen back to
 * its caller, the action pushes it from args.from and does nothing without one.
 */
#include "ui/screens/upgrade/upgrade_pages.h"

#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/screens/upgrade/upgrade_screen.h"

namespace zelvo::ui {

void defineUpgradePages() {
  Pages::define(PageKey::upgrade, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<UpgradeScreen>(args.phoneId);
  });
  Pages::define(ActionKey::showPhoneUpgrade, [](const PageArgs& args) {
    if (args.from) pushScreen(*args.from, std::make_unique<UpgradeScreen>(args.phoneId));
  });
}

}  // namespace zelvo::ui
