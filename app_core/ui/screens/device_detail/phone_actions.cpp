/*
 * Carries out what a tap on a phone can lead to: opening, starting, restarting, powering off,
 * locking, paying, or leaving a shared one. primaryAction asks the device rules for a step and
 * runs it, and startPhone checks for unpaid states before it sends the start command. The commands
 * that wait are coroutines with one pattern: they take the phone or its id by value, watch the
 * widget, wait, and show a toast only if the widget is still shown. Service refusals arrive as
 * ApiException and become toasts.
 */
#include "ui/screens/device_detail/phone_actions.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

#include "core/api/api_exception.h"
#include "core/devices/phone_taps.h"
#include "core/devices/phone_words.h"
#include "core/models/phone_condition.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/ascii_text.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/device_detail/phone_page_seams.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;

// The caller picks the colour: error for a power or lock command that failed, warning for a
// refused start or leave.
ToastOptions failure(theme::Color colour) { return {.accent = colour, .icon = &icons::warningMark}; }

// An empty shortfall opens the sheet without naming an amount.
void showTopUp(Gtk::Widget& context, const std::string& phoneId, std::optional<std::int64_t> shortfall) {
  Pages::run(ActionKey::showTopUpSheet, {.phoneId = phoneId, .from = &context, .cents = shortfall});
}

void showRenew(Gtk::Widget& context, const std::string& phoneId) {
  Pages::run(ActionKey::showRenewPage, {.phoneId = phoneId, .from = &context});
}

// Power off and restart: the same sheet and the same failure toast.
Task<void> confirmPower(Gtk::Widget& context, AppState& state, models::CloudPhone phone, bool restart) {
  // The reference to context may dangle after a wait, so everything after the sheet goes through
  // the watch.
  WidgetWatch watch(&context);
  ConfirmationOptions options;
  options.icon = restart ? &icons::restartArrow : &icons::power;
  auto asked = restart ? showConfirmationSheet(context, "Restart " + phone.name + "?",
                                               "Your phone will be unavailable for about a minute. Nothing is erased.",
                                               "Restart", std::move(options))
                       : showConfirmationSheet(context, "Power off " + phone.name + "?",
                                               "The phone stops running until you start it again. Your apps and data "
                                               "stay exactly where they are.",
                                               "Power off", std::move(options));
  // Past this point the command needs only the state and the phone's id, so it is sent even if the
  // page has closed meanwhile; just the failure toast is then dropped.
  if (!co_await asked) co_return;
  try {
    if (restart) {
      co_await state.phones().restart(phone.id);
    } else {
      co_await state.phones().powerOffNow(phone.id);
    }
  } catch (const api::ApiException& error) {
    if (Gtk::Widget* shown = watch.shown()) Toast::show(*shown, error.message(), failure(AppColors::error()));
  }
}

// Takes the id by value because startPhone spawns it and returns, which can end the life of the
// phone it was given.
Task<void> startNow(Gtk::Widget& context, AppState& state, std::string id) {
  WidgetWatch watch(&context);
  try {
    co_await state.phones().startNow(id);
  } catch (const api::ApiException& error) {
    Gtk::Widget* shown = watch.shown();
    if (!shown) co_return;
    // Maintenance gets its own colour and a clock, as it is a matter of waiting and not a fault of
    // the phone.
    if (error.isDeviceMaintenance()) {
      Toast::show(*shown, error.message(), {.accent = AppColors::maintenance(), .icon = &icons::clock});
    } else {
      Toast::show(*shown, error.message(), failure(AppColors::warning()));
    }
  } catch (...) {
    // Starting shows its own state in the list; anything but a service refusal has nothing to say here.
  }
}

// Ends the view of a phone that is no longer the user's. In that phone's own window the window
// closes and the message is not shown; elsewhere the navigator returns to its first page and the
// message appears there.
void closeOrPop(Gtk::Widget& context, const std::string& phoneId, const std::string& message, const IconSpec* icon) {
  if (const PhoneWindowScope* window = PhoneWindowScope::of(context); window && window->phoneId() == phoneId) {
    window->close();
    return;
  }
  // Found before the pop, because popping can take context out of the tree through which the
  // overlay is looked up.
  OverlayHost* overlay = OverlayHost::of(context);
  if (Navigator* navigator = Navigator::of(context)) navigator->popToFirst();
  if (overlay) Toast::showIn(*overlay, message, {.icon = icon});
}

}  // namespace

