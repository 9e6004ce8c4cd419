#include "my_application.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "core/api/webrtc/webrtc_session.h"
#include "core/app_info.h"
#include "core/theme/app_colors.h"
#include "core/desktop/launch_args.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/startup_steps.h"
#include "ui/app/app_main.h"
#include "ui/desktop/title_bar.h"
#include "ui/desktop/window_ground.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::runner {
namespace {

constexpr int kDefaultWidth = 1360;
constexpr int kDefaultHeight = 900;
constexpr int kMinWidth = 420;
constexpr int kMinHeight = 640;
// Seconds after the first frame by which a start counts as settled whatever it shows.
constexpr unsigned kSettledAtLatest = 3;

// "data/zelvo-cloud.png" beside the executable, or nothing when the executable's path cannot be read.
std::string iconPath() {
  gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (!executable) return {};
  gchar* folder = g_path_get_dirname(executable);
  gchar* path = g_build_filename(folder, "data", "zelvo-cloud.png", nullptr);
  std::string result = path;
  g_free(path);
  g_free(folder);
  g_free(executable);
  return result;
}

}  // namespace

MyApplication::MyApplication(bool viewerProcess) : viewerProcess_(viewerProcess) {
  auto flags = Gio::APPLICATION_HANDLES_COMMAND_LINE;
  // A viewer-window process never hands launches to, or takes them from, the main instance.
  if (viewerProcess) flags |= Gio::APPLICATION_NON_UNIQUE;
  application_ = Gtk::Application::create(std::string(kApplicationId), flags);
  application_->signal_command_line().connect(sigc::mem_fun(*this, &MyApplication::onCommandLine), false);
  application_->signal_activate().connect(sigc::mem_fun(*this, &MyApplication::onActivate));
}

MyApplication::~MyApplication() {
  firstPaint_.disconnect();
  screenChannel_.reset();
  screenWindow_.reset();
  if (window_ && view_) window_->remove();
}

int MyApplication::run(int argc, char** argv) { return application_->run(argc, argv); }

int MyApplication::onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& commandLine) {
  int argc = 0;
  char** argv = commandLine->get_arguments(argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  g_strfreev(argv);

  auto link = findLaunchLink(arguments);
  if (window_) {
    // A later launch handed over to this instance.
    if (link) links_.receive(std::move(*link));
    presentWindow();
    return 0;
  }
  entryArguments_ = std::move(arguments);
  if (link) links_.receive(std::move(*link));
  createWindow();
  return 0;
}

void MyApplication::onActivate() {
  if (window_) {
    presentWindow();
  } else {
    createWindow();
  }
}

void MyApplication::createWindow() {
  startupStep("toolkit");
  // Before the first text is laid out or styled.
  ui::registerBundledFonts();
  startupStep("fonts");
  ui::installPaletteStyles();
  startupStep("styles");
  window_ = std::make_unique<Gtk::ApplicationWindow>(application_);
  if (ui::drawsOwnTitleBar(window_->get_screen())) {
    headerBar_ = std::make_unique<Gtk::HeaderBar>();
    headerBar_->set_title(std::string(kAppName));
    headerBar_->set_show_close_button(true);
    headerBar_->show();
    window_->set_titlebar(*headerBar_);
  }
  window_->set_title(std::string(kAppName));

  const std::string icon = iconPath();
  if (!icon.empty() && g_file_test(icon.c_str(), G_FILE_TEST_EXISTS)) {
    try {
      window_->set_icon_from_file(icon);
    } catch (const Glib::Error&) {
      // A window without an icon is still a window.
    }
  }

  window_->set_default_size(kDefaultWidth, kDefaultHeight);
  GdkGeometry geometry{};
  geometry.min_width = kMinWidth;
  geometry.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_->gobj()), nullptr, &geometry, GDK_HINT_MIN_SIZE);

  // Without a compositor the server shows a new window's own background until the first paint reaches it: the
  // first page as it was drawn off screen, so the window opens on a finished picture; the page colour afterwards,
  // for what a resize uncovers before it is painted.
  window_->signal_realize().connect(
      [this] {
        // The view is made before the window is shown, which realizes it.
        Cairo::RefPtr<Cairo::Surface> first = view_->takeFirstPicture();
        if (!first || !ui::setWindowGroundPicture(*window_, first)) {
          ui::setWindowGround(*window_, theme::AppColors::bg());
          return;
        }
        firstPaint_ = window_->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
              firstPaint_.disconnect();
              ui::setWindowGround(*window_, theme::AppColors::bg());
              return false;
            },
            true);
      },
      true);

  view_ = std::make_unique<ui::AppView>();
  view_->show();
  window_->add(*view_);
  // The window is shown by the first frame only.
  view_->signalFirstFrame().connect(sigc::mem_fun(*this, &MyApplication::onFirstFrame));

  screenWindow_ = std::make_unique<GtkScreenWindow>(*application_.get(), *window_, headerBar_.get(),
                                                    [this] { presentWindow(); });
  screenChannel_ = std::make_unique<ScreenChannelServer>(*screenWindow_);

  startupStep("window");
  spawn("app", "start", ui::appMain(entryArguments_, *view_), alive_.token());
}

void MyApplication::presentWindow() {
  // Before the first frame the request waits for it, so the user never sees an empty window.
  if (!view_ || !view_->firstFrameDrawn()) {
    presentOnFirstFrame_ = true;
    return;
  }
  window_->present();
}

void MyApplication::onFirstFrame() {
  // A viewer window started ahead stays out of sight until it is asked to show.
  const bool standby = viewerProcess_ && std::ranges::find(entryArguments_, "--standby") != entryArguments_.end();
  if (!standby) window_->show();
  if (presentOnFirstFrame_) window_->present();
  debugLog("runner", "first frame shown");
  startupStep("window shown");
  // Made once per process before any phone opens, but each holds the loop for a while: not before the first page
  // has its content. A start that settles nowhere the list or the entry shows (a gate, another tab) settles later.
  whenStartSettled([] {
    g_idle_add_once([](gpointer) { api::WebRtcSession::prepareCertificate(); }, nullptr);
    // A turn of its own, so that input waiting meanwhile is handled between the two.
    g_idle_add_once([](gpointer) { api::WebRtcSession::prepareDecoders(); }, nullptr);
  });
  g_timeout_add_seconds(kSettledAtLatest, [](gpointer) {
    markStartSettled();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace zelvo::runner
