/*
 * Builds the welcome page around a carousel that decides which slide shows and which controls
 * exist. Swipes, dots, "Next" and "Skip" go to the carousel, which answers through the four
 * callbacks it was given; its moveTo leads to showSlide(), the one place that changes the stack,
 * the slides' loops and the dots together. The ways out run the owner's callbacks when those are
 * set and otherwise use the navigator. The slides and dots must exist before showSlide() first
 * runs, and the carousel must go before them.
 */
#include "ui/screens/welcome/welcome_screen.h"

#include <gtkmm/scrolledwindow.h>

#include <cmath>
#include <numbers>

#include "core/animation/curves.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/fmt.h"
#include "ui/app/pages.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/auth/auth_widgets.h"
#include "ui/runtime/transition.h"
#include "ui/screens/welcome/welcome_slide.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;
using welcome::WelcomeForm;

namespace {

constexpr int kSlideMoveMs = 350;
constexpr double kDotHeight = 7;
constexpr double kDotNarrow = 7;
constexpr double kDotWide = 22;
constexpr double kDotGap = 3.5;

// Preview wins over the callbacks. Otherwise onSignIn alone decides: with it the page is the split
// half, and with only onSignUp set it still counts as alone.
WelcomeForm formOf(const WelcomeScreen::Options& options) {
  if (options.preview) return WelcomeForm::preview;
  return options.onSignIn ? WelcomeForm::split : WelcomeForm::alone;
}

}  // namespace

// One slide dot: a tap target whose face widens to a bar while its slide shows.
class SlideDot : public PressScale {
 public:
  // The face's two functions read grow_, which is made after face_; that works because they run
  // when the dot is measured or painted, not while it is constructed.
  SlideDot(int index, std::function<void()> onTap)
      : PressScale({.onTap = std::move(onTap),
                    .hoverTint = false,
                    .semanticLabel = "Slide " + std::to_string(index + 1) + " of 3",
                    .minSize = 20,
                    .focusRadius = 6}),
        face_([this](int& width, int& height) {
                // Rounded up, so the face is not narrower than the animation asks: halfway, 7 + 15
                // * 0.5 = 14.5 becomes 15. It runs from 7 at rest to 22 for the shown slide.
                width = static_cast<int>(std::ceil(kDotNarrow + (kDotWide - kDotNarrow) * amount()));
                height = static_cast<int>(kDotHeight);
              },
              [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                setSourceColor(canvas->cobj(), mixColor(AppColors::trackStrong(), AppColors::accent(), amount()));
                roundedRectangle(canvas->cobj(), 0, 0, width, height, 4);
                canvas->fill();
              }),
        grow_(makeAnimation(*this, {.duration = std::chrono::milliseconds(200)})) {
    face_.set_valign(Gtk::ALIGN_CENTER);
    face_.set_halign(Gtk::ALIGN_CENTER);
    add(face_);
    face_.show();
    // The width is part of the size request, so a repaint alone would not widen the dot; each new
    // value asks for a new layout.
    growing_ = grow_->onValue([this] { face_.queue_resize(); });
  }

  void setCurrent(bool current) {
    // showSlide() calls this on all three dots, so an unchanged dot returns here and does not
    // restart its animation.
    if (current == current_) return;
    current_ = current;
    grow_->animateTo(current ? 1 : 0, std::chrono::milliseconds(200), animation::Curves::easeOutCubic());
  }
  bool current() const { return current_; }

 private:
  double amount() const { return grow_->value(); }

  // Declared before grow_ and growing_ so that it is destroyed after them: the value callback
  // resizes this face.
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> grow_;
  ScopedConnection growing_;
  bool current_ = false;
};

