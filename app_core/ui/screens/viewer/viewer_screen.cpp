#include "ui/screens/viewer/viewer_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>

#include <cmath>

#include "core/api/gateway/stream_input.h"
#include "core/desktop/window_channel.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/layout_tokens.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/method_channel.h"
#include "core/viewer/screen_png.h"
#include "core/viewer/viewer_controls.h"
#include "core/viewer/viewer_screenshot.h"
#include "ui/runtime/key_surface.h"
#include "ui/runtime/lifecycle_scope.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/route.h"
#include "ui/screens/viewer/capture_chips.h"
#include "ui/screens/viewer/fingerprint_prompt_overlay.h"
#include "ui/screens/viewer/stream_picture_picker.h"
#include "ui/screens/viewer/viewer_controls.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

namespace {

const char* kScreenChannel = WindowChannel::kChannel;

// The viewer's page is dark in every theme.
constexpr theme::Color kPage{0.04, 0.045, 0.055, 1.0};
constexpr theme::Color kPanel{0.09, 0.095, 0.11, 1.0};
// The capture chips' distance from the right edge of what the panel leaves.
constexpr int kChipsFromRight = 18;
// The close control's height, and the capture chips' gap below it.
constexpr int kCloseHeight = 36;
constexpr int kUnderCloseGap = 8;

// A grabbed picture of 32-bit B, G, R, x pixels as a PNG, unless it is of one colour in its `significant` bits.
// The video is opaque; kept every few seconds while it plays, so the quick encode.
std::optional<viewer::PngBytes> keptUnlessBlank(const unsigned char* data, int width, int height, int stride,
                                                std::uint32_t significant) {
  if (viewer::isBlank(data, width, height, stride, significant)) return std::nullopt;
  viewer::PngBytes png = viewer::encodeScreenPng(data, width, height, stride);
  if (png.empty()) return std::nullopt;
  return png;
}

}  // namespace

namespace {

// What the screen shows of its phone's row and of the list.
struct ShownPhone {
  bool known = false;
  std::string name;
  std::string region;
  models::StreamPreference stream;
  std::size_t listed = 0;
  bool operator==(const ShownPhone&) const = default;
};

}  // namespace

struct ViewerScreen::AppWatches {
  std::optional<AppScope::Selected<PhonesChanged, ShownPhone>> phone;
  std::optional<AppScope::Selected<PreferencesChanged, models::Preferences>> preferences;
  std::optional<AppScope::Selected<CatalogueChanged, std::optional<models::RegionLatency>>> latency;
  std::optional<AppScope::Selected<ViewerSupportChanged, StreamQualityChoice>> quality;

  AppWatches(Gtk::Widget& screen, const std::string& deviceId, const std::function<void()>& changed) {
    phone.emplace(AppScope::select<PhonesChanged>(
        screen, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
        [deviceId](AppState& app) {
          ShownPhone shown{.listed = app.phones().devices().size()};
          if (const models::CloudPhone* row = app.phones().deviceOrNull(deviceId)) {
            shown.known = true;
            shown.name = row->name;
            shown.region = row->region.code;
            shown.stream = row->stream;
          }
          return shown;
        },
        changed));
    preferences.emplace(AppScope::select<PreferencesChanged>(
        screen, [](AppState& app) -> EventStream<PreferencesChanged>& { return app.preferences().changes(); },
        [](AppState& app) { return app.preferences().preferences(); }, changed));
    latency.emplace(AppScope::select<CatalogueChanged>(
        screen, [](AppState& app) -> EventStream<CatalogueChanged>& { return app.catalogue().changes(); },
        [deviceId](AppState& app) -> std::optional<models::RegionLatency> {
          const models::CloudPhone* row = app.phones().deviceOrNull(deviceId);
          if (!row) return std::nullopt;
          const auto& latency = app.catalogue().regionLatency();
          auto found = latency.find(row->region.code);
          if (found == latency.end()) return std::nullopt;
          return found->second;
        },
        changed, [](const CatalogueChanged& change) { return change.topic == CatalogueChanged::Topic::latency; }));
    quality.emplace(AppScope::select<ViewerSupportChanged>(
        screen, [](AppState& app) -> EventStream<ViewerSupportChanged>& { return app.viewerSupport().changes(); },
        [deviceId](AppState& app) { return app.viewerSupport().streamQualityMode(deviceId); }, changed,
        [](const ViewerSupportChanged& change) { return change.topic == ViewerSupportChanged::Topic::quality; }));
  }
};

