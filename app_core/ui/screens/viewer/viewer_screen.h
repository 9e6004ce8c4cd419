#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/input/input_sink.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/keep_awake.h"
#include "core/viewer/stream_sizes.h"
#include "core/viewer/viewer_layout.h"
#include "core/viewer/viewer_proxy_switch.h"
#include "core/viewer/viewer_session.h"
#include "ui/input/picture_input.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/viewer/device_keyboard_field.h"
#include "ui/screens/viewer/preview_loading.h"
#include "ui/screens/viewer/viewer_panel.h"
#include "ui/screens/viewer/viewer_picture.h"
#include "ui/screens/viewer/viewer_sides.h"
#include "ui/screens/viewer/viewer_stats.h"
#include "ui/screens/viewer/viewer_tour.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class SecondaryButton;
class CaptureChips;
class ConfirmationSheet;
class FingerprintPromptOverlay;
class Route;
class ViewerControls;
class StreamPicturePicker;
}  // namespace zelvo::ui

namespace zelvo::viewer {
class ViewerScreenshot;
}  // namespace zelvo::viewer

namespace zelvo::ui {

// Where the viewer runs: a page of the main window, or the only content of a viewer window.
enum class ViewerChrome { inApp, window };

struct ViewerScreenOptions {
  ViewerChrome chrome = ViewerChrome::inApp;
  // Run by the close control in a viewer window; without it the viewer pops its own route.
  std::function<void()> onClose;
  std::optional<std::string> gatewayHint;
  // Media options of the stream (tests keep ICE on loopback and the sound silent).
  api::WebRtcOptions media;
  // The stream session asked at the click that opened the phone, if any.
  std::shared_ptr<viewer::SessionAhead> sessionAhead;
};

// One phone shown live: the dark page, the picture fitted into its area, the right column, the loader's note or
// the problem with "Try again", and a close control. The flows live in a GTK-free ViewerSession; this widget draws
// from it. Escape and the close control leave the viewer in every state, also for a phone missing from the list.
class ViewerScreen : public Gtk::EventBox {
 public:
  using Options = ViewerScreenOptions;

  // Times itself, its input and its session on `clock` (its app state's).
  ViewerScreen(std::string deviceId, Clock& clock, Options options = {});
  ~ViewerScreen() override;

  // ---- For the input controller: stable ----------------------------------------------------------------------------
  // The drawing area the phone's picture is painted in; pointer, touch and key events are taken from it.
  Gtk::DrawingArea& pictureArea() { return picture_; }
  // The picture's box in `pictureArea()` coordinates (fitted, zoomed); empty before anything is laid out.
  viewer::Box pictureBox() const { return picture_.pictureBox(); }
  // The phone's picture size in its own pixels; none before the first picture.
  std::optional<std::pair<int, int>> videoSize() const { return picture_.videoSize(); }
  // Sends one input message (a StreamInput value) through the phone's stream; false when there is no stream.
  bool _sendInput(const nlohmann::ordered_json& message) { return session_ && session_->sendInput(message); }

  viewer::ViewerSession* session() { return session_.get(); }
  // The stream session asked at the click that opens a viewer made ahead of it; taken when the viewer starts.
  void setSessionAhead(std::shared_ptr<viewer::SessionAhead> ahead) {
    if (!session_) options_.sessionAhead = std::move(ahead);
  }
  DeviceKeyboardField& keyboardField() { return keyboardField_; }
  const ViewerPicture& picture() const { return picture_; }
  double zoom() const { return zoom_; }
  void setZoom(double scale);
  bool fullscreen() const { return fullscreen_; }
  void toggleFullscreen();
  // Sends this computer's clipboard text to the phone.
  void _pasteText();
  // Leaves the viewer: the viewer window's close callback, else its own route.
  void disconnect();

  // ---- Controls, side pages and actions (viewer_screen_actions.cpp) -------------------------------------------
  ViewerControls* controls() { return controls_.get(); }
  ViewerSides* sides() { return sides_.get(); }
  bool trayOpen() const;
  // Escape: one layer off (with "Press Esc again to leave"), else leaves.
  void leaveOrDismiss();
  // One layer off; false when there was nothing to take off (the tray is open).
  bool _dismissOne();
  void _openSide(ViewerSide side, std::optional<std::string> browsePath = std::nullopt);
  void _closeSide();
  void _toggleSide(ViewerSide side);
  void _openFiles(std::optional<std::string> browsePath = std::nullopt) { _openSide(ViewerSide::files, browsePath); }
  void _screenshot();
  bool screenshotBusy() const;
  void _reportProblem();
  void _switchPhone();
  void _togglePanel();
  void _expandControls();
  void _toggleControls();
  bool panelExpanded() const { return panelExpanded_; }

