/*
 * Runs the sign-up page: it collects a name, date of birth, e-mail, password and consents, and
 * creates the account by e-mail or through Google. The page's state lives in members, and
 * refresh() copies it into the controls, so handlers change members first and refresh afterwards.
 * Both ways in check the consents and the date, clear old errors, set busy_ and start a coroutine.
 * The coroutine ends in enter(), or puts busy_ back and leaves an error at the spot it belongs to.
 * After each wait the coroutines test an alive watch before they touch the page.
 */
#include "ui/screens/register/register_screen.h"

#include <gtkmm/window.h>

#include <stdexcept>
#include <utility>

#include "core/api/api_exception.h"
#include "core/auth/sign_in_rules.h"
#include "core/desktop/google/google_auth_failure.h"
#include "core/state/app_state.h"
#include "core/state/learn_store.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/auth/auth_form.h"
#include "ui/screens/auth/auth_widgets.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/register/consent_boxes.h"
#include "ui/screens/register/date_of_birth_field.h"
#include "ui/screens/register/strength_meter.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/theme/panel_ground.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Returns a string of its own, so the result can be handed to a coroutine that outlives the text
// it was cut from.
std::string trimmed(const std::string& text) { return std::string(trimWhitespace(text)); }

}  // namespace

RegisterScreen::RegisterScreen() : RegisterScreen(Options{}) {}

RegisterScreen::RegisterScreen(Options options)
    : options_(std::move(options)),
      column_(std::make_unique<AuthColumn>(20, 20)),
      end_(std::make_unique<AuthFormEnd>(AuthFormEnd::Options{.action = "Create account",
                                                              .onAction = [this] { create(); },
                                                              .actionTop = 18,
                                                              .onGoogle = [this] { googleSignUp(); },
                                                              .footerPrompt = "Already have an account? ",
                                                              .footerLink = "Sign in",
                                                              .onFooter = [this] { toSignIn(); },
                                                              .footerTop = 18})) {
  Gtk::Box& content = column_->content();
  auto back = std::make_unique<BackChip>([this] {
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  });
  back->set_halign(Gtk::ALIGN_START);
  back->set_margin_bottom(18);
  content.pack_start(*back, false, false);
  back_ = std::move(back);

  setAuthHeading(title_, subtitle_, "Create your account", "One account, as many phones as you need.");
  content.pack_start(title_, false, false);
  content.pack_start(subtitle_, false, false);

  // The name field gets its final options here, as refresh() does not touch it. The e-mail, date
  // and password fields start bare and are filled in by the refresh() at the end.
  nameField_ = std::make_unique<AppTextField>(
      name_, AppTextField::Options{.hint = "Full name", .label = "Full name", .textCapitalization = TextCapitalization::words});
  content.pack_start(*nameField_, false, false);
  dateField_ = std::make_unique<DateOfBirthField>(DateOfBirthField::Options{});
  dateField_->set_margin_top(12);
  content.pack_start(*dateField_, false, false);
  emailField_ = std::make_unique<AppTextField>(email_, AppTextField::Options{});
  emailField_->set_margin_top(12);
  content.pack_start(*emailField_, false, false);
  passwordField_ = std::make_unique<AppTextField>(password_, AppTextField::Options{});
  passwordField_->set_margin_top(12);
  content.pack_start(*passwordField_, false, false);
  strength_ = std::make_unique<StrengthMeter>();
  strength_->set_margin_top(10);
  // Keeps the show_all() below from revealing the meter; updateStrength() decides when it is seen.
  strength_->set_no_show_all(true);
  content.pack_start(*strength_, false, false);

  // With a token in hand the Google step has already been taken, so the page says what is left.
  // googleSignUpWith() uses the same token instead of opening a browser.
  if (options_.webToken) {
    googleNotice_ = std::make_unique<FactLine>(FactLine::Options{
        .text = "Nearly there. Tick the boxes, then continue with Google to finish signing in.",
        .icon = &icons::checkMark,
        .iconColor = AppColors::accent()});
    googleNotice_->set_margin_top(16);
    content.pack_start(*googleNotice_, false, false);
  }
  // Until the service's documents arrive the built-in ones are shown; a tick before then counts by key.
  consent_ = std::make_unique<ConsentBoxes>(ConsentBoxes::Options{.documents = LearnStore::builtInLegal()});
  consent_->set_margin_top(16);
  content.pack_start(*consent_, false, false);
  // Packed empty to hold the place under the boxes, so that an error line added later appears
  // there and not after the buttons.
  content.pack_start(consentErrorSlot_, false, false);
  // "Create account" stays enabled with its label, as the page asks; `busy` keeps a second attempt out.
  end_->packButtons(content);
  end_->packFooter(content);

  add(*column_);
  show_all();
  // Every change of the password, typed or set, moves the strength meter.
  passwordWatch_ = password_.addListener([this] { postToMain(alive_.watch(), [this] { updateStrength(); }); });
  // Needs every control above to exist, since it sets options on all of them.
  refresh();
}