ViewerScreen::ViewerScreen(std::string deviceId, Clock& clock, Options options)
    : deviceId_(std::move(deviceId)), clock_(clock), options_(std::move(options)) {
  set_name("viewer-screen");
  set_can_focus(true);
  set_app_paintable(true);
  add_events(Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
  // A held Escape repeats; only its first press peels a layer off, so holding it never leaves by accident.
  signal_key_release_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval == GDK_KEY_Escape) escapeHeld_ = false;
        return false;
      },
      false);
  signal_focus_out_event().connect([this](GdkEventFocus*) {
    escapeHeld_ = false;
    return false;
  }, false);

  picture_.set_margin_start(static_cast<int>(viewer::kPictureSide));
  picture_.set_margin_top(static_cast<int>(viewer::pictureTop(0)));
  picture_.set_margin_bottom(static_cast<int>(viewer::kPictureBottom));
  layers_.add(picture_);

  status_.set_no_show_all(true);
  status_.set_margin_start(static_cast<int>(viewer::kPictureSide));
  status_.set_margin_top(static_cast<int>(viewer::pictureTop(0)));
  status_.set_margin_bottom(static_cast<int>(viewer::kPictureBottom));
  layers_.add_overlay(status_);
  layers_.set_overlay_pass_through(status_, false);

  // The statistics lines and the slow-link note lie over the picture and let touches through.
  stats_.set_margin_start(static_cast<int>(viewer::kPictureSide) + 8);
  stats_.set_margin_top(static_cast<int>(viewer::pictureTop(0)) + 8);
  stats_.set_no_show_all(true);
  layers_.add_overlay(stats_);
  layers_.set_overlay_pass_through(stats_, true);
  slowNote_ = std::make_unique<SlowLinkNote>([this] {
    if (session_ && session_->telemetry()) session_->telemetry()->dismissNote();
  });
  slowNote_->set_margin_top(static_cast<int>(viewer::pictureTop(0)) + 24);
  layers_.add_overlay(*slowNote_);

  zoomLabel_.set_halign(Gtk::ALIGN_CENTER);
  zoomLabel_.set_valign(Gtk::ALIGN_START);
  zoomLabel_.set_margin_top(70);
  zoomLabel_.override_color(Gdk::RGBA("white"));
  zoomLabel_.set_no_show_all(true);
  layers_.add_overlay(zoomLabel_);
  // Below the controls added later (the tray's catcher above all), so a press anywhere still closes the tray.
  fingerprintSlot_.set_halign(Gtk::ALIGN_FILL);
  fingerprintSlot_.set_valign(Gtk::ALIGN_START);
  fingerprintSlot_.set_margin_top(static_cast<int>(viewer::kOverlayTop));
  layers_.add_overlay(fingerprintSlot_);
  layers_.set_overlay_pass_through(fingerprintSlot_, true);
  // Right-aligned under the close control, which holds the top-right corner.
  captureSlot_.set_halign(Gtk::ALIGN_END);
  captureSlot_.set_valign(Gtk::ALIGN_START);
  captureSlot_.set_margin_top(static_cast<int>(viewer::kPictureSide) + kCloseHeight + kUnderCloseGap);
  layers_.add_overlay(captureSlot_);
  layers_.set_overlay_pass_through(captureSlot_, true);
  layers_.add_overlay(keyboardField_);
  layers_.set_overlay_pass_through(keyboardField_, true);
  keyboardField_.onSubmit = [this] { _sendInput(api::StreamInput::key("enter").json()); };
  keyboardField_.onFocusChanged = [this] { rebuild(); };

  close_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = "Close", .onPressed = [this] { disconnect(); }, .height = kCloseHeight});
  // Top right: the navigation keys spread along the bottom in a narrow window and the orb rests on an edge.
  close_->set_halign(Gtk::ALIGN_END);
  close_->set_valign(Gtk::ALIGN_START);
  close_->set_margin_end(static_cast<int>(viewer::kPictureSide));
  close_->set_margin_top(static_cast<int>(viewer::kPictureSide));
  layers_.add_overlay(*close_);
  buildControls();

  // A pinch magnifies the picture unless the fingers go to the phone; a double tap puts it back.
  pinch_ = Gtk::GestureZoom::create(picture_);
  pinch_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  pinch_->signal_scale_changed().connect([this](double scale) {
    if (!multiTouchForwarding()) setZoom(scale);
  });
  doubleTap_ = Gtk::GestureMultiPress::create(picture_);
  doubleTap_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  doubleTap_->signal_pressed().connect([this](int presses, double, double) {
    if (presses == 2 && zoom_ != 1.0) setZoom(1.0);
  });

  // Presses, drags, the wheel, fingers and keys on the picture go to the phone.
  inputSink_.setDeliver([this](const nlohmann::ordered_json& message) { _sendInput(message); });
  PictureInputHooks hooks;
  hooks.dismiss = [this] { escapePressed(); };
  hooks.mousePressed = [this] {
    if (trayOpen()) controls_->closeTray();
    // A press on the phone gives its keys back to it, after a press outside took them away.
    if (!has_focus() && get_focus_child() == nullptr) grab_focus();
  };
  hooks.toggleControls = [this] { _toggleControls(); };
  hooks.screenshot = [this] { _screenshot(); };
  hooks.sidePanelFocused = [this] { return sides_ && sides_->holdsFocus(); };
  hooks.touring = [this] { return touring_; };
  hooks.toggleFullscreen = [this] { toggleFullscreen(); };
  // Text both ways, through this computer's CLIPBOARD selection, read and written without blocking.
  hooks.pasteText = [this] { _pasteText(); };
  hooks.copyFromDevice = [this] {
    if (session_ && session_->clipboard()) session_->clipboard()->copyFromDevice(false);
  };
  hooks.cutFromDevice = [this] {
    if (session_ && session_->clipboard()) session_->clipboard()->copyFromDevice(true);
  };
  hooks.pointerLeft = [this] {
    if (session_ && session_->clipboard()) session_->clipboard()->readOnLeaving();
  };
  hooks.canSetRotation = [this] {
    api::GatewayConnection* link = gatewayLink();
    return link && link->canSetRotation();
  };
  input_ = std::make_unique<PictureInput>(
      picture_,
      [this]() -> std::optional<PictureBox> {
        if (!picture_.hasPicture()) return std::nullopt;
        const viewer::Box box = picture_.pictureBox();
        if (box.width <= 0 || box.height <= 0) return std::nullopt;
        return PictureBox{box.x, box.y, box.width, box.height};
      },
      [this](const api::StreamInput& message) { inputSink_.send(message); }, std::move(hooks), clock_);
  input_->attachKeys(*this);
  // While it holds the focus, the keys it maps are the phone's, the app's chords among them.
  takeKeysFirst(*this);
  // What a screen reader (and a test from outside) finds the picture by.
  if (auto accessible = picture_.get_accessible()) accessible->set_name("Phone screen");
  picture_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        if (input_) input_->paintEcho(canvas->cobj());
        pictureDrawn();
        return false;
      },
      true);

  add(layers_);
  layers_.show_all();
  appWatches_ = std::make_unique<AppWatches>(*this, deviceId_, [this] { rebuild(); });
}

