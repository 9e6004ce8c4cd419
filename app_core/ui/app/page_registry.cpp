#include "ui/app/pages.h"

#include <gtkmm/widget.h>

#include "core/util/async/spawn.h"
#include "ui/screens/account/identity_menu.h"
#include "ui/screens/welcome/welcome_screen.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  Pages::define(PageKey::welcome, [](const PageArgs& args) {
    return std::make_unique<WelcomeScreen>(
        WelcomeScreen::Options{.onSignIn = args.onSignIn, .onSignUp = args.onSignUp, .preview = args.preview});
  });
  Pages::define(ActionKey::showIdentityMenu, [](const PageArgs& args) {
    if (!args.from) return;
    // Under the widget that asked, its left edge lined up.
    int x = 0, y = 0;
    if (auto window = args.from->get_window()) window->get_root_coords(0, 0, x, y);
    const auto box = args.from->get_allocation();
    if (!args.from->get_has_window()) {
      x += box.get_x();
      y += box.get_y();
    }
    spawn("account", "identity menu", showIdentityMenu(*args.from, x, y + box.get_height() + 4));
  });
}

}  // namespace zelvo::ui