RegisterScreen::~RegisterScreen() = default;

PrimaryButton& RegisterScreen::createButton() { return end_->primary(); }

// Null when no app state stands above the page, so callers check it before they start any work.
AppState* RegisterScreen::appState() { return AppScope::read(*this); }

bool RegisterScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The ground of where the page stands: the entry's right half, or the page colour.
  setSourceColor(canvas->cobj(), PanelGround::pageOf(*this));
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

void RegisterScreen::on_map() {
  Gtk::Bin::on_map();
  // A widget can be mapped more than once; the flag keeps the first load from being repeated each
  // time the page comes back into view.
  if (documentsAsked_) return;
  documentsAsked_ = true;
  // After the first frame, so that the page stands before anything is asked.
  postToMain(alive_.watch(), [this] { spawn("registration", "legal documents", loadDocuments()); });
}

Task<void> RegisterScreen::loadDocuments() {
  const AliveWatch alive = alive_.watch();
  AppState* state = appState();
  if (!state) co_return;
  std::vector<models::LegalDocument> documents = co_await state->learn().legalDocuments();
  // The page may have closed during the request, and documents_ must not be written then.
  if (!alive) co_return;
  documents_ = std::move(documents);
  refresh();
}

// ---- what the page shows -------------------------------------------------------------------------------------

void RegisterScreen::refresh() {
  // Each control receives its complete options from the members, so this can be called after any
  // change and in any state. It replaces handlers too, which is why handlers of these controls go
  // through refreshSoon().
  AppTextField::Options email = authFieldOptions("Email", emailError_, [this] { refreshSoon(); });
  email.keyboardType = Gtk::INPUT_PURPOSE_EMAIL;
  // These two errors mean the address already has an account, so the line offers the way to sign
  // in.
  if (emailError_ == auth::kEmailTaken || emailError_ == auth::kEmailBeingDeleted) {
    email.errorActionLabel = "Sign in";
    email.onErrorAction = [this] { toSignIn(); };
  }
  emailField_->setOptions(std::move(email));
  AppTextField::Options password = authFieldOptions("Password", passwordError_, [this] { refreshSoon(); });
  password.obscure = true;
  password.keyboardType = Gtk::INPUT_PURPOSE_PASSWORD;
  passwordField_->setOptions(std::move(password));
  updateStrength();

  dateField_->setOptions({.date = dateOfBirth_,
                          .onChanged = [this](CivilTime date) { setDateOfBirth(date); },
                          .error = dateOfBirthError_});
  // documents_ stays empty until the load succeeds, and the built-in list stands in. agreed_ holds
  // keys, so ticks survive the change of list wherever the keys match.
  consent_->setOptions({.documents = documents_ ? *documents_ : LearnStore::builtInLegal(),
                        .agreed = agreed_,
                        .onChanged = [this](const std::string& key, bool ticked) { setAgreed(key, ticked); },
                        .showMissing = showMissing_});

  if (consentErrorLine_) consentErrorSlot_.remove(*consentErrorLine_);
  consentErrorLine_.reset();
  if (consentError_) {
    consentErrorLine_ = std::make_unique<FieldError>(FieldError::Options{.text = *consentError_});
    consentErrorLine_->set_margin_top(6);
    consentErrorSlot_.pack_start(*consentErrorLine_, false, false);
    consentErrorLine_->show_all();
  }
  // The button calls retry() rather than holding the action itself; without an action no handler
  // is passed.
  end_->showError(formError_, retryLabel_, retryAction_ ? std::function<void()>([this] { retry(); }) : nullptr);
}

