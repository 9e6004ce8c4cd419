/*
 * Runs the sign-in page: e-mail and password, Google or a phone, with a second factor when the
 * answer is a challenge. signIn and googleSignInWith turn away a second start through busy_, then
 * spawn a flow that awaits AppState, puts refusals on the form, hands a challenge to secondFactor
 * and ends in enter. The form's state lives in the error, retry and busy_ fields, and refresh
 * carries it into the widgets, so a change to them shows only after that call. The flows take an
 * AliveWatch first and check it after an await, before they touch the page.
 */
#include "ui/screens/auth/login_screen.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <stdexcept>

#include "core/api/api_exception.h"
#include "core/desktop/google/google_auth_failure.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"
#include "ui/app/pages.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/auth/auth_form.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/auth_widgets.h"
#include "ui/screens/auth/password_reset_sheet.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/theme/panel_ground.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

std::string trimmed(const std::string& text) { return std::string(trimWhitespace(text)); }

// "Sign in with your phone": a small phone outline and the words as a link, on one 44-high press surface.
std::unique_ptr<Gtk::Widget> quietAction(const std::string& text, std::function<void()> action) {
  PressScale::Options surface;
  surface.onTap = std::move(action);
  surface.pressedScale = 0.97;
  surface.semanticLabel = text;
  auto press = std::make_unique<PressScale>(std::move(surface));
  // The row and its children are managed, so their containers own them; only the outer surface
  // goes back to the caller, as a unique_ptr.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* icon = Gtk::make_managed<PaintedBox>([](int& w, int& h) { w = h = 17; },
                                             [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                               paintIconAt(canvas, icons::phone, AppColors::accent(), 0, 0, 17);
                                             });
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  applyTextStyle(*label, AppText::link(AppText::bodyFace(500, 13.5, 18)));
  icon->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*icon, false, false);
  row->pack_start(*label, false, false);
  row->set_halign(Gtk::ALIGN_CENTER);
  // The -1 leaves the width to the contents and fixes only the least height.
  row->set_size_request(-1, 44);
  press->add(*row);
  press->show_all();
  return press;
}

}  // namespace

LoginScreen::LoginScreen(Options options)
    : options_(std::move(options)),
      column_(std::make_unique<AuthColumn>(26, 0)),
      end_(std::make_unique<AuthFormEnd>(AuthFormEnd::Options{
          .action = "Sign in",
          .onAction = [this] { signIn(); },
          .onGoogle = [this] { googleSignIn(); },
          .footerPrompt = "New to Zelvo Cloud? ",
          .footerLink = "Create account",
          .onFooter =
              [this] {
                // Looked up at the tap, because the page stands in no widget tree while its
                // constructor runs.
                if (Navigator* navigator = Navigator::of(*this))
                  navigator->push(std::make_unique<PageRoute>(Pages::build(PageKey::registration, {.from = this})));
              }})) {
  Gtk::Box& content = column_->content();
  // An empty box that holds the place above the mark, so that updateBackTo can add and remove its
  // button later without reordering the column.
  content.pack_start(backSlot_, false, false);
  mark_ = std::make_unique<BrandMark>(40);
  mark_->set_halign(Gtk::ALIGN_START);
  content.pack_start(*mark_, false, false);
  // Takes spare height and so pushes the form down from the mark.
  content.pack_start(topSpace_, true, true);

  setAuthHeading(title_, subtitle_, "Welcome back", "Sign in to reach your phones.");
  content.pack_start(title_, false, false);
  content.pack_start(subtitle_, false, false);

  // Both fields start with empty options; refresh gives them their labels, errors and handlers at
  // the end of the constructor.
  emailField_ = std::make_unique<AppTextField>(email_, AppTextField::Options{});
  content.pack_start(*emailField_, false, false);
  passwordField_ = std::make_unique<AppTextField>(password_, AppTextField::Options{});
  passwordField_->set_margin_top(12);
  content.pack_start(*passwordField_, false, false);

  forgot_ = std::make_unique<AppTextButton>(
      AppTextButton::Options{.label = "Forgot password?", .onTap = [this] { resetPassword(); }});
  forgot_->set_halign(Gtk::ALIGN_END);
  forgot_->set_margin_top(8);
  content.pack_start(*forgot_, false, false);
  // Built enabled, so that the page does not fade its button in when it opens.
  end_->packButtons(content);
  phoneAction_ = quietAction("Sign in with your phone", [this] { phoneSignIn(); });
  phoneAction_->set_margin_top(8);
  content.pack_start(*phoneAction_, false, false);
  end_->packFooter(content);

  add(*column_);
  show_all();

  stateWatch_.emplace(watchAccount(*this, [this] { updateBackTo(); }));
  if (options_.pendingPrompt && options_.pendingPrompt->challenge)
    email_.setText(options_.pendingPrompt->email.value_or(""));
  // Must come after the fields and the form's end are built, since refresh uses them without a
  // check.
  refresh();
  updateBackTo();
  updateDecorations();
}

