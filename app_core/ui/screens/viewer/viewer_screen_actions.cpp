// The viewer's controls, side pages and the actions they run.

#include <cmath>

#include "core/desktop/window_channel.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/layout_tokens.h"
#include "core/util/async/spawn.h"
#include "core/viewer/viewer_controls.h"
#include "core/viewer/viewer_screenshot.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/viewer/viewer_controls.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/phone_picker.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

namespace {
constexpr const char* kHelpArticle = "/kb/open-and-control";
constexpr theme::Color kWarningAccent = theme::Color::fromArgb(0xFFE2914A);
}  // namespace

void ViewerScreen::buildControls() {
  ViewerControlsHooks hooks;
  hooks.tray.switchPhone = [this] { _switchPhone(); };
  hooks.tray.screenshot = [this] { _screenshot(); };
  hooks.tray.files = [this] { _openFiles(); };
  hooks.tray.toggleSound = [this] {
    if (session_) session_->toggleAudio();
    rebuild();
  };
  hooks.tray.disconnect = [this] { disconnect(); };
  hooks.tray.helpArticle = [this] { spawn("viewer", "open the help article", openArticle(this, kHelpArticle)); };
  hooks.tray.reportProblem = [this] { _reportProblem(); };
  hooks.tray.phoneDetails = [this] { showPhoneDetails(); };
  hooks.sendKey = [this](const std::string& key) { inputSink_.send(api::StreamInput::key(key)); };
  hooks.changed = [this] { picture_.set_opacity(1.0 - 0.45 * controls_->trayValue()); };
  sides_ = std::make_unique<ViewerSides>(ViewerSides::Options{.phoneId = deviceId_, .onClose = [this] { _closeSide(); }});
  sides_->set_halign(Gtk::ALIGN_END);
  sides_->set_valign(Gtk::ALIGN_FILL);
  sides_->set_no_show_all(true);
  controls_ = std::make_unique<ViewerControls>(layers_, *this, std::move(hooks), sides_.get());

  screenshot_ = std::make_unique<viewer::ViewerScreenshot>([this](std::string phoneId) -> Task<api::ApiScreenshot> {
    AppState* app = app_ ? app_ : AppScope::read(*this);
    if (!app) throw std::runtime_error("no account to take a screenshot with");
    return app->phones().takeScreenshot(std::move(phoneId));
  });
}

void ViewerScreen::updateControls(bool rightInsetZero) {
  AppState* app = AppScope::read(*this);
  const models::CloudPhone* phone = app ? app->phones().deviceOrNull(deviceId_) : nullptr;
  ViewerControlsView view;
  view.mainWindow = options_.chrome == ViewerChrome::inApp;
  view.rightInsetZero = rightInsetZero;
  view.phoneKnown = phoneKnown_;
  view.facts.name = phone ? phone->name : std::string();
  view.facts.switchOffered =
      view.mainWindow && app && viewer::switchPhoneOffered(app->phones().devices().size());
  view.facts.muted = session_ && session_->mutedForThisDevice();
  // Until the stream's own readings come, the phone region's round trip grades the link.
  view.link.opening = !session_ || session_->opening() || session_->reconnecting();
  if (app && phone) {
    const auto& latency = app->catalogue().regionLatency();
    if (auto found = latency.find(phone->region.code); found != latency.end() && found->second.ms) {
      view.link.latencyMs = static_cast<int>(*found->second.ms);
      if (auto grade = found->second.quality()) view.link.grade = *grade;
    }
  }
  controls_->update(view);
}

void ViewerScreen::putKeyboardAway() {
  grab_focus();
  if (session_ && session_->keyboard()) session_->keyboard()->putAway();
}

bool ViewerScreen::trayOpen() const { return controls_ && controls_->trayOpen(); }

// ---- Back and Escape -------------------------------------------------------------------------------------------

bool ViewerScreen::_dismissOne() {
  const viewer::LayersUp layers{.touring = touring(), .keyboardFocus = keyboardFocus(),
                                .autoFullscreen = autoFullscreen(), .trayOpen = trayOpen()};
  switch (viewer::dismissStep(layers)) {
    case viewer::DismissStep::finishTour:
      return true;  // the tour takes itself off once it lands
    case viewer::DismissStep::putKeyboardAway:
      putKeyboardAway();
      return true;
    case viewer::DismissStep::leaveAutoFullscreen:
      // Left by the user: no automatic full screen again until the picture turns portrait.
      autoFullscreen_ = false;
      autoFullscreenLeft_ = true;
      if (fullscreen_) setFullscreen(false);
      return true;
    case viewer::DismissStep::nothing: return false;
    case viewer::DismissStep::openTray: controls_->openTray(); return true;
  }
  return false;
}

void ViewerScreen::leaveOrDismiss() {
  // Nothing to peel off a phone that is not there: the way out is all there is.
  if (!phoneKnown_ || !controls_) {
    disconnect();
    return;
  }
  const viewer::LayersUp before{.touring = touring(), .keyboardFocus = keyboardFocus(),
                                .autoFullscreen = autoFullscreen(), .trayOpen = trayOpen()};
  const viewer::DismissStep step = viewer::dismissStep(before);
  if (!_dismissOne()) {
    // A viewer window's only route cannot be popped: leaving there is the window's own close.
    if (options_.chrome == ViewerChrome::window || !ownRoute_) {
      disconnect();
      return;
    }
    if (Navigator* navigator = ownRoute_->navigator(); navigator && ownRoute_->isCurrent()) {
      navigator->maybePop();
    } else {
      disconnect();
    }
    return;
  }
  if (viewer::escapeHintAfter(before, step, trayOpen())) Toast::show(*this, "Press Esc again to leave");
}