void RegisterScreen::updateStrength() {
  strength_->setScore(auth::passwordStrength(password_.text()));
  // The meter is seen only while there is a password to measure; an empty field hides it again.
  const bool shown = !password_.text().empty();
  if (shown == strength_->get_visible()) return;
  strength_->set_visible(shown);
  if (shown) strength_->show_all();
}

// From the loop: a control's change handler must not replace that control's options while it runs.
void RegisterScreen::refreshSoon() {
  postToMain(alive_.watch(), [this] { refresh(); });
}

void RegisterScreen::setDateOfBirth(CivilTime date) {
  dateOfBirth_ = date;
  // Checked as soon as it is picked, so an old error goes or a new one shows before any attempt.
  // The date is stored even when it is refused, and both ways of signing up check it again.
  dateOfBirthError_ = auth::dateOfBirthError(date, true, clockOf(*this));
  refreshSoon();
}

void RegisterScreen::setAgreed(const std::string& key, bool ticked) {
  if (ticked) {
    agreed_.insert(key);
  } else {
    agreed_.erase(key);
  }
  // The marks go only when everything is agreed. With two documents and both missing, the first
  // tick leaves the message and the second box's error border; the second tick clears them.
  if (auth::allAgreed(documents_, agreed_)) {
    showMissing_ = false;
    consentError_.reset();
  }
  refreshSoon();
}

void RegisterScreen::retry() {
  // A copy is run, because the action may reach clearErrors(), which empties retryAction_ and
  // would destroy the function in the middle of its own call.
  if (auto action = retryAction_) action();
}

void RegisterScreen::clearErrors() {
  // dateOfBirthError_ and showMissing_ are left alone: the date check rewrites the first, and
  // setAgreed() lowers the second once all boxes are ticked.
  emailError_.reset();
  passwordError_.reset();
  consentError_.reset();
  formError_.reset();
  retryLabel_.reset();
  retryAction_ = nullptr;
}

void RegisterScreen::show(const auth::RegisterMessage& message, std::function<void()> retry) {
  // Fills the one spot the message names and leaves the others, so callers clear old errors
  // beforehand where needed and call refresh() afterwards.
  switch (message.spot) {
    case auth::RegisterSpot::consent:
      showMissing_ = true;
      consentError_ = message.text;
      break;
    case auth::RegisterSpot::dateOfBirth: dateOfBirthError_ = message.text; break;
    case auth::RegisterSpot::email: emailError_ = message.text; break;
    case auth::RegisterSpot::password: passwordError_ = message.text; break;
    case auth::RegisterSpot::form:
      formError_ = message.text;
      // A retry is offered only when the message allows it and the caller gave an action; create()
      // passes none for its local checks, where the input has to change first.
      if (message.retry && retry) {
        retryLabel_ = "Try again";
        retryAction_ = std::move(retry);
      }
      break;
  }
}

void RegisterScreen::somethingWentWrong(const std::string& where, const std::exception& error) {
  // Only the exception's text: what was typed never reaches the log.
  debugLog("registration", where + " failed: " + error.what());
  busy_ = false;
  // Clears first, since clearErrors() would wipe the message set on the next line.
  clearErrors();
  formError_ = auth::kSomethingWrong;
  refresh();
}

// ---- checks --------------------------------------------------------------------------------------------------

bool RegisterScreen::requireAgreements() {
  if (auth::allAgreed(documents_, agreed_)) return true;
  // Only the members change here; the caller refreshes. showMissing_ gives the unticked boxes
  // their error border.
  showMissing_ = true;
  consentError_ = auth::kTickAll;
  return false;
}

bool RegisterScreen::checkDateOfBirth(bool required) {
  // With `required` false a date that was never picked passes, which the Google way relies on; the
  // e-mail way passes true. A good date also clears the error left by an earlier check.
  dateOfBirthError_ = auth::dateOfBirthError(dateOfBirth_, required, clockOf(*this));
  return !dateOfBirthError_;
}