  // ---- Telemetry: the statistics lines, the latency pill, the slow-link note and the tray's picker -----------
  const StatsOverlay& statsOverlay() const { return stats_; }
  PreviewLoading* loader() { return loader_.get(); }
  StreamProblemCard* problemCard() { return problemCard_.get(); }
  bool loaderFinishing() const { return loaderFinishing_; }
  const PingLine* pingLine() const { return ping_.get(); }
  SlowLinkNote* slowLinkNote() { return slowNote_.get(); }
  StreamPicturePicker* trayPicker() { return picker_.get(); }
  // The panel or rail at the right edge; hidden where the size class leaves no panel.
  ViewerPanel* panel() { return panel_.get(); }
  void _runPanelAction(viewer::PanelAction action);
  // The proxy switch of a phone of the user's own; none for a shared phone or before the panel showed it.
  viewer::ViewerProxySwitch* proxySwitch() { return proxySwitch_.get(); }
  void _toggleProxy();
  // The phone's fingerprint prompts over the top of the picture; none before the first frame or without an account.
  FingerprintPromptOverlay* fingerprintOverlay() { return fingerprintOverlay_.get(); }
  // The chips of the devices sent to the phone; none before the first frame or without an account.
  CaptureChips* captureChips() { return captureChips_.get(); }
  // The getting-started tour while it shows.
  ViewerTour* tour() { return tour_.get(); }
  void _finishTour();
  void _pickQuality(StreamQualityChoice choice);
  void _setStreamSize(std::optional<viewer::StreamSize> size);
  bool _controlsCompact() const;
  double _compactControlsWidth() const;

 protected:
  void on_map() override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void firstFrame();
  void rebuild();
  void layOut(int width);
  void applyKeepAwake(bool on);
  void setFullscreen(bool on);
  void popOwnRoute();
  void showToast(const viewer::ViewerToast& toast);
  // The current attempt's gateway link, or null.
  api::GatewayConnection* gatewayLink() const;
  bool multiTouchForwarding();
  // Recovery and the last screen: the window's lifecycle, the picture's shape, grabs of the video as shown.
  void watchLifecycleAndPicture();
  void pictureDrawn();
  void turnSettled(double ratio);
  std::optional<viewer::PngBytes> grabVideo();
  void buildControls();
  void placeFingerprints();
  void placeCaptureChips();
  // The question for the phone's first request for a device in this viewing: true only when allowed.
  Task<bool> askForCapture(viewer::CaptureQuestion question);
  void escapePressed() {
    if (escapeHeld_) return;
    escapeHeld_ = true;
    leaveOrDismiss();
  }
  void updateControls(bool rightInsetZero);
  void updateTelemetry();
  void updatePanel(const viewer::RightColumn& column, bool shown);
  // The proxy switch's facts; none until the switch is read.
  std::optional<viewer::ProxySwitchLook> proxyFor(AppState& app, const models::CloudPhone& phone);
  void updateWaitLayer();
  PreviewParams loaderParams(bool arrived);
  void loaderDone();
  void showPhoneDetails();
  void resizeWindowBy(int width);
  // Facts of areas built elsewhere, none until they land.
  bool touring() const { return touring_; }
  void _considerTour();
  bool keyboardFocus() const { return keyboardField_.has_focus(); }
  // Back or Escape while the device keyboard field holds the focus.
  void putKeyboardAway();
  bool autoFullscreen() const { return autoFullscreen_; }

  std::string deviceId_;
  Clock& clock_;
  Options options_;
  std::unique_ptr<viewer::ViewerSession> session_;
  Gtk::Overlay layers_;
  ViewerPicture picture_;
  // Where the loading view or the problem card stands, over the picture's area.
  Gtk::Box status_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<PreviewLoading> loader_;
  std::unique_ptr<StreamProblemCard> problemCard_;
  bool loaderFinishing_ = false;
  Timer loaderTimer_;
  Gtk::Label zoomLabel_;
  // Where the fingerprint prompts stand once the session has them; presses pass through where they draw nothing.
  Gtk::Box fingerprintSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<FingerprintPromptOverlay> fingerprintOverlay_;
  Gtk::Box captureSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<CaptureChips> captureChips_;
  // The capture questions open now: they live on the navigator and go with the viewer that asked.
  std::vector<std::pair<ConfirmationSheet*, AliveWatch>> captureSheets_;
  DeviceKeyboardField keyboardField_;
  std::unique_ptr<SecondaryButton> close_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  Glib::RefPtr<Gtk::GestureMultiPress> doubleTap_;
  // What the screen shows of the app state's stores, each woken only when its value changes.
  struct AppWatches;
  std::unique_ptr<AppWatches> appWatches_;
  std::vector<ScopedConnection> subscriptions_;
  viewer::KeepAwake::Hold keepAwake_;
  bool keepAwakeOn_ = false;
  bool firstFrameDone_ = false;
  bool phoneKnown_ = false;
  bool fullscreen_ = false;
  double zoom_ = 1.0;
  double panelWidth_ = 0;
  int laidOutWidth_ = -1;
  bool autoFullscreen_ = false;
  bool autoFullscreenLeft_ = false;
  bool closing_ = false;
  Route* ownRoute_ = nullptr;
  // The side area outlives the controls that lay it among their layers.
  std::unique_ptr<ViewerSides> sides_;
  std::unique_ptr<ViewerControls> controls_;
  std::unique_ptr<viewer::ViewerScreenshot> screenshot_;
  StatsOverlay stats_;
  std::unique_ptr<PingLine> ping_;
  std::unique_ptr<StreamPicturePicker> picker_;
  std::unique_ptr<SlowLinkNote> slowNote_;
  std::unique_ptr<ViewerPanel> panel_;
  std::unique_ptr<ViewerTour> tour_;
  bool touring_ = false;
  bool tourConsidered_ = false;
  std::unique_ptr<viewer::ViewerProxySwitch> proxySwitch_;
  ScopedConnection proxyWatch_;
  bool panelExpanded_ = false;
  bool escapeHeld_ = false;
  AppState* app_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last, so they go first: touches and keys on the picture, and where they leave for the phone.
  input::ViewerInputSink inputSink_;
  std::unique_ptr<PictureInput> input_;
};

}  // namespace zelvo::ui