ViewerScreen::~ViewerScreen() {
  *alive_ = false;
  appWatches_.reset();
  if (proxySwitch_) proxySwitch_->dispose();
  // A long press still held sends no release once the viewer goes.
  if (input_) input_->close();
  input_.reset();
  subscriptions_.clear();
  applyKeepAwake(false);
  keyboardField_.attach(nullptr);
  // It follows the session's prompts: it goes first.
  if (fingerprintOverlay_) fingerprintSlot_.remove(*fingerprintOverlay_);
  fingerprintOverlay_.reset();
  if (captureChips_) captureSlot_.remove(*captureChips_);
  captureChips_.reset();
  // A question still open answers nothing any more: it goes with the viewer.
  for (auto& [sheet, alive] : captureSheets_) {
    if (!alive) continue;
    Glib::signal_idle().connect_once([sheet = sheet, alive = alive] {
      if (alive) sheet->cancel();
    });
  }
  if (app_ && ownRoute_ && ownRoute_->id()) {
    // Only its own entry: a newer viewer of the same phone keeps its own.
    auto found = app_->viewerSupport().viewerRoutes.find(deviceId_);
    if (found != app_->viewerSupport().viewerRoutes.end() && found->second == *ownRoute_->id())
      app_->viewerSupport().viewerRoutes.erase(found);
  }
  session_.reset();
  if (fullscreen_) spawn("viewer", "leave full screen", [](bool) -> Task<void> {
      try {
        nlohmann::json arguments = nlohmann::json::object();
        arguments["on"] = false;
        co_await methodChannels().invoke(kScreenChannel, "fullscreen", std::move(arguments));
      } catch (const std::exception&) {
      }
    }(false));
}

