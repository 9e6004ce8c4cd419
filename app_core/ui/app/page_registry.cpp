#include "core/state/app_state.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/entry/entry_screen.h"
#include "ui/screens/entry/splash_screen.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  Pages::define(PageKey::splash, [](const PageArgs&) { return std::make_unique<SplashScreen>(); });
  Pages::define(PageKey::entry, [](const PageArgs& args) {
    return std::make_unique<EntryScreen>(args.prompt, args.onboardingSeen);
  });
  // The app state's hooks, installed by the root view: both reset the root navigator.
  Pages::define(ActionKey::goHome, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state && state->toHome) state->toHome(std::nullopt);
  });
  Pages::define(ActionKey::goToEntry, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state && state->toLogin) state->toLogin();
  });
}

}  // namespace zelvo::ui