LoginScreen::~LoginScreen() = default;

PrimaryButton& LoginScreen::signInButton() { return end_->primary(); }
PlatformAuthButton& LoginScreen::googleButton() { return end_->google(); }

AppState* LoginScreen::appState() { return AppScope::read(*this); }

// A layout given in the options wins. Otherwise the page counts as one half of a split when it is
// clearly narrower than its window: 500 in a window of 1000 is split, while 999 is not, as one
// pixel of difference is allowed for. Without a window above it the answer is no.
bool LoginScreen::splitLayout() const {
  if (options_.splitLayout) return *options_.splitLayout;
  const Gtk::Widget* top = get_toplevel();
  if (!top || top == this || !top->get_is_toplevel()) return false;
  return get_allocated_width() + 1 < top->get_allocated_width();
}

void LoginScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  // From the loop: showing or hiding the mark inside an allocation would lay out again within it.
  if (splitLayout() == mark_->get_visible()) postToMain(alive_.watch(), [this] { updateDecorations(); });
}

void LoginScreen::updateDecorations() {
  const bool split = splitLayout();
  mark_->set_visible(!split);
  mark_->set_margin_bottom(split ? 0 : 12);
  queue_draw();
}

bool LoginScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The ground of where the page stands: the entry's right half, or the page colour.
  setSourceColor(canvas->cobj(), PanelGround::pageOf(*this));
  canvas->paint();
  if (!splitLayout()) {
    canvas->save();
    // Places the 520 square from -140, -180 to 380, 340, so its centre lies at 120, 80 and the
    // rest is cut off at the page's edge.
    canvas->translate(AmbientGlow::kLeft, AmbientGlow::kTop);
    paintAmbientGlow(canvas, AmbientGlow::kSize, AppColors::accent(), AmbientGlow::kOpacity);
    canvas->restore();
  }
  // Last, so that the form is drawn over the ground and the glow.
  return Gtk::Bin::on_draw(canvas);
}

void LoginScreen::on_map() {
  Gtk::Bin::on_map();
  // A page can be mapped more than once. resumed_ is set before the work is posted, so the kept
  // prompt is taken up once per page.
  if (resumed_ || !options_.pendingPrompt || !options_.pendingPrompt->challenge) return;
  resumed_ = true;
  // After the first frame, so that the sheet opens over a page that stands.
  postToMain(alive_.watch(), [this] {
    if (AppState* state = appState()) spawn("sign-in", "resume second factor", resume(state, *options_.pendingPrompt));
  });
}