void ViewerScreen::on_map() {
  Gtk::EventBox::on_map();
  // Drawn ahead of its open, out of sight: the focus, the stream and the rest wait for the page to show.
  if (Navigator::drawingOutOfSight()) return;
  grab_focus();
  // Back from the proxy page: what it changed shows on the switch.
  if (proxySwitch_ && proxySwitch_->loaded()) spawn("viewer", "read the proxy", proxySwitch_->refresh());
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  // Once the push has returned, yet ahead of the page's first layout and paint: the stream's network work then
  // runs while the page is laid out and drawn, not after it.
  Glib::signal_idle().connect_once(
      [this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto held = alive.lock(); held && *held) firstFrame();
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void ViewerScreen::firstFrame() {
  AppState* app = AppScope::read(*this);
  app_ = app;
  viewer::ViewerSession::Options sessionOptions{
      .gatewayHint = options_.gatewayHint, .media = options_.media, .sessionAhead = std::move(options_.sessionAhead)};
  session_ = std::make_unique<viewer::ViewerSession>(app, deviceId_, picture_, std::move(sessionOptions), clock_);
  keyboardField_.attach(session_->keyboard());
  subscriptions_.push_back(session_->changed.listen([this] { rebuild(); }));
  subscriptions_.push_back(session_->toasts.listen([this](const viewer::ViewerToast& toast) { showToast(toast); }));
  session_->askCapture = [this](viewer::CaptureQuestion question) { return askForCapture(std::move(question)); };
  if (session_->stream()) {
    subscriptions_.push_back(session_->stream()->stillFrames.listen(
        [this](const std::vector<std::uint8_t>& png) { picture_.showStill(png); }));
  }
  if (Route* route = Navigator::routeOf(*this); route && !route->isFirst()) {
    ownRoute_ = route;
    // A back request peels one layer off before it lets the viewer go.
    route->setPopGuard([this, alive = std::weak_ptr<bool>(alive_)] {
      auto held = alive.lock();
      if (!held || !*held || !phoneKnown_) return true;
      const models::BackAction action =
          app_ ? app_->preferences().preferences().backAction : models::BackAction::controlsThenExit;
      if (viewer::backLetsGo({.touring = touring(), .keyboardFocus = keyboardFocus(), .trayOpen = trayOpen()},
                             action)) {
        return true;
      }
      _dismissOne();
      return false;
    });
    if (app && route->id()) app->viewerSupport().viewerRoutes[deviceId_] = *route->id();
    if (Navigator* navigator = route->navigator()) {
      subscriptions_.push_back(navigator->observe([this, route](const RouteEvent& event) {
        if (!session_) return;
        if (event.covered == route) session_->setPictureHidden(std::nullopt, true);
        if (event.uncovered == route) session_->setPictureHidden(std::nullopt, false);
      }));
    }
  }
  watchLifecycleAndPicture();
  placeFingerprints();
  placeCaptureChips();
  if (!has_focus() && get_focus_child() == nullptr) grab_focus();
  rebuild();
  if (app && app->viewerSupport().fullscreenPhone()) setFullscreen(true);
  session_->start();
  // Shown while the account has not seen it.
  _considerTour();
}

void ViewerScreen::placeFingerprints() {
  viewer::FingerprintPrompts* prompts = session_ ? session_->fingerprints() : nullptr;
  if (!prompts) return;
  fingerprintOverlay_ =
      std::make_unique<FingerprintPromptOverlay>(*prompts, [this] { _openSide(ViewerSide::settings); });
  fingerprintSlot_.pack_start(*fingerprintOverlay_, Gtk::PACK_SHRINK);
  fingerprintOverlay_->show();
}

void ViewerScreen::placeCaptureChips() {
  viewer::CaptureRequests* captures = session_ ? session_->captures() : nullptr;
  if (!captures) return;
  captureChips_ = std::make_unique<CaptureChips>(
      [captures] {
        return LiveDevices{.camera = captures->isOn(viewer::Capture::camera),
                           .mic = captures->isOn(viewer::Capture::mic)};
      },
      session_->changed,
      [this](viewer::Capture kind) {
        if (session_ && session_->captures()) {
          spawn("viewer", "turning a device off", session_->captures()->stopCapture(kind));
        }
      });
  captureSlot_.pack_start(*captureChips_, Gtk::PACK_SHRINK);
}

Task<bool> ViewerScreen::askForCapture(viewer::CaptureQuestion question) {
  ConfirmationOptions options;
  options.cancelLabel = question.cancelLabel;
  options.icon = question.kind == viewer::Capture::camera ? &icons::eye : &icons::musicNote;
  options.note = question.note;
  ConfirmationSheet* sheet = nullptr;
  Future<bool> answer = showConfirmationSheet(*this, question.title, question.message, question.confirmLabel,
                                              std::move(options), &sheet);
  std::erase_if(captureSheets_, [](const auto& open) { return !open.second; });
  if (sheet) captureSheets_.emplace_back(sheet, sheet->aliveWatch());
  // Nothing of the viewer is touched after the answer: it may be gone by then.
  co_return co_await std::move(answer);
}

void ViewerScreen::rebuild() {
  AppState* app = AppScope::read(*this);
  const models::CloudPhone* phone = app ? app->phones().deviceOrNull(deviceId_) : nullptr;
  phoneKnown_ = phone != nullptr;
  // Several fingers go to the phone only while its gateway takes them.
  if (input_) input_->setMultiTouch(multiTouchForwarding());
  // A phone missing from the list shows an empty page: no picture, no loader, only the way out.
  picture_.set_visible(phoneKnown_ || !app);
  picture_.setDrawnHome(!app);
  if (app) {
    const auto& preferences = app->preferences().preferences();
    picture_.setFit(preferences.fit);
    if (phoneKnown_ && session_) applyKeepAwake(preferences.keepAwake);
  } else if (session_) {
    applyKeepAwake(true);
  }
  updateWaitLayer();
  if (session_ && session_->keyboard()) keyboardField_.follow(session_->keyboard()->ime());
  updateTelemetry();
  if (auto label = viewer::zoomLabel(zoom_)) {
    zoomLabel_.set_text(*label);
    zoomLabel_.show();
  } else {
    zoomLabel_.hide();
  }
  layOut(get_allocated_width());
}

void ViewerScreen::layOut(int width) {
  if (width <= 1) return;
  const bool compact = theme::breakpointForWidth(width) == theme::Breakpoint::compact;
  const bool inWindow = options_.chrome == ViewerChrome::window;
  const bool panelShown = phoneKnown_ && viewer::panelShown(inWindow, compact);
  const bool sideOpen = sides_ && sides_->shown().has_value();
  const viewer::RightColumn column = viewer::rightColumn(viewer::ColumnInput{
      .width = static_cast<double>(width), .panelShown = panelShown, .compactControls = _controlsCompact(),
      .sideOpen = sideOpen, .inWindow = inWindow,
      .windowPictureHeight = get_allocated_height() - viewer::kWindowExtraHeight});
  picture_.set_margin_end(static_cast<int>(column.inset() + viewer::kPictureSide));
  status_.set_margin_end(static_cast<int>(column.inset() + viewer::kPictureSide));
  fingerprintSlot_.set_margin_end(static_cast<int>(column.inset()));
  captureSlot_.set_margin_end(static_cast<int>(column.inset()) + kChipsFromRight);
  // Clear of the panel, which would cover it.
  close_->set_margin_end(static_cast<int>(column.inset() + viewer::kPictureSide));
  if (sides_) {
    // Beside the picture when it leaves the picture room enough, else over it.
    sides_->set_visible(sideOpen);
    sides_->set_size_request(static_cast<int>(std::min<double>(viewer::kSidePage, width - column.panelBeside)), -1);
    sides_->set_margin_end(static_cast<int>(column.panelBeside));
  }
  if (controls_) {
    controls_->placeNavKeys(static_cast<int>(viewer::kPictureSide), static_cast<int>(column.inset() + viewer::kPictureSide));
    updateControls(column.inset() == 0);
  }
  updatePanel(column, panelShown);
  const double panel = panelShown ? std::min<double>(column.panelWidth, width) : 0;
  if (panel != panelWidth_) {
    panelWidth_ = panel;
    queue_draw();
  }
  laidOutWidth_ = width;
}

// ---- The loading view and the problem card ------------------------------------------------------------------

PreviewParams ViewerScreen::loaderParams(bool arrived) {
  PreviewParams params;
  AppState* app = app_ ? app_ : AppScope::read(*this);
  const models::CloudPhone* phone = app ? app->phones().deviceOrNull(deviceId_) : nullptr;
  if (phone) {
    params.picture = phone->lastScreen ? phone->lastScreen : phone->listPicture;
    if (!phone->region.name.empty()) params.region = phone->region.name;
  }
  params.reconnecting = session_->reconnecting();
  if (!session_->problem()) params.note = session_->loaderNote();
  params.onRetry = [this] {
    if (session_) session_->retry("retry while waiting", true);
  };
  if (session_->canPickQuality()) {
    params.onSaver = [this] {
      if (session_) session_->startInSaver();
    };
  }
  const viewer::ViewerSession::LoaderEstimate& estimate = session_->openEstimate();
  params.expected = estimate.expected;
  params.progress = estimate.floor;
  params.animate = !(estimate.shown && session_->stream() && session_->stream()->warmAge());
  params.arrived = arrived;
  params.onDone = [this, alive = std::weak_ptr<bool>(alive_)] {
    // Run after the view's own frame, never inside it.
    Glib::signal_idle().connect_once([this, alive] {
      if (auto held = alive.lock(); held && *held) loaderDone();
    });
  };
  return params;
}

void ViewerScreen::updateWaitLayer() {
  const bool shown = session_ && phoneKnown_;
  const bool pictured = shown && (session_->videoShown() || session_->stillPicture().has_value());
  const std::optional<std::string> problem = shown && !pictured ? session_->problem() : std::nullopt;
  const bool waiting = shown && !pictured && !problem &&
                       (session_->opening() || session_->loaderNote() || session_->reconnecting());

  // A card or loader that goes may be running the tap that made it go ("Try again"): freed at idle.
  if (problem && (!problemCard_ || problemCard_->message() != *problem)) {
    retireLater(status_, problemCard_);
    std::function<void()> saver;
    if (session_->canPickQuality()) saver = [this] {
        if (session_) session_->startInSaver();
      };
    problemCard_ = std::make_unique<StreamProblemCard>(
        *problem,
        [this] {
          if (session_) session_->retry("retry tapped", true);
        },
        std::move(saver));
    status_.pack_start(*problemCard_, Gtk::PACK_EXPAND_WIDGET);
  } else if (!problem && problemCard_) {
    retireLater(status_, problemCard_);
  }

  if (waiting || (problem && loader_)) loaderFinishing_ = false;
  if (waiting) {
    if (!loader_) {
      loader_ = std::make_unique<PreviewLoading>(loaderParams(false), clock_);
      status_.pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
      loader_->show();
    } else {
      loader_->set(loaderParams(false));
    }
  } else if (loader_ && pictured && !loaderFinishing_ && !loader_->finished() && session_->estimated() &&
             !reducedMotion() && !(session_->stream() && session_->stream()->warmAge())) {
    // The first picture: the sweep fills over it, touches already reach the phone.
    loaderFinishing_ = true;
    loader_->set(loaderParams(true));
    loaderTimer_ = clock_.startTimer(std::chrono::milliseconds(300), [this] { loaderDone(); });
  } else if (loader_ && !loaderFinishing_) {
    retireLater(status_, loader_);
  }
  layers_.set_overlay_pass_through(status_, loaderFinishing_ || (!problemCard_ && !loader_));
  status_.set_visible(loader_ || problemCard_);
  if (problemCard_) problemCard_->show();
}

void ViewerScreen::loaderDone() {
  loaderTimer_.cancel();
  if (!loaderFinishing_) return;
  loaderFinishing_ = false;
  if (loader_) {
    status_.remove(*loader_);
    loader_.reset();
  }
  updateWaitLayer();
}

void ViewerScreen::on_size_allocate(Gtk::Allocation& allocation) {
  if (allocation.get_width() != laidOutWidth_) layOut(allocation.get_width());
  Gtk::EventBox::on_size_allocate(allocation);
}

bool ViewerScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), kPage);
  canvas->paint();
  if (panelWidth_ > 0) {
    // The control panel's place; its controls come with the panel itself.
    setSourceColor(canvas->cobj(), kPanel);
    canvas->rectangle(get_allocated_width() - panelWidth_, 0, panelWidth_, get_allocated_height());
    canvas->fill();
  }
  return Gtk::EventBox::on_draw(canvas);
}

