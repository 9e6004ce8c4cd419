/*
 * Asks for the date of birth, checks it on this computer and then sends it to the account store.
 * The widgets are built once; refresh() pushes date_, error_, saving_ and signingOut_ into them,
 * so each change of those fields needs a refresh() after it. choose() and submit() both run the
 * same check, and only a date that passes reaches send(). The account watch redraws the screen as
 * well, which keeps the footer's address current.
 */
#include "ui/screens/gates/date_of_birth_screen.h"

#include "core/account/gate_words.h"
#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/account/account_moves.h"
#include "ui/screens/register/date_of_birth_field.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

DateOfBirthScreen::DateOfBirthScreen() {
  set_name("date-of-birth-screen");
  auto mark = std::make_unique<BrandMark>(56);
  mark->set_halign(Gtk::ALIGN_CENTER);
  addOwned(std::move(mark), 24);
  addTitle("When were you born?", 20);
  addText("Zelvo Cloud is for people 13 and over. We ask once, and it can't be changed afterwards without contacting "
          "support.",
          AppText::bodyFace(400, 14, 21, {.color = AppColors::textSecondary()}), 10);
  // A borrowed pointer, like the ones below: the page takes the widget and refresh() reaches it
  // through this.
  field_ = &addOwned(std::make_unique<DateOfBirthField>(DateOfBirthField::Options{}), 24);
  button_ = &addOwned(std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Continue"}), 20);
  auto signOut = std::make_unique<TextButtonSlot>();
  signOut->set_halign(Gtk::ALIGN_CENTER);
  signOut_ = &addOwned(std::move(signOut), 12);
  footer_ = &addText("", AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), 24);
  // Keeps a show_all() further up from revealing the footer while refresh() has it hidden for want
  // of an address.
  footer_->set_no_show_all(true);
  // Comes after the widgets, because its callback runs refresh(), which uses all four pointers
  // unchecked.
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  refresh();
}

// Ends the account callback before the fields it reads are destroyed.
DateOfBirthScreen::~DateOfBirthScreen() { watch_.reset(); }

std::string DateOfBirthScreen::buttonLabel() const { return saving_ ? "Saving…" : "Continue"; }

void DateOfBirthScreen::refresh() {
  field_->setOptions({.date = date_, .onChanged = [this](CivilTime date) { choose(date); }, .error = error_});
  button_->setOptions({.label = buttonLabel(), .onPressed = [this] { submit(); }, .enabled = !saving_});
  // While signing out the label has no tap action, so a second sign-out cannot be started from it.
  signOut_->set(signingOut_ ? TextButtonSlot::Face{.label = "Signing out…"}
                            : TextButtonSlot::Face{.label = "Sign out",
                                                   .onTap = [this] { spawn("date of birth", "sign out", runSignOut()); },
                                                   .color = AppColors::textSecondary()});
  AppState* state = AppScope::read(*this);
  const std::string email = state ? state->account().accountEmail() : std::string();
  footer_->set_text("Signed in as " + email);
  // Without an app state or an address the line would end in nothing, so it is hidden.
  footer_->set_visible(!email.empty());
}

void DateOfBirthScreen::choose(CivilTime date) {
  date_ = date;
  // Checked on each choice, so a problem shows up, or goes away, before Continue is pressed.
  error_ = account::dateOfBirthProblem(date, clockOf(*this));
  refresh();
}

void DateOfBirthScreen::submit() {
  if (saving_) return;
  // Runs again because Continue can be pressed with no date chosen. The check must report an empty
  // date as a problem, since date_ is dereferenced below.
  error_ = account::dateOfBirthProblem(date_, clockOf(*this));
  if (error_) {
    refresh();
    return;
  }
  // Set before the request starts, so another press returns at the top and the button is drawn
  // disabled.
  saving_ = true;
  refresh();
  spawn("date of birth", "save", send(*date_));
}

Task<void> DateOfBirthScreen::send(CivilTime date) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    // On success the gate lets the pages through; the screen stays "Saving…" until it goes.
    co_await state->account().setDateOfBirth(date);
  } catch (const api::ApiException& refusal) {
    // A refusal can arrive after the screen has gone. If it is still there, clearing saving_
    // brings Continue back and the chosen date stays for another try.
    if (!alive) co_return;
    saving_ = false;
    error_ = account::dateOfBirthRefusal(refusal.code(), refusal.message());
    refresh();
  } catch (const std::exception& failure) {
    // Logged before the alive check, as this touches no member and the failure is worth noting
    // even without a screen.
    debugLog("date of birth", std::string("not saved (") + failure.what() + ")");
    if (!alive) co_return;
    saving_ = false;
    error_ = "Something went wrong.";
    refresh();
  }
}

Task<void> DateOfBirthScreen::runSignOut() {
  // signingOut_ is what refresh() reads to choose the sign-out label, so the flag and the redraw
  // are handed over together.
  return signOutFromScreen(*this, alive_.watch(), signingOut_, [this] { refresh(); }, "date of birth", SignOutEnd::thisComputer);
}

}  // namespace zelvo::ui