// Builds the options of both fields, the error line and the main button anew from the page's
// state. It changes none of that state, so it may be called at any time after construction, except
// from within a field's own handler, which uses refreshSoon.
void LoginScreen::refresh() {
  AppTextField::Options email = authFieldOptions("Email", emailError_, [this] { refreshSoon(); });
  email.keyboardType = Gtk::INPUT_PURPOSE_EMAIL;
  emailField_->setOptions(std::move(email));
  AppTextField::Options password = authFieldOptions("Password", passwordError_, [this] { refreshSoon(); });
  password.obscure = true;
  password.keyboardType = Gtk::INPUT_PURPOSE_PASSWORD;
  // The way to a reset is offered under the password only for this one message, found by comparing
  // the text itself; other password errors show without an action.
  if (passwordError_ == auth::kWrongPassword) {
    password.errorActionLabel = "Reset password";
    password.onErrorAction = [this] { resetPassword(); };
  }
  passwordField_->setOptions(std::move(password));

  // The button calls retry and not the stored action, as retry takes a copy first.
  end_->showError(formError_, retryLabel_, retryAction_ ? std::function<void()>([this] { retry(); }) : nullptr);
  end_->primary().setOptions({.label = busy_ ? "Signing in\u2026" : "Sign in",
                             .onPressed = [this] { signIn(); },
                             .expand = true,
                             .enabled = !busy_});
}

// From the loop: a field's change handler must not replace that field's options while it runs.
void LoginScreen::refreshSoon() {
  postToMain(alive_.watch(), [this] { refresh(); });
}

void LoginScreen::retry() {
  // The copy keeps the function alive while it runs: signIn and googleSignIn both reach
  // clearErrors, which empties retryAction_.
  if (auto action = retryAction_) action();
}

std::optional<std::string> LoginScreen::backToLabel() const { return backToShown_; }

// Shows "Back to ..." only while an account is being added from a parked one that is still among
// the others. It runs at each account notice, so it compares with the label on show and leaves the
// button alone when nothing differs.
void LoginScreen::updateBackTo() {
  std::optional<std::string> label;
  if (const AppState* state = AppScope::read(*this); state && state->account().addingFrom()) {
    for (const auto& parked : state->account().others())
      if (parked.id == *state->account().addingFrom()) label = parked.label();
  }
  if (label == backToShown_) return;
  backToShown_ = label;
  // Taken out of the box before the reset below destroys it.
  if (backTo_) backSlot_.remove(*backTo_);
  backTo_.reset();
  if (!label) return;
  backTo_ = std::make_unique<AppTextButton>(AppTextButton::Options{.label = "Back to " + *label, .onTap = [this] {
    if (AppState* state = appState()) spawn("accounts", "back to parked account", state->account().cancelAddAccount());
  }});
  backTo_->set_halign(Gtk::ALIGN_START);
  backTo_->set_margin_bottom(14);
  backSlot_.pack_start(*backTo_, false, false);
  backTo_->show_all();
}

void LoginScreen::clearErrors() {
  emailError_.reset();
  passwordError_.reset();
  formError_.reset();
  retryLabel_.reset();
  retryAction_ = nullptr;
}

// Fills in the one spot the message names. It neither clears older messages nor redraws, so
// callers run clearErrors before and refresh after. A retry is kept only for a message on the form
// itself that allows one; at a field it is dropped.
void LoginScreen::show(const auth::SignInMessage& message, std::function<void()> retry) {
  switch (message.spot) {
    case auth::FormSpot::email: emailError_ = message.text; break;
    case auth::FormSpot::password: passwordError_ = message.text; break;
    case auth::FormSpot::form:
      formError_ = message.text;
      if (message.retry && retry) {
        retryLabel_ = "Try again";
        retryAction_ = std::move(retry);
      }
      break;
  }
}

void LoginScreen::failForm(std::string message) {
  clearErrors();
  formError_ = std::move(message);
}

void LoginScreen::somethingWentWrong(const std::string& where, const std::exception& error) {
  // Only the exception's type and text: the form's values never reach the log.
  debugLog("sign-in", where + " failed: " + error.what());
  // Without this the button would stay disabled after the failure.
  busy_ = false;
  failForm(auth::kSomethingWrong);
  refresh();
}

// Leaves busy_ alone: after a sign-in without a challenge it is still true, so another press does
// nothing while the page gives way. The cast yields null when the page is in no window, and the
// focus step is then skipped.
void LoginScreen::enter() {
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  Pages::run(ActionKey::goHome, {.from = this});
}

// ---- e-mail and password ---------------------------------------------------------------------------------------

