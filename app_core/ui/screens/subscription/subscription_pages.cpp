/*
 * Registers a builder that makes a new subscription screen for the given phone, and an action that
 * starts the refund flow as a background task under the app state's scope token, provided the
 * opening widget leads to an app state.
 */
#include "ui/screens/subscription/subscription_pages.h"

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/subscription/refund_sheet.h"
#include "ui/screens/subscription/subscription_screen.h"

namespace zelvo::ui {

void defineSubscriptionPages() {
  Pages::define(PageKey::subscription, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<SubscriptionScreen>(args.phoneId);
  });
  Pages::define(ActionKey::showSubscriptionRefund, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state) {
      spawn("subscription", "refund", showSubscriptionRefund(*args.from, args.phoneId), state->scope().token());
    }
  });
}

}  // namespace zelvo::ui