bool ViewerScreen::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    escapePressed();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

bool ViewerScreen::on_focus(Gtk::DirectionType direction) {
  // The page itself holds the keys (they go to the phone); Tab moves on into its controls from there.
  if (!has_focus() && !(get_focus_child() != nullptr)) {
    grab_focus();
    return true;
  }
  return Gtk::EventBox::on_focus(direction);
}

void ViewerScreen::setZoom(double scale) {
  zoom_ = viewer::clampZoom(scale);
  picture_.setZoom(zoom_);
  rebuild();
}

api::GatewayConnection* ViewerScreen::gatewayLink() const {
  return session_ && session_->stream() ? session_->stream()->link() : nullptr;
}

bool ViewerScreen::multiTouchForwarding() {
  api::GatewayConnection* link = gatewayLink();
  return link && link->multiTouch();
}

void ViewerScreen::applyKeepAwake(bool on) {
  if (on == keepAwakeOn_) return;
  keepAwakeOn_ = on;
  if (on) {
    keepAwake_ = viewer::KeepAwake::shared().hold();
  } else {
    keepAwake_.release();
  }
}

void ViewerScreen::setFullscreen(bool on) {
  auto call = [](ViewerScreen* self, std::weak_ptr<bool> alive, bool on) -> Task<void> {
    try {
      nlohmann::json arguments = nlohmann::json::object();
      arguments["on"] = on;
      co_await methodChannels().invoke(kScreenChannel, "fullscreen", std::move(arguments));
    } catch (const std::exception&) {
      co_return;  // the state stays as it was
    }
    WindowChannel::fullscreen.set(on);
    if (auto held = alive.lock(); held && *held) self->fullscreen_ = on;
  };
  spawn("viewer", "full screen", call(this, alive_, on));
}

