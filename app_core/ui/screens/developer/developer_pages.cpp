/*
 * Registers the update check and the version tap as actions, so callers can run them through Pages
 * by key.
 */
#include "ui/screens/developer/developer_pages.h"

#include <gtkmm/widget.h>

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/developer/developer_screen.h"
#include "ui/screens/developer/update_rows.h"

namespace zelvo::ui {

void defineDeveloperPages() {
  Pages::define(ActionKey::checkForUpdate, [](const PageArgs& args) {
    // Without a widget there is no state to look up, and the action does nothing. The check runs
    // under the state's scope.
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state) spawn("update", "check", checkForUpdateFrom(args.from), state->scope().token());
  });
  Pages::define(ActionKey::developerUnlockTap, [](const PageArgs& args) {
    if (args.from) DeveloperUnlock::tap(*args.from);
  });
}

}  // namespace zelvo::ui
