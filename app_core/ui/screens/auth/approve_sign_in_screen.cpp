/*
 * Shows one sign-in request and sends the person's answer to it. The first time the page is mapped
 * it queues load(), which sets request_, errorText_ or both. render() then rebuilds the body from
 * that state: the error wins over the request, and a spinner stands in while neither is set. A
 * press goes through answerSoon() to answer(), which records the choice in answering_, redraws and
 * calls the account API. Success shows a toast and closes the page, while an API error replaces
 * the body with the problem.
 */
#include "ui/screens/auth/approve_sign_in_screen.h"

#include <atkmm/object.h>
#include <gtkmm/viewport.h>

#include "core/api/api_exception.h"
#include "core/auth/approve_sign_in_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/auth/problem_line.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kApproveColumnWidth = 560;

// Every part leaves its holder first; then they go newest first, so a card goes before the child it refers to.
void detachParts(std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  for (auto& part : parts) {
    // A part may sit in body_ or inside another part, so each is asked for its own holder. One
    // without a parent gives a null cast and is skipped.
    if (auto* holder = dynamic_cast<Gtk::Container*>(part->get_parent())) holder->remove(*part);
  }
  while (!parts.empty()) parts.pop_back();
}

}  // namespace

// Builds the frame that stays for the page's whole life: the header and body_ in content_, inside
// the column, inside the scroller. Later changes touch only body_, through render().
ApproveSignInScreen::ApproveSignInScreen(std::string requestId)
    : requestId_(std::move(requestId)), column_(std::make_unique<ContentColumn>(kApproveColumnWidth)) {
  set_name("approve-sign-in-screen");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(28);
  header_ = std::make_unique<ScreenHeader>(
      ScreenHeader::Options{.title = "Sign in on a computer", .onBack = [this] { close(); }});
  content_.pack_start(*header_, false, false);
  body_.set_margin_top(18);
  content_.pack_start(body_, false, false);
  column_->add(content_);
  scroller_.add(*column_);
  // GTK wraps a child that cannot scroll by itself in a viewport with its own shadow, and that
  // viewport exists only after add().
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  render();
  show_all();
  signal_map().connect([this] {
    // After the first frame, while the page is still shown.
    if (started_) return;
    // The map signal comes again whenever the page is hidden and shown, so this flag keeps the
    // request from being loaded twice.
    started_ = true;
    postToMain(alive_.watch(), [this] { spawn("sign-in approval", "load", load()); });
  });
}

ApproveSignInScreen::~ApproveSignInScreen() {
  // approve_ points at a button owned by parts_, so it is cleared before the parts are destroyed.
  approve_ = nullptr;
  detachParts(parts_);
}

bool ApproveSignInScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The background goes down first; the base class then draws the children over it.
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

void ApproveSignInScreen::close() {
  if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
}

Task<void> ApproveSignInScreen::load() {
  // Taken before the first wait: the page may be destroyed while the call is out, and then no
  // member may be read, not even to find that out.
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  std::optional<api::ApiDeviceLoginRequest> loaded;
  std::optional<std::string> problem;
  try {
    loaded = co_await state->account().deviceLoginRequest(requestId_);
  } catch (const api::ApiException& error) {
    // Only API errors become text on the page; any other exception leaves the coroutine.
    problem = auth::explainSignInRequest(error);
  }
  if (!alive) co_return;
  if (loaded) {
    // A request can load and still have a problem. Then both request_ and errorText_ are set, and
    // render() shows the problem without answer buttons. The check comes before the move, which
    // empties `loaded` of its content.
    problem = auth::settledRequestProblem(*loaded);
    request_ = std::move(loaded);
  }
  errorText_ = std::move(problem);
  render();
}

Task<void> ApproveSignInScreen::answer(bool approve) {
  // answering_ is tested for holding a value, not for being true: a refusal on its way holds false
  // and must block a second answer too.
  if (!request_ || answering_) co_return;
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  answering_ = approve;
  // Redrawn before the wait, so the buttons show the choice and stop taking presses while the call
  // is out.
  render();
  std::optional<std::string> problem;
  try {
    if (approve) {
      // Approving sends the code along with the request's id; refusing needs the id alone.
      co_await state->account().approveDeviceLogin(requestId_, request_->userCode());
    } else {
      co_await state->account().denyDeviceLogin(requestId_);
    }
  } catch (const api::ApiException& error) {
    problem = auth::explainSignInRequest(error);
  }
  if (!alive) co_return;
  if (problem) {
    // The answer is no longer on its way, yet the buttons do not return: with errorText_ set,
    // render() offers only Close.
    answering_.reset();
    errorText_ = std::move(problem);
    render();
    co_return;
  }
  if (approve) {
    Toast::show(*this, "The computer is signing in", {.accent = AppColors::online(), .icon = &icons::checkMark});
  } else {
    Toast::show(*this, "Sign-in refused", {.icon = &icons::closeCross});
  }
  // answering_ keeps its value after a success, so another answer() returns at once for as long as
  // the page still exists.
  close();
}

void ApproveSignInScreen::answerSoon(bool approve) {
  // From the loop, not inside the press: answering rebuilds the buttons.
  postToMain(alive_.watch(), [this, approve] { spawn("sign-in approval", approve ? "approve" : "refuse", answer(approve)); });
}

void ApproveSignInScreen::render() {
  // Cleared before the old parts go, and set again only by requestView(), so showsAnswerButtons()
  // is false for the spinner and the problem.
  approve_ = nullptr;
  lines_.clear();
  detachParts(parts_);

  if (errorText_) {
    problemView(*errorText_);
  } else if (!request_) {
    auto space = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    space->set_size_request(-1, 200);
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 22});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    space->pack_start(*spinner, true, true);
    body_.pack_start(*space, false, false);
    parts_.push_back(std::move(space));
    parts_.push_back(std::move(spinner));
  } else {
    requestView();
  }
  // GTK widgets start hidden, and the constructor's show_all() does not cover parts made later.
  body_.show_all();
}

