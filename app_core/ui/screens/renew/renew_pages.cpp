/*
 * Registers the renew page under its key, and an action that pushes a new RenewScreen for the
 * given phone, or does nothing when args.from is null.
 */
#include "ui/screens/renew/renew_pages.h"

#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/screens/renew/renew_screen.h"

namespace zelvo::ui {

void defineRenewPages() {
  Pages::define(PageKey::renew, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<RenewScreen>(args.phoneId);
  });
  Pages::define(ActionKey::showRenewPage, [](const PageArgs& args) {
    if (args.from) pushScreen(*args.from, std::make_unique<RenewScreen>(args.phoneId));
  });
}

}  // namespace zelvo::ui
