/*
 * Runs the unlock page of one phone. load() reads the service's state into state_, and refresh()
 * rebuilds the body from it: a spinner before the first answer, the switch and rows when the
 * feature is available, a sentence otherwise. setEnabled() and enroll() send the user's changes,
 * each behind its own in-flight flag that is cleared once the request ends, while the page is
 * alive. Coroutines can outlive the page, so they test an alive watch after awaiting before they
 * use members. The header is rebuilt apart from the body when the phone's name or code changes.
 */
#include "ui/screens/fingerprint_unlock/fingerprint_unlock_screen.h"

#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "core/viewer/fingerprint_prompts.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/retire_later.h"
#include "ui/theme/palette_runtime.h"
#include "ui/screens/fingerprint_unlock/fingerprint_activity_screen.h"
#include "ui/screens/fingerprint_unlock/fingerprint_questions.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// A phone that is no longer listed gives no subtitle rather than an empty one.
std::optional<std::string> fingerprintPageSubtitle(AppState& state, const std::string& deviceId) {
  const models::CloudPhone* phone = state.phones().deviceOrNull(deviceId);
  if (!phone) return std::nullopt;
  return phone->name + " · " + phone->code;
}

FingerprintUnlockScreen::FingerprintUnlockScreen(std::string deviceId) : deviceId_(std::move(deviceId)) {
  set_name("fingerprint-unlock-screen");
  // The selectors capture a copy of the id instead of this, and the last one lets through only
  // notices about this phone.
  subtitle_.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      [id = deviceId_](AppState& state) { return fingerprintPageSubtitle(state, id); }, [this] { rebuildHeader(); },
      [id = deviceId_](const PhonesChanged& notice) { return notice.concerns(id); }));
  rebuildHeader();
  refresh();
  paletteWatch_ = onPaletteChanged([this] {
    rebuildHeader();
    refresh();
  });
  afterFirstFrame(*this, alive_.watch(),
                  [this] { spawn("fingerprint", "read the unlock state", load(), alive_.token()); });
}

FingerprintUnlockScreen::~FingerprintUnlockScreen() {
  // Both watches end first so that no callback rebuilds a dying page. The header and the body's
  // children are then detached, because members of this class own them and are destroyed before
  // the base frame.
  paletteWatch_ = {};
  subtitle_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
}

// The caller must take the old header out of its frame first and put the new one in afterwards, as
// rebuildHeader() does; this swaps only the ownership. The back action keeps a reference to the
// page, so the page has to outlive its use.
void replaceBackHeader(std::unique_ptr<ScreenHeader>& header, Gtk::Widget& page, std::string title,
                       std::optional<std::string> subtitle) {
  if (header) {
    // Its back chip may be the tap that led here.
    std::vector<std::unique_ptr<Gtk::Widget>> gone;
    gone.push_back(std::move(header));
    retireLater(std::move(gone));
  }
  header = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = std::move(title), .subtitle = std::move(subtitle), .onBack = [&page] {
        if (Navigator* navigator = Navigator::of(page)) navigator->maybePop();
      }});
}

void FingerprintUnlockScreen::rebuildHeader() {
  // Two layers can be empty: the selection may have no value yet, and its value may be no
  // subtitle. Both end in a header without one.
  const std::optional<std::string>* subtitle = subtitle_ ? subtitle_->value() : nullptr;
  setHeader(nullptr);
  replaceBackHeader(header_, *this, "Fingerprint unlock", subtitle ? *subtitle : std::nullopt);
  setHeader(header_.get());
}

// Walks up the parents each time it is asked, so the answer follows where the page is placed now.
bool FingerprintUnlockScreen::insideViewer() const {
  for (const Gtk::Widget* at = get_parent(); at; at = at->get_parent()) {
    if (dynamic_cast<const ViewerScreen*>(at)) return true;
  }
  return false;
}

void FingerprintUnlockScreen::say(const std::string& message, bool ok) {
  Toast::show(*this, message, ok ? Toast::Options{} : Toast::warning());
}

Task<void> FingerprintUnlockScreen::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    api::ApiBiometricState read = co_await state->viewerSupport().loadFingerprint(deviceId_);
    if (!alive) co_return;
    state_ = std::move(read);
    // Nothing sets loading_ back to true, so a later read keeps the current rows on screen instead
    // of the spinner.
    loading_ = false;
  } catch (const api::ApiException& error) {
    // A failed read leaves state_ alone: after a failed first read the page says the feature is
    // unavailable, after a later one it shows the last known state.
    if (!alive) co_return;
    loading_ = false;
    say(viewer::fingerprintErrorMessage(error));
  }
  refresh();
}