void RegisterScreen::agreementsRefused(const api::ApiException& error) {
  const std::vector<std::string> missing = error.missingAgreements();
  busy_ = false;
  showMissing_ = true;
  // The refused boxes lose their ticks: with keys a and b agreed and b refused, only a stays
  // ticked and b is marked as missing. If the service names no key, nothing is unticked and its
  // own message goes to the form.
  for (const std::string& key : missing) agreed_.erase(key);
  if (missing.empty()) {
    formError_ = error.message();
  } else {
    consentError_ = auth::kTickBelow;
  }
  refresh();
  // The service may list other documents by now.
  spawn("registration", "legal documents again", loadDocuments());
}

void RegisterScreen::refused(const api::ApiException& error, bool google) {
  busy_ = false;
  // Taken out first, because these refusals untick boxes and reload the documents. The results
  // below are dereferenced without a test, so both functions must give a message for every other
  // error.
  if (error.isAgreementRequired()) {
    agreementsRefused(error);
    return;
  }
  if (google) {
    // The retry starts the whole attempt again, checks included, so it uses whatever the page
    // holds by then.
    show(*auth::googleSignUpRefusal(error), [this] { googleSignUp(); });
  } else {
    show(*auth::registrationRefusal(error), [this] { create(); });
  }
  refresh();
}

// ---- e-mail sign-up ------------------------------------------------------------------------------------------

void RegisterScreen::create() {
  if (busy_) return;
  // Each check stops the attempt and leaves the other errors as they were.
  if (!requireAgreements() || !checkDateOfBirth(true)) {
    refresh();
    return;
  }
  // The form points at documents_ and agreed_ instead of copying them, so it must not be kept
  // beyond this synchronous check.
  const auth::RegisterForm form{&documents_, &agreed_, dateOfBirth_, email_.text(), password_.text()};
  if (auto failed = auth::checkRegistration(form, true, clockOf(*this))) {
    show(*failed, nullptr);
    refresh();
    return;
  }
  clearErrors();
  // Set before the flow starts and put back on each failure path; a path that forgot it would
  // leave both sign-up buttons without effect.
  busy_ = true;
  refresh();
  AppState* state = appState();
  if (!state) {
    somethingWentWrong("registration", std::logic_error("no app state above the page"));
    return;
  }
  // The texts are copied at the tap, so later typing does not alter the running attempt. The name
  // and e-mail are trimmed, but the password goes as typed, since spaces may be part of it.
  spawn("registration", "e-mail", emailFlow(state, trimmed(name_.text()), trimmed(email_.text()), password_.text()));
}

Task<void> RegisterScreen::emailFlow(AppState* state, std::string name, std::string email, std::string password) {
  // The texts are value parameters because the coroutine outlives its caller. `state` is a plain
  // pointer and has to outlive the flow, even when the page does not.
  const AliveWatch alive = alive_.watch();
  // Copied before the first wait; the boxes can still change, or vanish with the page, while the
  // request runs.
  std::vector<std::string> agreements(agreed_.begin(), agreed_.end());
  try {
    co_await state->registerAccount(std::move(email), std::move(password), std::move(agreements), dateOfBirth_);
  } catch (const api::ApiException& error) {
    if (alive) refused(error, false);
    co_return;
  } catch (const std::exception& error) {
    if (alive) somethingWentWrong("registration", error);
    co_return;
  }
  // The service takes no name with the registration: it goes with its own call, or stays on this computer when the
  // service has no name route. A failure here costs only the name.
  if (!name.empty()) {
    // No alive test comes before this: the account exists by now, and the call uses only `state`
    // and locals, so the name is sent even if the page has closed.
    try {
      (void)co_await state->account().updateProfileName(std::move(name));
    } catch (const std::exception& error) {
      debugLog("registration", std::string("name not kept: ") + error.what());
    }
  }
  if (!alive) co_return;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  // The sheet's outcome is not looked at: closed without a code, it still leads on to enter(), as
  // the account is already made.
  if (!state->account().emailVerified()) co_await confirmEmail(state);
  if (alive) enter();
}