WelcomeScreen::WelcomeScreen(Options options, Clock& clock) : options_(std::move(options)) {
  set_name("welcome-screen");
  const WelcomeForm form = formOf(options_);
  // The callbacks capture this page and moveTo reaches slides_ and dots_, which are still empty
  // here, so no move may be asked for until the loops below have filled them.
  carousel_ = std::make_unique<welcome::WelcomeCarousel>(
      form,
      welcome::WelcomeCarousel::Actions{.toLogin = [this] { leaveForLogin(); },
                                        .toSignUp = [this] { leaveForSignUp(); },
                                        .close = [this] { close(); },
                                        .moveTo = [this](int slide) { showSlide(slide); }},
      clock);

  // Top bar: mark, name and "Skip".
  name_.set_text("Zelvo Cloud");
  applyTextStyle(name_, AppText::headingXs());
  skip_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Skip", .onTap = [this] { carousel_->skip(); }, .color = AppColors::textSecondary()});
  skipReveal_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
  skipReveal_.set_transition_duration(200);
  skipReveal_.add(*skip_);
  topBar_.pack_start(mark_, Gtk::PACK_SHRINK);
  topBar_.pack_start(name_, Gtk::PACK_SHRINK);
  topBar_.pack_end(skipReveal_, Gtk::PACK_SHRINK);
  topBar_.set_margin_start(24);
  topBar_.set_margin_end(24);
  topBar_.set_margin_top(20);
  column_.pack_start(topBar_, Gtk::PACK_SHRINK);

  // The slides: a stack that slides sideways on ease-out-cubic, swiped or moved by the controls.
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  // The stack asks for the room of its largest slide in both directions, so the dots and buttons
  // keep their place as slides change.
  stack_.set_hhomogeneous(true);
  stack_.set_vhomogeneous(true);
  for (int i = 0; i < 3; ++i) {
    slides_[static_cast<std::size_t>(i)] = std::make_unique<WelcomeSlide>(i);
    stack_.add(*slides_[static_cast<std::size_t>(i)], "slide" + std::to_string(i));
  }
  column_.pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  swipe_ = Gtk::GesturePan::create(stack_, Gtk::ORIENTATION_HORIZONTAL);
  swipe_->signal_pan().connect([this](Gtk::PanDirection direction, double offset) {
    // Pan signals keep coming during a drag. The first one 40 or more from the start claims the
    // touch and resets the gesture, so one drag moves one slide.
    if (offset < 40 || !swipe_) return;
    swipe_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    swipe_->reset();
    // Dragging left brings the next slide. From slide 2 that gives 3 and from slide 0 a drag right
    // gives -1; both are ignored, so the slides do not wrap around.
    const int target = carousel_->shownSlide() + (direction == Gtk::PAN_DIRECTION_LEFT ? 1 : -1);
    if (target >= 0 && target < 3) carousel_->goTo(target);
  });

  // Dots, then the buttons of the page on its own.
  dotRow_.set_halign(Gtk::ALIGN_CENTER);
  dotRow_.set_margin_top(8);
  for (int i = 0; i < 3; ++i) {
    dots_[static_cast<std::size_t>(i)] = std::make_unique<SlideDot>(i, [this, i] { carousel_->goTo(i); });
    // Half the gap goes to each side in whole pixels: 1.75 becomes 2 at the start and 1 at the
    // end, 3 between neighbours. The outer edges get none, which keeps the row centred.
    dots_[static_cast<std::size_t>(i)]->set_margin_start(i == 0 ? 0 : static_cast<int>(kDotGap / 2 + 0.5));
    dots_[static_cast<std::size_t>(i)]->set_margin_end(i == 2 ? 0 : static_cast<int>(kDotGap / 2));
    dotRow_.pack_start(*dots_[static_cast<std::size_t>(i)], Gtk::PACK_SHRINK);
  }
  column_.pack_start(dotRow_, Gtk::PACK_SHRINK);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  actions->set_margin_start(24);
  actions->set_margin_end(24);
  actions->set_margin_top(18);
  actions->set_margin_bottom(form == WelcomeForm::split ? 28 : 20);
  if (carousel_->showsNext()) {
    next_ = std::make_unique<PrimaryButton>(
        PrimaryButton::Options{.label = "Next", .onPressed = [this] { carousel_->next(); }, .expand = true});
    actions->pack_start(*next_, Gtk::PACK_SHRINK);
  }
  if (carousel_->showsHaveAccount()) {
    haveAccount_ = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "I already have an account", .onTap = [this] { carousel_->toLogin(); },
        .color = AppColors::textSecondary()});
    haveAccount_->set_halign(Gtk::ALIGN_CENTER);
    actions->pack_start(*haveAccount_, Gtk::PACK_SHRINK);
  }
  // Packed even when neither button was made; its margins then still hold the space under the
  // dots.
  column_.pack_start(*actions, Gtk::PACK_SHRINK);

  add(column_);
  show_all();
  // Comes after show_all() because a stack only switches to a child that is visible. It also
  // starts the first slide's loop and sets "Skip" and the "Next" label.
  showSlide(0);
}

