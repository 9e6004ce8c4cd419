#include "ui/screens/entry/splash_screen.h"

#include <gtkmm/offscreenwindow.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/animation/curves.h"
#include "core/api/pending_prompt.h"
#include "core/entry/splash_road.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "core/util/startup_steps.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/entry/entry_screen.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/indicators.h"

namespace zelvo::ui {
namespace {

constexpr double kSplashMarkSize = 92;
constexpr double kSplashTitleGap = 22;
constexpr double kTitleSize = 24;
constexpr double kLift = 30;
constexpr int kSplashSpinnerSize = 20;
constexpr int kSpinnerFromBottom = 64;
// The glow: the accent at 7.8 % in its centre, a little above the middle, fading out over 0.9 of the shorter side.
constexpr double kGlowAlpha = 0.078;
constexpr double kGlowCentreY = -0.36;
constexpr double kGlowRadius = 0.9;

const char* tabOf(int tab) { return tab == 3 ? "account" : "phones"; }

}  // namespace

SplashScreen::SplashScreen(Clock& clock, std::unique_ptr<SplashRoles> roles)
    : clock_(clock), roles_(std::move(roles)), created_(clock.monotonicNow()) {
  set_name("splash-screen");
  startupStep("splash made");
  canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& canvas) {
    paint(canvas);
    return true;
  });
  add(canvas_);

  spinner_ = std::make_unique<Spinner>(
      Spinner::Options{.size = kSplashSpinnerSize, .color = theme::AppColors::trackStrong(), .strokeWidth = 2});
  spinner_->set_halign(Gtk::ALIGN_CENTER);
  spinner_->set_valign(Gtk::ALIGN_END);
  spinner_->set_margin_bottom(kSpinnerFromBottom - kSplashSpinnerSize / 2);
  spinner_->set_no_show_all(true);
  add_overlay(*spinner_);
  set_overlay_pass_through(*spinner_, true);

  entrance_ = makeAnimation(canvas_, {.duration = kEntrance});
  entranceTicks_ = entrance_->onValue([this] {
    if (pairArea_.has_zero_area()) {
      canvas_.queue_draw();
    } else {
      canvas_.queue_draw_area(pairArea_.get_x(), pairArea_.get_y(), pairArea_.get_width(), pairArea_.get_height());
    }
  });
  entrance_->forward();
  spinnerTimer_ = clock_.startTimer(kSpinnerAfter, [this] { showSpinner(); });

  // The way out starts once the first frame is drawn, outside the drawing itself.
  firstFrame_ = canvas_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // The app's first page is drawn once out of sight, and that picture is what the window opens on: the way
        // out starts from that first drawing, so the restore runs while the window is being shown.
        if (!started_ && !startLater_.connected()) {
          startupStep("splash drawn");
          // Ahead of the frames of the splash's own entrance, which would hold an idle below the redraw's priority
          // back until it ends (glibmm leaves an idle asked for at PRIORITY_DEFAULT at the idle priority).
          startLater_ = Glib::signal_idle().connect(
              [this] {
                start();
                return false;
              },
              Glib::PRIORITY_HIGH_IDLE);
        }
        if (dynamic_cast<Gtk::OffscreenWindow*>(get_toplevel())) return false;
        startupStep("splash on screen");
        firstFrame_.disconnect();
        return false;
      },
      false);
  canvas_.show();
}

SplashScreen::~SplashScreen() {
  // Still staged beside this page: it goes with it.
  if (preparedEntry_) {
    if (auto* layer = dynamic_cast<Gtk::Container*>(preparedEntry_->get_parent())) layer->remove(*preparedEntry_);
  }
  spinnerTimer_.cancel();
  quietTimer_.cancel();
  firstFrame_.disconnect();
  startLater_.disconnect();
}

bool SplashScreen::spinnerTurning() const { return spinner_->isTurning(); }

bool SplashScreen::shown() const { return Navigator::inActiveRoute(*this); }