// Accent is the answer for its own tone and for any value outside the enum.
theme::Color toneColor(devices::PhoneTone tone) {
  switch (tone) {
    case devices::PhoneTone::error: return AppColors::error();
    case devices::PhoneTone::warning: return AppColors::warning();
    case devices::PhoneTone::maintenance: return AppColors::maintenance();
    case devices::PhoneTone::accent: break;
  }
  return AppColors::accent();
}

// Returns whether the phone is busy and the tap has been answered. The word is lowered to fit the
// sentence: for a phone named "Work" and the word "Restarting" the toast reads "Work is
// restarting". The time comes from the widget's clock, as no app state is passed in.
bool holdForBusy(Gtk::Widget& context, const models::CloudPhone& phone) {
  const auto word = devices::actionBusyWord(phone, clockOf(context).now());
  if (!word) return false;
  Toast::show(context, phone.name + " is " + asciiLower(*word), {.accent = AppColors::accent()});
  return true;
}

// The suspended status covers two cases that conditionOf tells apart: a real suspension, which
// sends the user to support, and an unpaid phone. Both answer true, meaning that the caller has
// nothing left to do.
bool holdForSuspension(Gtk::Widget& context, AppState& state, const models::CloudPhone& phone) {
  if (phone.status != models::DeviceStatus::suspended) return false;
  if (models::conditionOf(phone, state.clock().now()) == models::PhoneCondition::suspended) {
    sayHeld(context, phone);
  } else {
    // Unpaid: the start command explains the debt or leads to the renewal.
    startPhone(context, state, phone);
  }
  return true;
}

void sayHeld(Gtk::Widget& context, const models::CloudPhone& phone) {
  Toast::show(context, phone.name + " is suspended. Contact support to find out why.",
              failure(AppColors::warning()));
}

// The decision is made entirely by primaryRoute from the phone, the wallet and the time; this
// switch only performs it. Each case returns, and a new step needs a case here or the tap does
// nothing.
void primaryAction(Gtk::Widget& context, AppState& state, const models::CloudPhone& phone) {
  const auto route = devices::primaryRoute(phone, walletBalanceCents(state), state.clock().now());
  switch (route.step) {
    case devices::PrimaryStep::holdSetup:
      holdForSetup(context, &phone);
      return;
    case devices::PrimaryStep::holdMaintenance:
      holdForMaintenance(context, &phone);
      return;
    case devices::PrimaryStep::holdBusy:
      holdForBusy(context, phone);
      return;
    case devices::PrimaryStep::saySuspended:
      sayHeld(context, phone);
      return;
    case devices::PrimaryStep::sayExpired:
      // Without words from the route the toast falls back to the phone's name, so it is not empty.
      Toast::show(context, route.words.value_or(phone.name), failure(AppColors::error()));
      return;
    case devices::PrimaryStep::sayNotPaid:
      Toast::show(context, route.words.value_or(phone.name), {.accent = AppColors::warning()});
      return;
    case devices::PrimaryStep::topUp:
      showTopUp(context, phone.id, route.shortfall);
      return;
    case devices::PrimaryStep::renew:
      showRenew(context, phone.id);
      return;
    case devices::PrimaryStep::open:
      state.phones().markUsed(phone.id);
      // The warm-ups hear of the opening before the page is run, so that a session begun in the
      // background can be taken over. There may be no warm-ups at all, hence the check.
      if (PhoneWarmups* warmups = phoneWarmups(state)) warmups->opening(phone.id);
      Pages::run(ActionKey::openPhone, {.phoneId = phone.id, .from = &context});
      return;
    case devices::PrimaryStep::start:
      startPhone(context, state, phone);
      return;
  }
}

// The order of the checks matters: first a debt that only the owner can settle, then an owing
// wallet, then a suspension that only a renewal ends. The start command is sent when none applies.
void startPhone(Gtk::Widget& context, AppState& state, const models::CloudPhone& phone) {
  // Only the owner can pay for it: no sheet or renew page this user could not use.
  if (auto words = devices::ownerNotPaidWords(phone)) {
    Toast::show(context, *words, {.accent = AppColors::warning()});
    return;
  }
  // Starting cannot help while the wallet owes, so the debt is explained and a top-up offered in
  // place of the command.
  if (devices::owingWallet(phone)) {
    spawn("phone", "explain not paid", explainNotPaid(context, state, phone));
    return;
  }
  // A suspension for any other reason falls through to the start command, and a refusal from the
  // service then shows as a toast.
  if (phone.status == models::DeviceStatus::suspended &&
      phone.suspensionReason == models::SuspensionReason::dunningExhausted) {
    showRenew(context, phone.id);
    return;
  }
  spawn("phone", "start", startNow(context, state, phone.id));
}