void LoginScreen::signIn() {
  if (busy_) return;
  // Checked before busy_ is set, so a form that fails sends nothing and leaves the button enabled.
  // No retry is given, as the person has to change a field first.
  if (auto failed = auth::checkSignInForm(email_.text(), password_.text())) {
    clearErrors();
    show(*failed, nullptr);
    refresh();
    return;
  }
  clearErrors();
  busy_ = true;
  // Shows the disabled "Signing in…" button before the flow starts.
  refresh();
  AppState* state = appState();
  if (!state) {
    somethingWentWrong("sign-in", std::logic_error("no app state above the page"));
    return;
  }
  // The e-mail goes without surrounding spaces, the password exactly as typed, since spaces can be
  // part of it.
  spawn("sign-in", "password", passwordFlow(state, trimmed(email_.text()), password_.text()));
}

Task<void> LoginScreen::passwordFlow(AppState* state, std::string email, std::string password) {
  const AliveWatch alive = alive_.watch();
  std::optional<api::LoginRequiresTwoFactor> challenge;
  try {
    // The password is moved, as nothing here needs it again; the e-mail is copied, because
    // secondFactor gets it below. An empty result means that the person is signed in already.
    challenge = co_await state->signIn(email, std::move(password));
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    busy_ = false;
    // The flow is over by the time "Try again" can be pressed, so the retry starts anew from
    // signIn and reads the fields as they are then.
    show(auth::passwordRefusal(error), [this] { signIn(); });
    refresh();
    co_return;
  } catch (const std::exception& error) {
    if (alive) somethingWentWrong("password sign-in", error);
    co_return;
  }
  if (!alive) co_return;
  if (challenge) {
    // The form is released before the code sheet opens, so it can be used at once if the sheet
    // closes without a valid code.
    busy_ = false;
    refresh();
    const bool passed = co_await secondFactor(state, std::move(*challenge), email);
    // On false there is nothing left to do: secondFactor has already put any message on the form.
    if (!passed || !alive) co_return;
  }
  enter();
}

// ---- Google ----------------------------------------------------------------------------------------------------

void LoginScreen::googleSignIn() { googleSignInWith(std::nullopt); }

// With a token given, the flow skips the browser; the page's own button passes none.
void LoginScreen::googleSignInWith(std::optional<std::string> webToken) {
  if (busy_) return;
  clearErrors();
  busy_ = true;
  refresh();
  AppState* state = appState();
  if (!state) {
    somethingWentWrong("google sign-in", std::logic_error("no app state above the page"));
    return;
  }
  spawn("sign-in", "google", googleFlow(state, std::move(webToken)));
}

Task<void> LoginScreen::googleFlow(AppState* state, std::optional<std::string> webToken) {
  const AliveWatch alive = alive_.watch();
  std::optional<std::string> token = std::move(webToken);
  std::optional<api::LoginRequiresTwoFactor> challenge;
  try {
    if (!token) {
      auto browser = googleIdToken(*this, options_.startGoogle);
      token = co_await std::move(browser);
    }
    if (!alive) co_return;
    // No token means that the person cancelled in the waiting sheet, so the form comes back
    // without an error.
    if (!token) {
      busy_ = false;
      refresh();
      co_return;
    }
    challenge = co_await state->signInWithGoogle(*token);
  } catch (const GoogleAuthFailure& failure) {
    if (!alive) co_return;
    busy_ = false;
    // Set directly, since googleSignInWith has cleared the other messages. No retry is stored; the
    // Google button itself serves for that.
    formError_ = failure.sentence();
    refresh();
    co_return;
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    busy_ = false;
    // An empty result is no error to show: the page goes on to registration and takes the token
    // along.
    if (auto message = auth::googleRefusal(error)) {
      // A retry starts without a token and so goes through the browser again.
      show(*message, [this] { googleSignIn(); });
      refresh();
    } else {
      refresh();
      // Registration finishes this sign-in with the same token once the boxes are ticked.
      if (Navigator* navigator = Navigator::of(*this))
        navigator->push(
            std::make_unique<PageRoute>(Pages::build(PageKey::registration, {.from = this, .googleToken = token})));
    }
    co_return;
  } catch (const std::exception& error) {
    if (alive) somethingWentWrong("google sign-in", error);
    co_return;
  }
  if (!alive) co_return;
  if (challenge) {
    busy_ = false;
    refresh();
    // This flow has no address of its own, so it passes what stands in the e-mail field, which may
    // be empty.
    const bool passed = co_await secondFactor(state, std::move(*challenge), trimmed(email_.text()));
    if (!passed || !alive) co_return;
  }
  enter();
}