Task<void> FingerprintUnlockScreen::setEnabled(bool on) {
  if (switching_) co_return;
  const AliveWatch alive = alive_.watch();
  if (on) {
    Future<bool> asked = confirmFingerprintUnlock(*this);
    // switching_ is still false while the question is open, so a second call can get this far as
    // well.
    const bool confirmed = co_await std::move(asked);
    if (!confirmed) co_return;
  }
  // The sheet may have stayed open for long. The watch is tested before this is used again, and
  // switching_ is tested a second time in case another change began meanwhile.
  AppState* state = alive ? AppScope::read(*this) : nullptr;
  if (!state || switching_) co_return;
  switching_ = true;
  refresh();
  // Other exceptions are held back so that the flag is cleared and the page redrawn before they go
  // on to the caller.
  std::exception_ptr failure;
  try {
    // The new value is not written to state_ here; the read that follows brings it. load() reports
    // its own API errors, so the handler below speaks for the change itself.
    co_await state->viewerSupport().setFingerprintUnlock(deviceId_, on);
    // The switch shows what the service says now.
    if (alive) co_await load();
  } catch (const api::ApiException& error) {
    if (alive) say(viewer::fingerprintErrorMessage(error));
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) {
    // Cleared before refresh(), which gives the switch its handler only when no change is running.
    switching_ = false;
    refresh();
  }
  if (failure) std::rethrow_exception(failure);
}

Task<void> FingerprintUnlockScreen::enroll() {
  if (enrolling_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  // Taken before the request, since the page may close while the phone is being asked.
  const AliveWatch alive = alive_.watch();
  enrolling_ = true;
  refresh();
  std::exception_ptr failure;
  try {
    co_await state->viewerSupport().enrollFingerprint(deviceId_);
    if (alive) {
      say("Settings is open on your phone. Enter its PIN there, then confirm.", true);
      // Outside a viewer the user would not see the phone's screen ask.
      if (!insideViewer()) Pages::run(ActionKey::openPhone, {.phoneId = deviceId_, .from = this});
    }
  } catch (const api::ApiException& error) {
    if (alive) {
      // A missing passkey gets its own explanation, as trying again in this app would not help.
      if (error.isPasskeyRequired()) {
        offerAddPasskey(*this);
      } else {
        say(viewer::fingerprintErrorMessage(error));
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) {
    enrolling_ = false;
    refresh();
  }
  if (failure) std::rethrow_exception(failure);
}

void FingerprintUnlockScreen::refresh() {
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  // The switch is owned outside parts_, so it joins the other old widgets here. Its own handler
  // may have led to this rebuild, and retiring it later keeps it from being destroyed at that
  // moment.
  if (switch_) parts_.push_back(std::move(switch_));
  retireLater(std::move(parts_));
  parts_.clear();
  // Points into the parts just given away, so it has to be cleared with them.
  enrolRow_ = nullptr;
  auto keep = [this](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    part->set_margin_top(top);
    body().pack_start(*part, false, false);
    parts_.push_back(std::move(part));
    return *parts_.back();
  };

  if (loading_) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 22});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    keep(std::move(spinner), 48);
  } else if (state_ && state_->available()) {
    auto text = std::make_unique<Gtk::Label>();
    setPlainText(*text,
                 "Your phone gets a fingerprint sensor on its back. When it, or an app on it, asks for a fingerprint, "
                 "you confirm here with your fingerprint, face or screen lock.",
                 AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}), true);
    text->set_margin_start(4);
    keep(std::move(text), 16);

    // The switch is drawn from the service's state, not from the tap. Switching on shows false
    // while the request runs and true once load() has read it back.
    const bool enabled = state_->enabled();
    AppSwitch::Options toggle{.value = enabled, .semanticLabel = "Fingerprint unlock"};
    // Without a handler the switch cannot start another change while one is in flight.
    if (!switching_) toggle.onChanged = [this](bool on) { spawn("fingerprint", "switch", setEnabled(on), alive_.token()); };
    switch_ = std::make_unique<AppSwitch>(std::move(toggle));
    SettingsGroup::Options group;
    auto row = [&](SettingsRow::Options options) {
      auto made = std::make_unique<SettingsRow>(std::move(options));
      group.children.push_back(made.get());
      parts_.push_back(std::move(made));
      // The pointer stays valid when parts_ grows, because the vector moves its unique_ptrs and
      // not the widgets they own.
      return static_cast<SettingsRow*>(parts_.back().get());
    };
    row({.title = "Fingerprint unlock", .trailing = switch_.get()});
    if (enabled) {
      const bool enrolled = state_->enrolled();
      SettingsRow::Options enrol{.title = enrolled ? "Fingerprint added" : "Set up the fingerprint"};
      // Only a fingerprint still to be set up gets a tap action; an enrolled one is a plain status
      // row.
      if (!enrolled) {
        enrol.subtitle = "On the phone: its PIN, then one confirmation";
        enrol.chevron = true;
        enrol.onTap = [this] {
          if (!enrolling_) spawn("fingerprint", "enrol", enroll(), alive_.token());
        };
      }
      enrolRow_ = row(std::move(enrol));
    }
    // Offered while unlock is off too, so that earlier confirmations can still be looked up.
    row({.title = "Activity",
         .subtitle = "Each confirmation, kept 90 days",
         .onTap = [this] { pushScreen(*this, std::make_unique<FingerprintActivityScreen>(deviceId_)); },
         .chevron = true});
    auto made = std::make_unique<SettingsGroup>(std::move(group));
    keep(std::move(made), 16);
  } else {
    // Covers both a state that says unavailable and no state at all after a failed first read.
    auto text = std::make_unique<Gtk::Label>();
    setPlainText(*text, "Fingerprint unlock is not available for this phone right now.",
                 AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}), true);
    text->set_margin_start(4);
    keep(std::move(text), 24);
  }
  body().show_all();
}

}  // namespace zelvo::ui