// The gesture's handler uses the carousel, so it goes first. The carousel is declared ahead of the
// slides and dots and would otherwise outlive the widgets its callbacks reach.
WelcomeScreen::~WelcomeScreen() {
  swipe_.reset();
  carousel_.reset();
}

Gtk::Widget& WelcomeScreen::dot(int index) { return *dots_[static_cast<std::size_t>(index)]; }

// Background, glow, then children, with the palette read at each paint. The glow's shift is undone
// before the base class draws, or the children would move with it.
bool WelcomeScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  // The sign-in pages' glow behind everything.
  canvas->save();
  canvas->translate(AmbientGlow::kLeft, AmbientGlow::kTop);
  paintAmbientGlow(canvas, AmbientGlow::kSize, AppColors::accent(), AmbientGlow::kOpacity);
  canvas->restore();
  return Gtk::EventBox::on_draw(canvas);
}

void WelcomeScreen::showSlide(int index) {
  // Set before the child changes, because the switch starts the transition. Reduced motion or
  // disabled motion makes it a jump.
  stack_.set_transition_duration(reducedMotion() || !motionEnabled() ? 0 : kSlideMoveMs);
  stack_.set_visible_child(*slides_[static_cast<std::size_t>(index)]);
  for (int i = 0; i < 3; ++i) {
    slides_[static_cast<std::size_t>(i)]->setActive(i == index);
    dots_[static_cast<std::size_t>(i)]->setCurrent(i == index);
  }
  refreshControls();
}

// Called after each slide change, since "Skip" and the label of "Next" depend on the slide. next_
// is null in the forms that have no such button.
void WelcomeScreen::refreshControls() {
  skipReveal_.set_reveal_child(carousel_->showsSkip());
  if (next_) {
    next_->setOptions(PrimaryButton::Options{.label = std::string(carousel_->nextLabel()),
                                             .onPressed = [this] { carousel_->next(); },
                                             .expand = true});
  }
}

// Replaces this page's route, so going back from the login page does not return here. Sign-up
// below is pushed on top instead and does come back to the slides. After the replacement nothing
// of this page is used, as it may be gone.
void WelcomeScreen::leaveForLogin() {
  if (options_.onSignIn) {
    options_.onSignIn();
    return;
  }
  Navigator* navigator = Navigator::of(*this);
  Route* route = Navigator::routeOf(*this);
  if (!navigator || !route) return;
  navigator->replace(*route, std::make_unique<PageRoute>(Pages::build(PageKey::login, {.from = this})));
}

void WelcomeScreen::leaveForSignUp() {
  if (options_.onSignUp) {
    options_.onSignUp();
    return;
  }
  if (Navigator* navigator = Navigator::of(*this)) {
    navigator->push(
        std::make_unique<PageRoute>(Pages::build(PageKey::registration, {.from = this, .fromWelcome = true})));
  }
}

void WelcomeScreen::close() {
  if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
}

}  // namespace zelvo::ui
