/*
 * Runs an order as a loop of create calls, one phone at a time. Before its first wait submit()
 * takes hold of the key list and of the surroundings it will need, because the checkout may be
 * gone when a call returns. A refusal is then judged by what has been made: with nothing made,
 * refuse() answers it in the checkout; with some made, the rest is given up and land() leads on.
 * Keys are forgotten once phones were made, or when the refusal asks for it, and otherwise stay
 * for a repeat.
 */
#include "ui/screens/checkout/purchase.h"

#include <utility>

#include "core/api/api_core.h"
#include "core/api/api_exception.h"
#include "core/models/checkout_prices.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/provisioning/provisioning_screen.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using checkout::PurchaseEnd;
using theme::AppColors;

namespace {

// Climbs to the top without stopping at the first match, so a later host replaces an earlier one:
// with one overlay inside another, the outer is returned. Null when there is none.
OverlayHost* outermostOverlay(Gtk::Widget& from) {
  OverlayHost* found = nullptr;
  for (Gtk::Widget* widget = &from; widget; widget = widget->get_parent()) {
    if (auto* host = dynamic_cast<OverlayHost*>(widget)) found = host;
  }
  return found;
}

// What a submission keeps of the checkout's surroundings before it first waits, so that it can still lead on and
// speak once the checkout has gone. Each part is followed without being kept alive.
struct Reach {
  // Has to be built while the checkout is still in the widget tree, since the overlay is found by
  // climbing from it.
  explicit Reach(Gtk::Widget& context)
      : navigator(Navigator::of(context)),
        root(Navigator::rootOf(context)),
        shell(AppShell::of(context)),
        overlay(outermostOverlay(context)) {}

  // Null once the navigator has gone. The cast holds because the watch was filled from a
  // Navigator.
  Navigator* nearest() const { return static_cast<Navigator*>(navigator.get()); }

  void push(std::unique_ptr<Gtk::Widget> page) const {
    if (Navigator* at = nearest()) at->push(std::make_unique<PageRoute>(std::move(page)));
  }

  // The phone list: the shell's first tab, or a new shell over the whole root stack.
  void home() const {
    if (auto* live = static_cast<AppShell*>(shell.get())) {
      live->select(0);
    } else if (Gtk::Widget* top = root.get()) {
      AppShell::home(*top, 0);
    }
  }

  void toast(const std::string& text, theme::Color accent) const {
    if (auto* layer = static_cast<OverlayHost*>(overlay.get())) {
      Toast::showIn(*layer, text, {.accent = accent, .icon = &icons::warningMark});
    }
  }

  WidgetWatch navigator;
  WidgetWatch root;
  WidgetWatch shell;
  WidgetWatch overlay;
};

// Where the made phones lead: one phone's set-up page, in place of the checkout when it may leave; the phone list
// for several.
void land(const Reach& reach, const std::vector<models::CloudPhone>& made, std::size_t ordered, bool mounted,
          bool replace) {
  // A checkout that has gone, or one embedded in a page, is neither replaced nor popped.
  const bool leave = mounted && replace;
  // Decided by the number ordered, not made: one phone made out of three still leads to the list.
  // With one ordered, callers get here only after it was made, so front() exists.
  if (ordered == 1) {
    auto page = std::make_unique<ProvisioningScreen>(made.front().id);
    Navigator* at = reach.nearest();
    if (leave && at && at->current()) {
      at->replace(*at->current(), std::make_unique<PageRoute>(std::move(page)));
    } else {
      reach.push(std::move(page));
    }
    return;
  }
  if (leave) {
    if (Navigator* at = reach.nearest(); at && at->canPop()) at->pop();
  }
  reach.home();
}

// The follow-up of a refusal of the order's first phone, while the checkout is still there.
Task<PurchaseEnd> refuse(Gtk::Widget& context, api::ApiException refusal, const PurchaseOrder& order, AppState& state,
                         checkout::PurchaseKeys& keys) {
  using FollowUp = checkout::PurchaseRefusal::FollowUp;
  // order and keys are references into submit()'s frame, which stays alive because submit() awaits
  // this coroutine.
  const checkout::PurchaseRefusal what = checkout::purchaseRefusal(refusal);
  if (what.forgetKeys) keys.forget();
  switch (what.followUp) {
    case FollowUp::refreshRegions:
      // The reload is not awaited, so the toast below does not wait for it.
      spawn("checkout", "regions after a refused purchase", state.catalogue().refreshRegions());
      break;
    case FollowUp::offerRefused:
      if (order.offer) state.catalogue().offerRefused(order.offer->id);
      spawn("checkout", "offers after a refused purchase", state.catalogue().loadSpecialOffers());
      break;
    case FollowUp::reloadOffers:
      spawn("checkout", "offers after a refused purchase", state.catalogue().loadSpecialOffers());
      break;
    case FollowUp::freeTrialRefused: state.catalogue().freeTrialRefused(); break;
    case FollowUp::topUp: {
      // Nothing has been bought when this runs, so the sum covers the whole order: three phones at
      // 1250 cents need 3750. This case returns without a toast, as the sheet is the answer.
      const std::int64_t needed = static_cast<std::int64_t>(order.names.size()) *
                                  models::orderCents(order.plan, order.term, order.coupon, order.offer);
      co_await showTopUpForShortfall(context, needed, std::move(refusal));
      co_return PurchaseEnd::refused;
    }
    case FollowUp::none: break;
  }
  ToastOptions options = Toast::failure();
  if (what.tryAgain) {
    options.actionLabel = "Try again";
    // The retry reuses the kept keys unless the refusal made the list forget them above.
    options.onAction = order.retry;
  }
  Toast::show(context, what.toast.value_or(refusal.message()), std::move(options));
  co_return what.end;
}

}  // namespace