void ViewerScreen::_pasteText() {
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->request_text(
      [this, alive = std::weak_ptr<bool>(alive_)](const Glib::ustring& text) {
        if (auto held = alive.lock(); held && *held && session_) session_->pasteText(text);
      });
}

void ViewerScreen::toggleFullscreen() {
  // Leaving the automatic full screen by hand keeps it off for later turns.
  if (autoFullscreen_ && fullscreen_) autoFullscreenLeft_ = true;
  autoFullscreen_ = false;
  setFullscreen(!fullscreen_);
}

void ViewerScreen::disconnect() {
  if (options_.onClose) {
    viewer::PictureWatch* watch = session_ ? session_->pictureWatch() : nullptr;
    if (!watch || options_.chrome != ViewerChrome::window) {
      options_.onClose();
      return;
    }
    if (closing_) return;
    closing_ = true;
    // A viewer window keeps the phone's last screen before it closes, waiting for it at most 1.5 s.
    auto keepThenClose = [](viewer::PictureWatch* watch, std::function<void()> close, std::weak_ptr<bool> alive,
                            Clock* clock) -> Task<void> {
      try {
        co_await withTimeout(std::chrono::milliseconds(1500), watch->keepLastScreen(true), *clock);
      } catch (const Cancelled& cancelled) {
        if (!cancelled.timedOut()) throw;
      } catch (const std::exception&) {
        // closing goes on without it
      }
      if (auto held = alive.lock(); held && *held) close();
    };
    spawn("viewer", "last screen before closing", keepThenClose(watch, options_.onClose, alive_, &clock_));
    return;
  }
  popOwnRoute();
}

