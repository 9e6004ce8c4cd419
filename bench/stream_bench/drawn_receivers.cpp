#include "drawn_receivers.h"

#include <gst/video/video.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "app_prelude.h"
#include "baseline_session.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/stream/phone_stream.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/stream_sizes.h"
#include "core/viewer/viewer_session.h"
#include "main_loop_run.h"
#include "open_steps.h"
#include "support/ui/accessible_find.h"
#include "support/ui/gtk_test.h"
#include "support/ui/pointer_release.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/app/root_layout.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_detail/device_detail_screen.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/device_stage/open_phone.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/viewer/viewer_screen.h"

namespace zelvo::bench {
namespace {

using namespace std::chrono_literals;

// The app's default window size; the baseline's window is the same.
constexpr int kWindowWidth = 1360;
constexpr int kWindowHeight = 900;
// A user opens a phone once the page has come to rest, not while its first loads still land.
constexpr auto kRestBeforeOpen = 500ms;
// A click's press lasts this long before its release.
constexpr auto kClickFor = 100ms;
// How long the phone's page is read before its "Open phone".
constexpr auto kPageFor = 2s;

void rest() {
  runLoopUntil([] { return false; }, kRestBeforeOpen);
}

// Meters the viewer's picture in the draw that paints it, each new picture once: the stamp is read as the picture
// goes on screen, not when the session hands it over.
class ViewerDrawMeter {
 public:
  ViewerDrawMeter(ui::ViewerScreen& viewer, FrameMeter& meter) : viewer_(viewer), meter_(meter) {
    if (viewer.picture().framesDrawn() > 0) throw std::runtime_error("a picture was drawn before the meter stood");
    // Before the picture's own handler, which ends the draw.
    drawing_ = viewer.pictureArea().signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          const ui::ViewerPicture& picture = viewer_.picture();
          const api::VideoFrame* frame = picture.videoFrame();
          if (frame != nullptr && picture.framesReceived() != metered_) {
            metered_ = picture.framesReceived();
            meter_.onPicture(frame->pixels(), frame->stride(), frame->width(), frame->height());
          }
          return false;
        },
        false);
  }
  ViewerDrawMeter(const ViewerDrawMeter&) = delete;
  ViewerDrawMeter& operator=(const ViewerDrawMeter&) = delete;

  const ui::ViewerScreen& viewer() const { return viewer_; }

 private:
  ui::ViewerScreen& viewer_;
  FrameMeter& meter_;
  int metered_ = 0;
  ScopedConnection drawing_;
};

// Counts GTK's own paints of a receiver's window, for as long as the connection lives. A picture the app paints
// straight into the window is not one.
ScopedConnection countWindowPaints(Gtk::Window& window, FrameMeter& meter) {
  return window.signal_draw().connect(
      [&meter](const Cairo::RefPtr<Cairo::Context>&) {
        meter.onWindowPaint();
        return false;
      },
      false);
}

// The app signed in, in a window laid out as its root: the app state over the double, the root layout over it.
class SignedInApp {
 public:
  SignedInApp() {
    runToEnd(state_.api().loadIdentity(), 10s);
    const auto twoFactor =
        runToEnd(state_.signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)), 10s);
    if (twoFactor || !state_.signedIn()) throw std::runtime_error("the sign-in did not end signed in");
    if (!runLoopUntil([&] { return state_.phones().devicesLoaded() && state_.account().accountLoaded(); }, 10s)) {
      throw std::runtime_error("the first loads did not come");
    }
    // The getting-started tour stands over the first phone after a sign-in; a returning user has seen it.
    runToEnd(state_.viewerSupport().markViewerTourSeen(), 10s);
    prepareMediaLikeTheApp(state_.api().streaming());
    window_.set_default_size(kWindowWidth, kWindowHeight);
    window_.add(*root_);
    root_->show_all();
  }
  ~SignedInApp() {
    window_.hide();
    if (root_->get_parent()) window_.remove();
  }
  SignedInApp(const SignedInApp&) = delete;
  SignedInApp& operator=(const SignedInApp&) = delete;

  AppState& state() { return state_; }
  ui::Navigator& navigator() { return root_->navigator(); }
  Gtk::Window& window() { return window_; }
  // Puts `page` first on the root navigator and shows the window once it has drawn.
  void showFirst(std::unique_ptr<Gtk::Widget> page) {
    navigator().push(std::make_unique<ui::PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window_);
  }

 private:
  api::CloudPhoneApi api_;
  AppState state_{api_, api_.clock()};
  Gtk::Window window_;
  std::unique_ptr<ui::RootLayout> root_ = std::make_unique<ui::RootLayout>(state_);
};