// ---- second factor ---------------------------------------------------------------------------------------------

Task<bool> LoginScreen::secondFactor(AppState* state, api::LoginRequiresTwoFactor challenge, std::string email) {
  // Returns true only when the code was verified and the page still stands, so a caller may go on
  // to enter. The prompt is kept before the sheet opens and dropped when it has closed, whatever
  // the result. On a resume the prompt is kept anew, with the present time as its issue time.
  const AliveWatch alive = alive_.watch();
  api::PendingPrompt prompt{.kind = "login_2fa",
                            .issuedAt = clockOf(*this).now(),
                            .challenge = challenge.challenge,
                            .methods = challenge.methods,
                            .email = email};
  keepPendingPrompt(std::move(prompt));
  if (!alive) co_return false;

  // Sending a code again makes sense only for e-mail. With methods such as {"totp"} resend stays
  // an empty function, which the sheet is handed as it is.
  const bool byEmail = std::ranges::find(challenge.methods, "email") != challenge.methods.end();
  std::function<Task<void>()> resend;
  if (byEmail) resend = [state, id = challenge.challenge] { return state->resendLoginCode(id); };
  // Named, not temporaries of the co_await expression: GCC 12 destroys those twice (GCC bug 99576).
  std::function<Task<void>(std::string)> submit = [state, id = challenge.challenge](std::string code) {
    return state->verifyTwoFactor(id, std::move(code));
  };
  auto sheet = showTwoFactorCodeSheet(*this, challenge.prompt(), "Two-factor code", std::move(submit),
                                      std::move(resend));
  const TwoFactorPromptResult result = co_await std::move(sheet);
  // Stands before the check of alive, so that the prompt is dropped even when the page has gone
  // while the sheet was open.
  dropPendingPrompt();

  if (!alive) co_return false;
  if (result == TwoFactorPromptResult::verified) co_return true;
  // Only an expired challenge leaves a message; a sheet closed in another way leaves the form as
  // it was.
  if (result == TwoFactorPromptResult::challengeExpired) {
    // Whichever way the attempt began, the way back is the password sign-in.
    clearErrors();
    formError_ = auth::kTookTooLong;
    retryLabel_ = "Sign in again";
    // Goes through the form check again, so an empty password, as after a resume, is asked for
    // first.
    retryAction_ = [this] { signIn(); };
    refresh();
  }
  co_return false;
}

// Rebuilds the challenge from the kept prompt and joins the usual path at the code sheet, with no
// password or Google step before it. on_map has already made sure that there is a challenge, so
// the fallback to an empty one is not reached from there.
Task<void> LoginScreen::resume(AppState* state, api::PendingPrompt prompt) {
  const AliveWatch alive = alive_.watch();
  api::LoginRequiresTwoFactor challenge{prompt.challenge.value_or(""), prompt.methods};
  const bool passed = co_await secondFactor(state, std::move(challenge), prompt.email.value_or(""));
  if (passed && alive) enter();
}

// ---- the other ways ----------------------------------------------------------------------------------------------

void LoginScreen::phoneSignIn() {
  if (busy_) return;
  // Clears the messages of an earlier attempt, so they are not still there when the person comes
  // back from the phone page.
  clearErrors();
  refresh();
  Pages::run(ActionKey::phoneSignIn, {.from = this});
}

void LoginScreen::resetPassword() {
  AppState* state = appState();
  if (!state) return;
  // The sheet starts with the address typed so far. The request function captures only the state,
  // not the page.
  spawn("sign-in", "password reset sheet",
        showPasswordResetSheet(*this, trimmed(email_.text()),
                               [state](std::string email) { return state->requestPasswordReset(std::move(email)); }));
}

}  // namespace zelvo::ui