void ViewerScreen::watchLifecycleAndPicture() {
  if (!session_ || !session_->pictureWatch()) return;
  viewer::PictureWatch& watch = *session_->pictureWatch();
  session_->writeHostClipboard = [](const std::string& text, std::function<void(std::optional<std::string>)> done) {
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(text);
    done(std::nullopt);
  };
  watch.grabVideo = [this, alive = std::weak_ptr<bool>(alive_)]() -> Task<std::optional<viewer::PngBytes>> {
    return [](ViewerScreen* self, std::weak_ptr<bool> alive) -> Task<std::optional<viewer::PngBytes>> {
      auto held = alive.lock();
      if (!held || !*held) co_return std::nullopt;
      co_return self->grabVideo();
    }(this, alive);
  };
  subscriptions_.push_back(watch.turnSettled.listen([this](double ratio) { turnSettled(ratio); }));
  if (AppLifecycleSource* lifecycle = LifecycleScope::read(*this)) {
    subscriptions_.push_back(
        lifecycle->changes().listen([this](AppLifecycle state) { session_->lifecycleChanged(state); }));
  }
}

void ViewerScreen::pictureDrawn() {
  // The renderer's size, as the drawn frames report it (the stream reports no rotation).
  if (!session_ || !session_->pictureWatch() || !picture_.hasVideo()) return;
  // Told at every drawn picture: the watch keeps only a change of shape, and learns it afresh after a new attempt.
  if (const auto size = picture_.videoSize()) session_->pictureWatch()->rendererSize(size->first, size->second, 0);
}