// Repeats the owner check of startPhone because offerStart comes here directly, without passing
// through it.
Task<void> explainNotPaid(Gtk::Widget& context, AppState& state, models::CloudPhone phone) {
  if (auto words = devices::ownerNotPaidWords(phone)) {
    Toast::show(context, *words, {.accent = AppColors::warning()});
    co_return;
  }
  WidgetWatch watch(&context);
  const auto wallet = walletBalanceCents(state);
  // A wallet of -350 cents gives 350 owed. A wallet that is not known, or not below zero, gives 0,
  // and the message then leaves the amount out.
  const std::int64_t owed = wallet && *wallet < 0 ? -*wallet : 0;
  const std::string how = "Load your wallet and " + phone.name + " starts again on its own within a minute.";
  const std::string message =
      owed == 0 ? "Your balance went below zero because a payment was taken back. " + how
                : "Your balance is " + Fmt::priceCents(owed) + " below zero because a payment was taken back. " + how;
  ConfirmationOptions options;
  options.icon = &icons::warningMark;
  auto asked = showConfirmationSheet(context, phone.name + " is stopped: not paid", message, "Load wallet",
                                     std::move(options));
  if (!co_await asked) co_return;
  if (Gtk::Widget* shown = watch.shown()) {
    // The debt becomes the amount asked for in the top-up sheet; a debt of 0 is passed as no
    // amount, not as a request for 0.
    showTopUp(*shown, phone.id, owed >= 1 ? std::optional(owed) : std::nullopt);
  }
}

// Not a coroutine itself: it hands back the task of confirmPower, whose frame owns the moved
// phone, so nothing here has to outlive the return.
Task<void> confirmPowerOff(Gtk::Widget& context, AppState& state, models::CloudPhone phone) {
  return confirmPower(context, state, std::move(phone), false);
}

Task<void> confirmRestart(Gtk::Widget& context, AppState& state, models::CloudPhone phone) {
  return confirmPower(context, state, std::move(phone), true);
}

// A false result is no failure: the command was answered, but the phone has no lock screen, so the
// words say how to set one.
std::string lockedWords(const std::string& name, bool locked) {
  if (locked) return name + " is locked";
  return name + " has no lock screen to show. Set one in its Settings, under Security.";
}

Task<void> lockPhone(Gtk::Widget& context, AppState& state, models::CloudPhone phone) {
  WidgetWatch watch(&context);
  try {
    const bool locked = co_await state.phones().lock(phone.id);
    if (Gtk::Widget* shown = watch.shown()) Toast::show(*shown, lockedWords(phone.name, locked), {.icon = &icons::lock});
  } catch (const api::ApiException& error) {
    Gtk::Widget* shown = watch.shown();
    if (!shown) co_return;
    // HTTP 501 means not implemented and is treated like a missing route: both get the fixed
    // sentence in place of the service's own message.
    const bool missing = error.isRouteMissing() || error.status() == 501;
    Toast::show(*shown, missing ? "Locking is not available on this phone yet." : error.message(),
                failure(AppColors::error()));
  }
}

Task<void> leaveSharedDevice(Gtk::Widget& context, std::string phoneId) {
  AppState* state = AppScope::read(context);
  const models::CloudPhone* found = state ? state->phones().deviceOrNull(phoneId) : nullptr;
  // A phone that is not in the list, or one that is the user's own, cannot be left, so the call
  // ends without a word.
  if (!found || !found->sharedFrom) co_return;
  // Copied now because found points into the phone store, and its entry may be gone by the time
  // the closing message needs the name.
  const std::string name = found->name;
  WidgetWatch watch(&context);
  ConfirmationOptions options;
  options.destructive = true;
  options.icon = &icons::people;
  auto asked = showConfirmationSheet(context, "Leave " + name + "?",
                                     "It leaves your phones and the owner is told. Nothing on the phone changes; they "
                                     "can share it with you again.",
                                     "Leave", std::move(options));
  // Unlike the power commands, nothing is sent if the widget has gone, even after a yes.
  if (!co_await asked || !watch.shown()) co_return;
  try {
    co_await state->phones().leaveSharedDevice(phoneId);
  } catch (const api::ApiException& error) {
    if (Gtk::Widget* shown = watch.shown()) Toast::show(*shown, error.message(), failure(AppColors::warning()));
    co_return;
  }
  Gtk::Widget* shown = watch.shown();
  if (!shown) co_return;
  closeOrPop(*shown, phoneId, "You left " + name, &icons::people);
}