Task<void> RegisterScreen::confirmEmail(AppState* state) {
  // Both callbacks hold `state` and not the page. They are plain lambdas that return the account's
  // own task, so no coroutine frame leans on their captures.
  std::function<Task<void>(std::string)> verify = [state](std::string code) {
    return state->account().verifyEmail(std::move(code));
  };
  std::function<Task<void>()> resend = [state] { return state->account().resendEmailVerification(); };
  // Named, not a temporary of the co_await expression (GCC bug 99576).
  auto sheet = showTwoFactorCodeSheet(*this, "We sent a 6-digit code to " + state->account().accountEmail() + ".",
                                      "Confirm your email", std::move(verify), std::move(resend));
  (void)co_await std::move(sheet);
}

// ---- Google sign-up ------------------------------------------------------------------------------------------

void RegisterScreen::googleSignUp() { googleSignUpWith(std::nullopt); }

void RegisterScreen::googleSignUpWith(std::optional<std::string> token) {
  if (busy_) return;
  // The date may be missing here, since the flow sends one only if it was picked; a date outside
  // the rules still stops the attempt.
  if (!requireAgreements() || !checkDateOfBirth(false)) {
    refresh();
    return;
  }
  // A token passed in wins over the one the page was opened with. With neither, googleFlow() gets
  // one through the browser.
  if (!token) token = options_.webToken;
  clearErrors();
  busy_ = true;
  refresh();
  AppState* state = appState();
  if (!state) {
    somethingWentWrong("google sign-up", std::logic_error("no app state above the page"));
    return;
  }
  spawn("registration", "google", googleFlow(state, std::move(token)));
}

Task<void> RegisterScreen::googleFlow(AppState* state, std::optional<std::string> token) {
  const AliveWatch alive = alive_.watch();
  std::vector<std::string> agreements(agreed_.begin(), agreed_.end());
  std::optional<api::LoginRequiresTwoFactor> challenge;
  try {
    if (!token) {
      auto browser = googleIdToken(*this, options_.startGoogle);
      token = co_await std::move(browser);
    }
    if (!alive) co_return;
    // The browser step ended without a token and without a failure, so the page becomes usable
    // again and shows no error.
    if (!token) {
      busy_ = false;
      refresh();
      co_return;
    }
    // A value here means the account wants a second factor and the sign-in is not finished, so the
    // date call is skipped. The `try` covers that call too, and its failure is shown like a
    // refused sign-in.
    challenge = co_await state->signInWithGoogle(*token, std::move(agreements));
    if (!alive) co_return;
    // The date goes only while the account still asks for one.
    if (!challenge && dateOfBirth_ && state->account().dateOfBirthRequired())
      co_await state->account().setDateOfBirth(*dateOfBirth_);
  } catch (const GoogleAuthFailure& failure) {
    if (!alive) co_return;
    busy_ = false;
    formError_ = failure.sentence();
    refresh();
    co_return;
  } catch (const api::ApiException& error) {
    if (alive) refused(error, true);
    co_return;
  } catch (const std::exception& error) {
    if (alive) somethingWentWrong("google sign-up", error);
    co_return;
  }
  if (!alive) co_return;
  // This page does not ask for the code itself. It reuses the retry button under the label "Sign
  // in" to lead to the page for existing accounts.
  if (challenge) {
    busy_ = false;
    formError_ = auth::kTwoFactorAccount;
    retryLabel_ = "Sign in";
    retryAction_ = [this] { toSignIn(); };
    refresh();
    co_return;
  }
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  enter();
}

// ---- leaving -------------------------------------------------------------------------------------------------

void RegisterScreen::enter() { Pages::run(ActionKey::goHome, {.from = this}); }

void RegisterScreen::toSignIn() {
  Navigator* navigator = Navigator::of(*this);
  if (!navigator) return;
  // When the page was not opened from the welcome page, going back one step is enough. Otherwise
  // the login page takes this route's place, so that going back from it does not return here.
  if (!options_.fromWelcome) {
    navigator->maybePop();
    return;
  }
  if (Route* route = Navigator::routeOf(*this))
    navigator->replace(*route, std::make_unique<PageRoute>(Pages::build(PageKey::login, {})));
}

}  // namespace zelvo::ui