// ---- Compact and expanded controls -----------------------------------------------------------------------------

bool ViewerScreen::_controlsCompact() const {
  const bool sideOpen = sides_ && sides_->shown().has_value();
  if (options_.chrome == ViewerChrome::inApp) return sideOpen;
  return !(panelExpanded_ && !sideOpen);
}

double ViewerScreen::_compactControlsWidth() const {
  if (options_.chrome == ViewerChrome::inApp) return viewer::kPanelCompactInApp;
  return viewer::railWidthInWindow(get_allocated_height() - viewer::kWindowExtraHeight);
}

void ViewerScreen::resizeWindowBy(int width) { spawn("viewer", "resize the window", WindowChannel::resizeBy(width)); }

void ViewerScreen::_togglePanel() {
  if (options_.chrome != ViewerChrome::window) return;
  panelExpanded_ = !panelExpanded_;
  rebuild();
  resizeWindowBy(viewer::panelResize(panelExpanded_, _compactControlsWidth()));
}

void ViewerScreen::_expandControls() {
  _closeSide();
  if (options_.chrome == ViewerChrome::window && !panelExpanded_) _togglePanel();
}

void ViewerScreen::_toggleControls() {
  const bool compactClass = theme::breakpointForWidth(get_allocated_width()) == theme::Breakpoint::compact;
  if (options_.chrome == ViewerChrome::window || !compactClass) {
    if (_controlsCompact()) {
      _expandControls();
    } else if (options_.chrome == ViewerChrome::window) {
      _togglePanel();
    }
    return;
  }
  controls_->toggleTray();
}

// ---- Side pages ------------------------------------------------------------------------------------------------

void ViewerScreen::_openSide(ViewerSide side, std::optional<std::string> browsePath) {
  const bool widen = options_.chrome == ViewerChrome::window && !sides_->shown();
  const bool wasExpanded = panelExpanded_;
  panelExpanded_ = false;
  sides_->show(side, std::move(browsePath));
  rebuild();
  if (widen) resizeWindowBy(viewer::sideOpenWidening(wasExpanded, _compactControlsWidth()));
}

void ViewerScreen::_closeSide() {
  if (!sides_ || !sides_->shown()) return;
  sides_->clear();
  rebuild();
  if (get_can_focus()) grab_focus();
  if (options_.chrome == ViewerChrome::window) resizeWindowBy(viewer::kSideCloseNarrowing);
}

void ViewerScreen::_toggleSide(ViewerSide side) {
  if (sides_->shown() == side) {
    _closeSide();
  } else {
    _openSide(side);
  }
}

// ---- Screenshot, problem report, switching and details -------------------------------------------------------

bool ViewerScreen::screenshotBusy() const { return screenshot_ && screenshot_->busy(); }

void ViewerScreen::_screenshot() {
  if (!screenshot_) return;
  screenshot_->take(
      deviceId_,
      [this](const viewer::ViewerScreenshot::Outcome& outcome) {
        ToastOptions options;
        if (outcome.saved) {
          options.actionLabel = "View";
          options.onAction = [this, folder = outcome.folder, alive = std::weak_ptr<bool>(alive_)] {
            if (auto held = alive.lock(); held && *held) _openFiles(folder);
          };
        } else {
          options.accent = kWarningAccent;
          options.icon = &icons::warningMark;
        }
        Toast::show(*this, outcome.text, options);
      },
      [this] { rebuild(); });
}

void ViewerScreen::_reportProblem() {
  std::vector<std::uint8_t> png;
  if (session_ && session_->stillPicture()) {
    png = *session_->stillPicture();
  } else {
    png = picture_.snapshotPng();
  }
  PageArgs args{.phoneId = deviceId_, .from = this};
  if (!png.empty()) args.picture = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
  Pages::run(ActionKey::reportStreamingProblem, args);
}

void ViewerScreen::_switchPhone() {
  auto run = [](ViewerScreen* self, std::weak_ptr<bool> alive, std::string current) -> Task<void> {
    std::optional<std::string> chosen = co_await pickOtherPhone(*self, current);
    auto held = alive.lock();
    if (!chosen || !held || !*held) co_return;
    Navigator* root = Navigator::rootOf(*self);
    if (!root) co_return;
    self->popOwnRoute();
    Route* below = root->current();
    // The viewer is gone from here on: only locals.
    Pages::run(ActionKey::openPhone, PageArgs{.phoneId = *chosen, .from = below ? &below->widget() : nullptr});
  };
  spawn("viewer", "switch phone", run(this, alive_, deviceId_));
}

void ViewerScreen::showPhoneDetails() {
  Route* route = ownRoute_ ? ownRoute_ : Navigator::routeOf(*this);
  Navigator* navigator = route ? route->navigator() : Navigator::of(*this);
  const std::string id = deviceId_;
  popOwnRoute();
  if (navigator) navigator->push(std::make_unique<PageRoute>(Pages::build(PageKey::deviceDetail, {.phoneId = id})));
}

}  // namespace zelvo::ui