// The app at the shell, its phones tab shown with the phone in the list.
ui::AppShell& showShell(SignedInApp& app, const ReceiverPlan& plan) {
  ui::Pages::clear();
  ui::definePages();
  app.showFirst(ui::Pages::build(ui::PageKey::shell, {.tab = "phones"}));
  ui::AppShell* shell = ui::AppShell::current();
  if (shell == nullptr) throw std::runtime_error("no shell");
  if (!runLoopUntil(
          [&] { return shell->canSwapSidebar() && shell->get_mapped() && shell->paneNavigator() != nullptr; }, 10s)) {
    throw std::runtime_error("the shell did not come up");
  }
  if (!runLoopUntil([&] { return app.state().phones().deviceOrNull(plan.phoneId) != nullptr; }, 10s)) {
    throw std::runtime_error("the phone is not in the list");
  }
  return *shell;
}

// Meters the phone opening on the stage page: the stage builds its viewer as its page goes in, and the meter
// stands on it before the first picture can come. With the open's steps.
RoundResult meterOnStage(ui::AppShell& shell, FrameMeter& meter, const ReceiverPlan& plan) {
  std::unique_ptr<ViewerDrawMeter> drawMeter;
  ui::DeviceStage* stage = nullptr;
  const bool finished = runLoopUntil(
      [&] {
        if (!drawMeter) {
          ui::Navigator* pane = shell.paneNavigator();
          if (pane == nullptr || pane->current() == nullptr) return false;
          stage = test::findWidget<ui::DeviceStage>(pane->current()->widget());
          if (stage == nullptr || stage->viewer() == nullptr) return false;
          drawMeter = std::make_unique<ViewerDrawMeter>(*stage->viewer(), meter);
        } else if (stage->viewer() != &drawMeter->viewer()) {
          throw std::runtime_error("the stage changed its viewer");
        }
        return meter.isDone();
      },
      plan.meter.runLimit());
  if (!finished) throw std::runtime_error(meter.hasFirstPicture() ? "the pictures stopped" : "no picture came");
  RoundResult result = meter.result();
  viewer::ViewerSession* session = stage->viewer()->session();
  if (PhoneStream* stream = session ? session->stream() : nullptr) addOpenSteps(result, meter, *stream);
  return result;
}

RoundResult meterUntilDone(FrameMeter& meter, const ReceiverPlan& plan) {
  if (!runLoopUntil([&] { return meter.isDone(); }, plan.meter.runLimit())) {
    throw std::runtime_error(meter.hasFirstPicture() ? "the pictures stopped" : "no picture came");
  }
  return meter.result();
}

// The baseline's picture: the newest sample kept, its BGRx mapped and painted as Cairo RGB24, contained in the area
// with the fast filter, as the viewer paints.
class PlainPicture : public Gtk::DrawingArea {
 public:
  explicit PlainPicture(FrameMeter& meter) : meter_(meter) {}

  void show(GstSample* sample) {
    sample_.reset(gst_sample_ref(sample), gst_sample_unref);
    ++received_;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    if (!sample_) return true;
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample_.get())) ||
        !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample_.get()), GST_MAP_READ)) {
      return true;
    }
    auto* pixels = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    if (received_ != metered_) {
      metered_ = received_;
      meter_.onPicture(pixels, stride, width, height);
    }
    const double areaWidth = get_allocated_width();
    const double areaHeight = get_allocated_height();
    const double scale = std::min(areaWidth / width, areaHeight / height);
    auto surface = Cairo::ImageSurface::create(pixels, Cairo::FORMAT_RGB24, width, height, stride);
    canvas->save();
    canvas->translate((areaWidth - width * scale) / 2, (areaHeight - height * scale) / 2);
    canvas->scale(scale, scale);
    canvas->set_source(surface, 0, 0);
    if (auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(canvas->get_source())) {
      pattern->set_filter(Cairo::FILTER_FAST);
    }
    canvas->paint();
    canvas->restore();
    surface->finish();
    gst_video_frame_unmap(&frame);
    return true;
  }

 private:
  FrameMeter& meter_;
  std::shared_ptr<GstSample> sample_;
  int received_ = 0;
  int metered_ = 0;
};

}  // namespace

bool startToolkit(int& argc, char**& argv) {
  Gtk::Main::init_gtkmm_internals();
  return gtk_init_check(&argc, &argv);
}

RoundResult runViewer(const ReceiverPlan& plan) {
  SignedInApp app;
  app.showFirst(std::make_unique<Gtk::Label>("home"));
  rest();

  FrameMeter meter(plan.meter);
  meter.markOpen();
  auto screen = std::make_unique<ui::ViewerScreen>(
      plan.phoneId, app.state().clock(),
      ui::ViewerScreen::Options{.media = {.keepIceOnLoopback = true, .audioSink = "fakesink"}});
  ViewerDrawMeter drawMeter(*screen, meter);
  const ScopedConnection paints = countWindowPaints(app.window(), meter);
  app.navigator().push(std::make_unique<ui::PageRoute>(std::move(screen)));
  return meterUntilDone(meter, plan);
}

RoundResult runStage(const ReceiverPlan& plan) {
  SignedInApp app;
  ui::AppShell& shell = showShell(app, plan);
  rest();

  FrameMeter meter(plan.meter);
  meter.markOpen();
  const ScopedConnection paints = countWindowPaints(app.window(), meter);
  Future<void> opened = ui::openPhone(shell.tabPage(0), plan.phoneId);
  return meterOnStage(shell, meter, plan);
}