void SplashScreen::showSpinner() {
  if (!shown() || spinnerShown_) return;
  spinnerShown_ = true;
  spinner_->set_opacity(0);
  spinner_->show();
  spinnerFade_ = makeAnimation(*spinner_, {.duration = kSpinnerFade});
  spinnerTicks_ = spinnerFade_->onValue([this] { spinner_->set_opacity(spinnerFade_->value()); });
  spinnerFade_->forward();
}

void SplashScreen::start() {
  if (started_) return;
  started_ = true;
  if (!roles_) {
    AppState* state = AppScope::read(*this);
    if (!state) return;
    roles_ = splashRolesOf(*state);
  }
  road_ = std::make_unique<SplashRoad>(*roles_,
                                       SplashRoad::Checks{.shown = [this] { return shown(); },
                                                          .current =
                                                              [this] {
                                                                Route* route = Navigator::routeOf(*this);
                                                                return route && route->isCurrent();
                                                              },
                                                          .early = [this](const SplashToEntry& entry) {
                                                            prepareEntry(entry);
                                                            quietBeforeEntry();
                                                          }},
                                       clock_, created_);
  spawn("splash", "exit", exit(), alive_.token());
}

Task<void> SplashScreen::exit() {
  std::optional<SplashTarget> target = co_await road_->run();
  startupStep(target && std::holds_alternative<SplashToShell>(*target) ? "restored signed in" : "restored");
  Route* route = Navigator::routeOf(*this);
  if (!target || !route || !route->isActive()) co_return;
  Navigator* navigator = route->navigator();

  if (auto* shell = std::get_if<SplashToShell>(&*target)) {
    fadeReplace(*route, Pages::build(PageKey::shell, {.tab = tabOf(shell->tab)}));
    if (shell->promptPage) {
      const PageKey key = shell->promptPage->kind == "email_change" ? PageKey::profile : PageKey::security;
      auto prompt = std::make_shared<const api::PendingPrompt>(*shell->promptPage);
      navigator->push(std::make_unique<PageRoute>(Pages::build(key, {.prompt = std::move(prompt)})));
    }
    co_return;
  }

  std::unique_ptr<Gtk::Widget> page = takeEntry(std::get<SplashToEntry>(*target));
  auto* entryScreen = dynamic_cast<EntryScreen*>(page.get());
  fadeReplace(*route, std::move(page));

  // A restore that ran past its limit and then brought a session: the app follows it to the shell while this
  // entry is still what the user sees, so the screen and the app state agree.
  AppState* state = AppScope::read(*navigator);
  if (!entryScreen || !state) co_return;
  road_->onLateRestore([state, entryScreen, alive = entryScreen->watch()] {
    if (!alive) return;
    Route* shown = Navigator::routeOf(*entryScreen);
    if (shown && shown->isCurrent() && state->toHome) state->toHome(std::nullopt);
  });
}

void SplashScreen::prepareEntry(const SplashToEntry& entry) {
  // A page with a prompt acts on it when it is first shown: it is made when it is shown.
  if (entry.prompt || preparedEntry_) return;
  Route* route = Navigator::routeOf(*this);
  if (!route || !route->navigator()) return;
  preparedEntry_ = Pages::build(PageKey::entry, {.onboardingSeen = entry.onboardingSeen});
  preparedSeen_ = entry.onboardingSeen;
  // Beside this page in its navigator, out of sight: the way out only shows it.
  route->navigator()->stage(*preparedEntry_);
}

void SplashScreen::quietBeforeEntry() {
  const auto quietAt = created_ + std::chrono::duration_cast<std::chrono::microseconds>(SplashRoad::kMinimumShown -
                                                                                        kQuietBeforeEntry);
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(quietAt - clock_.monotonicNow());
  quietTimer_ = clock_.startTimer(std::max(wait, std::chrono::microseconds::zero()), [this] {
    // One or two of its frames go, which no one sees on a ring that is about to fade out.
    spinnerTimer_.cancel();
    spinner_->hold();
  });
}

