/*
 * Registers how the viewer screen is built for a phone and the action that pushes it as a page on
 * the root navigator.
 */
#include "ui/screens/viewer/viewer_page.h"

#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/viewer/viewer_screen.h"

namespace zelvo::ui {

void defineViewerPages() {
  Pages::define(PageKey::viewer, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<ViewerScreen>(args.phoneId, clockOf(args.from));
  });
  Pages::define(ActionKey::openPhone, [](const PageArgs& args) {
    Navigator* navigator = args.from ? Navigator::rootOf(*args.from) : nullptr;
    // A missing `from`, no navigator found or an empty phone id ends here with a log line, before
    // a screen is built.
    if (!navigator || args.phoneId.empty()) {
      debugLog("viewer", "no navigator to open a phone in");
      return;
    }
    navigator->push(std::make_unique<PageRoute>(Pages::build(PageKey::viewer, args), kViewerEnter, kViewerExit));
  });
}

}  // namespace zelvo::ui