// Lets go of the pressed button with the clock started and measures the open it ends in on the stage.
RoundResult releaseOntoStage(SignedInApp& app, ui::AppShell& shell, const ReceiverPlan& plan) {
  FrameMeter meter(plan.meter);
  const ScopedConnection paints = countWindowPaints(app.window(), meter);
  meter.markOpen();
  test::buttonUpNow(1);
  return meterOnStage(shell, meter, plan);
}

// The phone streams at the size its first open set, as a returning user's does: a phone without one has no
// session asked ahead.
void setReturningSize(SignedInApp& app, const ReceiverPlan& plan) {
  runToEnd(viewer::applyDefaultResolution(app.state(), plan.phoneId), 10s);
}

RoundResult runPress(const ReceiverPlan& plan) {
  SignedInApp app;
  setReturningSize(app, plan);
  ui::AppShell& shell = showShell(app, plan);
  auto* list = test::findWidget<ui::DevicesScreen>(shell.tabPage(0));
  if (list == nullptr) throw std::runtime_error("the phones tab shows no phone list");
  std::optional<Gdk::Rectangle> tile;
  if (!runLoopUntil([&] { return (tile = list->canvas().rectOf(plan.phoneId)).has_value(); }, 10s)) {
    throw std::runtime_error("the phone has no tile");
  }
  int x = 0, y = 0;
  list->canvas().area().translate_coordinates(app.window(), tile->get_x() + tile->get_width() / 2,
                                              tile->get_y() + tile->get_height() / 3, x, y);
  // The hand comes to rest on the tile before it clicks: what the pointer's arrival starts (the tile's ring, the
  // warmed connection) is done and drawn before the button goes down, so the press meets a settled toolkit.
  test::movePointerTo(app.window(), x, y);
  rest();
  test::settle(app.window());

  // A click: the press warms the phone, the release 100 ms after the list heard the press opens it.
  test::buttonDownNow(1);
  const auto warmed = [&] {
    const std::shared_ptr<WarmPhone>& warm = app.state().warmups().current();
    return warm && warm->deviceId == plan.phoneId;
  };
  if (!runLoopUntil(warmed, 10s)) throw std::runtime_error("the press warmed nothing");
  runLoopUntil([] { return false; }, kClickFor);
  // A press held past the hold time (the loop stalled that long) turns into the phone's menu, which ends the warm-up.
  if (!warmed()) throw std::runtime_error("the press ended before its release");
  return releaseOntoStage(app, shell, plan);
}

RoundResult runPage(const ReceiverPlan& plan) {
  SignedInApp app;
  setReturningSize(app, plan);
  ui::AppShell& shell = showShell(app, plan);
  rest();
  // Its page goes into the pane as the phone list's page action pushes it.
  ui::Navigator* pane = shell.paneNavigator();
  pane->push(std::make_unique<ui::PageRoute>(
      ui::Pages::build(ui::PageKey::deviceDetail, {.phoneId = plan.phoneId, .from = &shell.tabPage(0)})));
  ui::DeviceDetailScreen* page = nullptr;
  Gtk::Widget* open = nullptr;
  const bool shown = runLoopUntil(
      [&] {
        if (pane->current() == nullptr) return false;
        page = test::findWidget<ui::DeviceDetailScreen>(pane->current()->widget());
        open = page ? test::findAccessible(*page, "Open phone") : nullptr;
        return open != nullptr && open->get_mapped();
      },
      10s);
  if (!shown) throw std::runtime_error("the phone's page shows no \"Open phone\"");
  // The user reads the page meanwhile.
  runLoopUntil([] { return false; }, kPageFor);
  const std::shared_ptr<WarmPhone>& warm = app.state().warmups().current();
  if (!warm || warm->deviceId != plan.phoneId || !warm->ready) {
    throw std::runtime_error("the page had no background session ready");
  }
  // The page rebuilds as the phone's record changes: the button is looked up again.
  open = test::findAccessible(*test::findWidget<ui::DeviceDetailScreen>(pane->current()->widget()), "Open phone");
  if (open == nullptr) throw std::runtime_error("the phone's page lost its \"Open phone\"");
  int x = 0, y = 0;
  open->translate_coordinates(app.window(), open->get_allocated_width() / 2, open->get_allocated_height() / 2, x, y);
  test::movePointerTo(app.window(), x, y);
  test::settle(app.window());
  test::buttonDownNow(1);
  runLoopUntil([] { return false; }, kClickFor);
  return releaseOntoStage(app, shell, plan);
}

RoundResult runBaselineDrawn(const ReceiverPlan& plan) {
  FrameMeter meter(plan.meter);
  Gtk::Window window;
  window.set_default_size(kWindowWidth, kWindowHeight);
  PlainPicture picture(meter);
  window.add(picture);
  const ScopedConnection paints = countWindowPaints(window, meter);
  test::showAndWaitForDraw(window);
  rest();
  return runBaselineSession(plan, meter, [&picture](GstSample* sample) { picture.show(sample); });
}

}  // namespace zelvo::bench