void ApproveSignInScreen::problemView(const std::string& text) {
  auto row = std::make_unique<ProblemLine>(text);
  auto button = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Close", .onPressed = [this] { close(); }, .expand = true});
  button->set_margin_top(20);
  body_.pack_start(*row, false, false);
  body_.pack_start(*button, false, false);
  lines_.push_back(text);
  parts_.push_back(std::move(row));
  parts_.push_back(std::move(button));
}

void ApproveSignInScreen::requestView() {
  // Called only with request_ set; nothing below changes it, so the reference holds throughout.
  const api::ApiDeviceLoginRequest& request = *request_;
  auto text = [this](Gtk::Box& into, const std::string& words, const theme::TextStyle& style, bool centred = false) {
    auto label = std::make_unique<Gtk::Label>(words);
    label->set_line_wrap(true);
    // With wrapping on, this keeps the natural width tiny, so long text wraps to the column's
    // width instead of asking for one long line.
    label->set_max_width_chars(1);
    // xalign places the text block within the label, while justify aligns wrapped lines with each
    // other; centred text needs both.
    label->set_xalign(centred ? 0.5F : 0.0F);
    label->set_justify(centred ? Gtk::JUSTIFY_CENTER : Gtk::JUSTIFY_LEFT);
    applyTextStyle(*label, style);
    into.pack_start(*label, false, false);
    lines_.push_back(words);
    // The label belongs to parts_, so the returned pointer is good only until the next render().
    Gtk::Label* made = label.get();
    parts_.push_back(std::move(label));
    return made;
  };
  auto fact = [this](Gtk::Box& into, const std::string& words, const IconSpec& icon, theme::Color color) {
    auto line = std::make_unique<FactLine>(FactLine::Options{.text = words, .icon = &icon, .iconColor = color});
    into.pack_start(*line, false, false);
    lines_.push_back(words);
    parts_.push_back(std::move(line));
  };
  const theme::TextStyle secondary = AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()});

  text(body_, "A computer is asking to sign in to your account.", secondary);

  // Who asks, from where and when.
  auto who = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  text(*who, auth::requestClientTitle(request), AppText::headingXs());
  // Platform, place and time are each left out when there is nothing to say, so lines_ varies in
  // length.
  if (const std::string platform = auth::requestPlatformLine(request); !platform.empty())
    text(*who, platform, AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textSecondary()}));
  if (const std::string place = auth::requestPlaceLine(request); !place.empty())
    fact(*who, place, icons::flag, AppColors::textMuted());
  if (const auto asked = auth::requestAskedLine(request, clockOf(*this).now()))
    fact(*who, *asked, icons::clock, AppColors::textMuted());
  auto whoCard = std::make_unique<AppCard>(*who, EdgeInsets{.left = 16, .top = 32, .right = 16, .bottom = 32});
  body_.pack_start(*whoCard, false, false);
  // The box is stored before its card because detachParts() destroys from the back: the card must
  // go first, as it was built on a reference to the box. The code card below keeps the same order.
  parts_.push_back(std::move(who));
  parts_.push_back(std::move(whoCard));

  // The code to compare.
  auto code = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  text(*code, "Code on the computer", AppText::bodyFace(500, 13, 18, {.color = AppColors::textSecondary()}), true);
  theme::TextStyle codeStyle = AppText::code();
  codeStyle.size = 28;
  codeStyle.height = 1.2;
  codeStyle.weight = 700;
  codeStyle.letterSpacing = 3;
  codeStyle.color = AppColors::textPrimary();
  Gtk::Label* userCode = text(*code, request.userCode(), codeStyle, true);
  // Gives assistive technology the caption together with the code, since the label's own text is
  // the bare code.
  if (auto accessible = userCode->get_accessible()) accessible->set_name("Code on the computer: " + request.userCode());
  text(*code, "Approve only if it matches the code on the computer.",
       AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textSecondary()}), true);
  auto codeCard = std::make_unique<AppCard>(*code, EdgeInsets{.left = 16, .top = 24, .right = 16, .bottom = 32});
  body_.pack_start(*codeCard, false, false);
  parts_.push_back(std::move(code));
  parts_.push_back(std::move(codeCard));

  fact(body_,
       "That computer gets full access to your account until you sign it out under Where you're signed in.",
       icons::warningMark, AppColors::warning());

  const bool idle = !answering_.has_value();
  // An empty optional equals neither true nor false. With no answer the labels read "Approve" and
  // "Refuse"; with true, "Approving…" and "Refuse"; with false, "Approve" and "Refusing…".
  auto approve = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = answering_ == true ? "Approving\u2026" : "Approve",
      .onPressed = [this] { answerSoon(true); },
      .expand = true,
      .enabled = idle});
  approve->set_margin_top(22);
  SecondaryButton::Options refuseOptions{.label = answering_ == false ? "Refusing\u2026" : "Refuse", .expand = true};
  // While an answer is out the refuse button gets no press handler, where the approve button is
  // switched off by its enabled option.
  if (idle) refuseOptions.onPressed = [this] { answerSoon(false); };
  auto refuse = std::make_unique<SecondaryButton>(std::move(refuseOptions));
  refuse->set_margin_top(10);
  body_.pack_start(*approve, false, false);
  body_.pack_start(*refuse, false, false);
  approve_ = approve.get();
  parts_.push_back(std::move(approve));
  parts_.push_back(std::move(refuse));
}

}  // namespace zelvo::ui