// Called by the phone page when its id no longer resolves. It acts only if the phone was noted as
// handed over or gone; otherwise the page stays as it is, as for an id that is not known yet.
void leaveGonePhone(Gtk::Widget& context, AppState& state, const std::string& phoneId) {
  auto& phones = state.phones();
  const IconSpec* icon = nullptr;
  std::string message;
  // Erasing both tests and uses up the note, so a second build of the same empty page finds
  // nothing and the user is told once. The handed-over note is looked at first and wins if a phone
  // has both.
  if (phones.handedOverDevices().erase(phoneId) > 0) {
    icon = &icons::people;
    message = "That phone now belongs to its new owner";
  } else if (phones.goneDevices().erase(phoneId) > 0) {
    icon = &icons::trash;
    message = "That phone is being deleted";
  } else {
    return;
  }
  // Shared ownership keeps the watch alive until the posted callback runs and lets the callback be
  // copied.
  auto watch = std::make_shared<WidgetWatch>(&context);
  // Posted because the caller is in the middle of its own rebuild; popping the page at once could
  // destroy it under the running code. By the time this runs the page may have closed by itself,
  // which the watch reports.
  postToMain([watch, phoneId, message, icon] {
    if (Gtk::Widget* shown = watch->shown()) closeOrPop(*shown, phoneId, message, icon);
  });
}

namespace {

// The sheet about a shared phone; it owns its kit widgets.
class SharedSheet : public Gtk::Box {
 public:
  // Needs a phone with sharedFrom set, since it is read without a check; showSharedDrawer turns
  // away any other before making the sheet.
  SharedSheet(const models::CloudPhone& phone, Instant now) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    const auto end = phone.sharedFrom->expiresAt;
    heading_.set_text(phone.sharedFrom->fromTransfer ? "Kept after transfer" : "Shared with you");
    heading_.set_xalign(0);
    applyTextStyle(heading_, theme::AppText::title().withColor(AppColors::textPrimary()));
    pack_start(heading_, Gtk::PACK_SHRINK);
    rows_.push_back(std::make_unique<SettingsRow>(
        SettingsRow::Options{.title = "Time left", .value = devices::shareTimeLeft(end, now).value_or("No end date")}));
    // A share without an end has no "Ends" row, and its time left reads "No end date".
    if (end) {
      rows_.push_back(
          std::make_unique<SettingsRow>(SettingsRow::Options{.title = "Ends", .value = devices::shareEnd(*end, now)}));
    }
    std::vector<Gtk::Widget*> children;
    for (const auto& row : rows_) children.push_back(row.get());
    group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children});
    pack_start(*group_, Gtk::PACK_SHRINK);
    // The button only closes the sheet with the answer true; the leaving itself is done by
    // showSharedDrawer, which waits for that answer.
    leave_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Leave this phone",
                                                                    .onPressed = [this] { popModal(*this, true); },
                                                                    .height = 52,
                                                                    .expand = true,
                                                                    .fillColor = AppColors::error()});
    pack_start(*leave_, Gtk::PACK_SHRINK);
    show_all();
  }

 private:
  Gtk::Label heading_;
  // Declared before group_, which holds plain pointers to these rows: members are destroyed in
  // reverse order, so the group goes first.
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
  std::unique_ptr<PrimaryButton> leave_;
};

}  // namespace

// Leaving takes two yeses: the button in this sheet, then the confirmation that leaveSharedDevice
// asks for.
Task<void> showSharedDrawer(Gtk::Widget& context, models::CloudPhone phone) {
  if (!phone.sharedFrom) co_return;
  WidgetWatch watch(&context);
  auto closed =
      showAppSheet<bool>(context, [&] { return std::make_unique<SharedSheet>(phone, clockOf(context).now()); });
  const auto chosen = co_await closed;
  // Only an explicit true goes on; closing the sheet in another way counts as staying.
  if (chosen != true) co_return;
  if (Gtk::Widget* shown = watch.shown()) co_await leaveSharedDevice(*shown, phone.id);
}

}  // namespace zelvo::ui