namespace {

std::shared_ptr<checkout::PurchaseKeys> newKeyList() {
  return std::make_shared<checkout::PurchaseKeys>([] { return api::ApiCore::newIdempotencyKey(); });
}

}  // namespace

Purchase::Purchase() : keys_(newKeyList()) {}

Purchase::~Purchase() = default;

void Purchase::orderChanged() {
  // A running submission keeps the list it started with; this order starts a new one.
  keys_ = newKeyList();
}

Task<PurchaseEnd> Purchase::submit(Gtk::Widget& context, AliveWatch view, PurchaseOrder order) {
  // Its own share of the list: orderChanged() may swap keys_ while this waits, and the forget()
  // calls below then leave the new order's keys alone. No member is used after this line.
  std::shared_ptr<checkout::PurchaseKeys> keys = keys_;
  // Phone i uses key i, so repeating the same order sends the same key for the same phone.
  const std::vector<std::string> orderKeys = keys->forOrder(order.names.size());
  const auto reach = std::make_shared<const Reach>(context);
  AppState* state = AppScope::read(context);
  if (!state) throw std::logic_error("a purchase needs the app state");
  const std::size_t ordered = order.names.size();

  std::vector<models::CloudPhone> made;
  for (std::size_t i = 0; i < ordered; ++i) {
    PhonesStore::PhonePurchase purchase;
    purchase.plan = order.plan.id;
    purchase.region = order.region.code;
    purchase.androidVersion = order.androidVersion;
    purchase.name = order.names[i];
    purchase.term = order.term;
    if (order.offer) purchase.offer = order.offer->id;
    if (order.coupon) purchase.coupon = order.coupon->code();
    purchase.autoRenew = order.autoRenew;
    purchase.idempotencyKey = orderKeys[i];
    purchase.onAutoRenewLeftOn = [reach] { reach->toast(checkout::kAutoRenewLeftOn, AppColors::warning()); };
    // Holds its own copy of the purchase, as the action is handed to the e-mail gate and run from
    // there.
    std::function<Task<models::CloudPhone>()> action = [state, purchase]() {
      return state->phones().createDevice(purchase);
    };

    // After the call one of three things holds: a phone, a refusal, or neither when the buyer
    // backed out. The refusal is carried out of the handler because C++ does not allow co_await
    // inside a catch block.
    std::optional<models::CloudPhone> phone;
    std::optional<api::ApiException> refusal;
    try {
      Task<std::optional<models::CloudPhone>> gated = requireVerifiedEmail(context, view, std::move(action), "buy");
      phone = co_await std::move(gated);
    } catch (const api::ApiException& error) {
      refusal = error;
    }
    if (refusal) {
      // With two of three made and the third refused, the order ends as created. The toast goes
      // through reach, as the checkout may have gone.
      if (!made.empty()) {
        keys->forget();
        reach->toast(checkout::partialPurchaseText(made.size(), ordered, *refusal), AppColors::warning());
        land(*reach, made, ordered, static_cast<bool>(view), order.replace);
        co_return PurchaseEnd::created;
      }
      if (!view) co_return PurchaseEnd::refused;
      co_return co_await refuse(context, std::move(*refusal), order, *state, *keys);
    }
    if (!phone) {
      // Backed out of the e-mail confirmation: what was made counts; nothing made keeps the keys.
      if (made.empty()) co_return PurchaseEnd::backedOut;
      // Goes on to the same ending as a full order: with one of three made, that one name is
      // announced and the phone list opens.
      break;
    }
    made.push_back(std::move(*phone));
  }

  keys->forget();
  // Announced before land(), which may take the checkout, and context with it, off the screen.
  if (view) {
    std::vector<std::string> names;
    for (const models::CloudPhone& phone : made) names.push_back(phone.name);
    announce(context, checkout::purchaseAnnouncement(names));
  }
  land(*reach, made, ordered, static_cast<bool>(view), order.replace);
  co_return PurchaseEnd::created;
}

}  // namespace zelvo::ui