void ViewerScreen::turnSettled(double ratio) {
  const bool preferenceOn = !app_ || app_->preferences().preferences().autoFullscreen();
  const int quarterTurns = input_ ? input_->rotation().quarterTurns() : 0;
  switch (viewer::turnAction(ratio, autoFullscreen_, autoFullscreenLeft_, preferenceOn, quarterTurns)) {
    case viewer::TurnAction::enterAutoFullscreen:
      autoFullscreen_ = true;
      if (!fullscreen_) setFullscreen(true);
      return;
    case viewer::TurnAction::leaveAutoFullscreen:
      autoFullscreen_ = false;
      if (fullscreen_) setFullscreen(false);
      return;
    case viewer::TurnAction::none:
      if (ratio < 1) autoFullscreenLeft_ = false;
      return;
  }
}

std::optional<viewer::PngBytes> ViewerScreen::grabVideo() {
  const viewer::Box box = picture_.pictureBox();
  if (!picture_.get_mapped() || box.width < 1 || box.height < 1) return std::nullopt;
  const double scale = viewer::grabScale(picture_.videoSize(), std::max(box.width, box.height), get_scale_factor());
  // The video shown whole and grabbed at its own size is its newest frame: kept from the frame's pixels, since
  // drawing it again took longer than the encode. Their padding byte means nothing.
  const api::VideoFrame* frame = picture_.videoFrame();
  const bool uncut = box.x >= 0 && box.y >= 0 && box.x + box.width <= picture_.get_allocated_width() &&
                     box.y + box.height <= picture_.get_allocated_height();
  const int width = std::max(1, static_cast<int>(box.width * scale));
  const int height = std::max(1, static_cast<int>(box.height * scale));
  try {
    if (frame != nullptr && uncut && std::abs(box.width * scale - frame->width()) < 1 &&
        std::abs(box.height * scale - frame->height()) < 1) {
      return keptUnlessBlank(frame->pixels(), frame->width(), frame->height(), frame->stride(), 0x00ffffffu);
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    {
      auto canvas = Cairo::Context::create(surface);
      canvas->scale(scale, scale);
      canvas->translate(-box.x, -box.y);
      gtk_widget_draw(GTK_WIDGET(picture_.gobj()), canvas->cobj());
    }
    surface->flush();
    return keptUnlessBlank(surface->get_data(), width, height, surface->get_stride(), 0xffffffffu);
  } catch (const std::exception& error) {
    debugLog("viewer[last screen]", std::string("could not draw the video (") + error.what() + ")");
    return std::nullopt;
  }
}

void ViewerScreen::popOwnRoute() {
  Route* route = ownRoute_ ? ownRoute_ : Navigator::routeOf(*this);
  Navigator* navigator = route ? route->navigator() : Navigator::of(*this);
  if (!navigator) return;
  if (route) {
    if (!route->isActive()) return;
    if (!route->isCurrent()) navigator->popUntil([route](const Route& current) { return &current == route; });
    if (route->isCurrent() && !route->isFirst()) navigator->pop();
    return;
  }
  navigator->maybePop();
}

void ViewerScreen::showToast(const viewer::ViewerToast& toast) {
  ToastOptions options;
  if (toast.kind == viewer::ViewerToast::Kind::notice) {
    options.duration = std::chrono::seconds(4);
  } else if (toast.kind == viewer::ViewerToast::Kind::copied) {
    options.icon = &icons::document;
    options.duration = std::chrono::seconds(4);
  } else if (toast.kind == viewer::ViewerToast::Kind::plainOnly) {
    options.icon = &icons::lock;
    options.accent = theme::AppColors::warning();
    options.duration = std::chrono::seconds(4);
  } else if (toast.kind == viewer::ViewerToast::Kind::eased) {
    options.icon = &icons::signal;
    options.accent = theme::Color::fromArgb(0xFFE2914A);
  } else if (toast.kind == viewer::ViewerToast::Kind::qualityRefused ||
             toast.kind == viewer::ViewerToast::Kind::captureFailed) {
    options.icon = &icons::warningMark;
    options.accent = theme::Color::fromArgb(0xFFE2914A);
  } else if (toast.kind == viewer::ViewerToast::Kind::maintenance) {
    options.accent = theme::AppColors::maintenance();
    options.icon = &icons::clock;
    options.duration = std::chrono::seconds(10);
  } else {
    options.accent = theme::Color::fromArgb(0xFFE2914A);
    options.icon = &icons::soundOff;
    options.duration = std::chrono::seconds(6);
    options.actionLabel = "Turn on";
    options.onAction = [alive = std::weak_ptr<bool>(alive_), this] {
      if (auto held = alive.lock(); held && *held && session_) session_->toggleAudio();
    };
  }
  Toast::show(*this, toast.text, options);
}

}  // namespace zelvo::ui