std::unique_ptr<Gtk::Widget> SplashScreen::takeEntry(const SplashToEntry& entry) {
  if (preparedEntry_ && !entry.prompt && entry.onboardingSeen == preparedSeen_) {
    return std::move(preparedEntry_);
  }
  if (preparedEntry_) {
    if (auto* layer = dynamic_cast<Gtk::Container*>(preparedEntry_->get_parent())) layer->remove(*preparedEntry_);
    preparedEntry_.reset();
  }
  std::shared_ptr<const api::PendingPrompt> prompt;
  if (entry.prompt) prompt = std::make_shared<const api::PendingPrompt>(*entry.prompt);
  return Pages::build(PageKey::entry, {.prompt = std::move(prompt), .onboardingSeen = entry.onboardingSeen});
}

void SplashScreen::paintGround(const Cairo::RefPtr<Cairo::Context>& canvas, int width, int height) {
  const theme::Color colour = theme::AppColors::bg();
  const theme::Color accent = theme::AppColors::accent();
  if (!ground_.picture || ground_.width != width || ground_.height != height || ground_.colour != colour ||
      ground_.accent != accent) {
    // A gradient over the whole page costs a frame's time where the display server draws it in software, and the
    // page is drawn again under every frame of the fade to the next one.
    ground_ = Ground{Cairo::Surface::create(canvas->get_target(), Cairo::CONTENT_COLOR, width, height), width, height,
                     colour, accent};
    auto drawing = Cairo::Context::create(ground_.picture);
    drawing->set_source_rgb(colour.red, colour.green, colour.blue);
    drawing->paint();
    const double glowX = width / 2.0;
    const double glowY = height / 2.0 + kGlowCentreY * height / 2.0;
    const double glowRadius = kGlowRadius * std::min(width, height);
    auto glow = Cairo::RadialGradient::create(glowX, glowY, 0, glowX, glowY, glowRadius);
    glow->add_color_stop_rgba(0, accent.red, accent.green, accent.blue, kGlowAlpha);
    glow->add_color_stop_rgba(1, accent.red, accent.green, accent.blue, 0);
    drawing->set_source(glow);
    drawing->paint();
  }
  canvas->set_source(ground_.picture, 0, 0);
  canvas->paint();
}

void SplashScreen::paint(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const int width = canvas_.get_allocated_width();
  const int height = canvas_.get_allocated_height();
  if (width <= 0 || height <= 0) return;
  paintGround(canvas, width, height);

  const double progress = entrance_ ? entrance_->value() : 1.0;
  if (progress <= 0) return;
  const double scale = 0.96 + 0.04 * animation::Curves::easeOutCubic().transform(progress);
  auto title =
      styledLayout(canvas_, "Zelvo Cloud", theme::AppText::displayFace(700, kTitleSize, 1.0, {.letterSpacing = -0.19}));
  int titleWidth = 0, titleHeight = 0;
  title->get_pixel_size(titleWidth, titleHeight);
  const double pairHeight = kSplashMarkSize + kSplashTitleGap + titleHeight;
  const double centreX = width / 2.0;
  const double centreY = height / 2.0 - kLift;
  // The pair at its full size, with a pixel to spare for antialiasing: the group and the redraws stay this small.
  const double pairWidth = std::max<double>(kSplashMarkSize, titleWidth);
  pairArea_ = Gdk::Rectangle(static_cast<int>(std::floor(centreX - pairWidth / 2)) - 2,
                             static_cast<int>(std::floor(centreY - pairHeight / 2)) - 2,
                             static_cast<int>(std::ceil(pairWidth)) + 4, static_cast<int>(std::ceil(pairHeight)) + 4);

  canvas->save();
  canvas->rectangle(pairArea_.get_x(), pairArea_.get_y(), pairArea_.get_width(), pairArea_.get_height());
  canvas->clip();
  canvas->push_group();
  canvas->translate(centreX, centreY);
  canvas->scale(scale, scale);
  canvas->translate(-kSplashMarkSize / 2, -pairHeight / 2);
  BrandMark::paint(canvas, kSplashMarkSize, BrandMark::defaultColor(theme::AppColors::isDark()));
  canvas->move_to(kSplashMarkSize / 2 - titleWidth / 2.0, kSplashMarkSize + kSplashTitleGap);
  title->show_in_cairo_context(canvas);
  canvas->pop_group_to_source();
  canvas->paint_with_alpha(progress);
  canvas->restore();
}

}  // namespace zelvo::ui
