/*
 * Runs the process behind a separate viewer window. It first sets up the link on standard output
 * and routes log and print output into it, then sizes and names the window, opens the desktop's
 * colour scheme and builds the app inside a frame. After that it listens on standard input until
 * that ends, and quits the application. The link, clock and colour scheme live in one static
 * object that the free functions below share.
 */
#include "ui/desktop/viewer_window.h"

#include <giomm/application.h>
#include <glib.h>

#include <cmath>
#include <memory>

#include "core/desktop/app_log.h"
#include "core/desktop/line_reader.h"
#include "core/desktop/theme_rule.h"
#include "core/desktop/window_channel.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/viewer_window/viewer_link.h"
#include "ui/app/app_view.h"
#include "ui/app/pages.h"
#include "ui/desktop/viewer_window_app.h"
#include "ui/desktop/window_frame.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

constexpr theme::Color kFrameBackground = theme::Color::fromArgb(0xFF080A0A);
constexpr theme::Color kFrameForeground = theme::Color::fromArgb(0xFFB9BDB5);

// What the viewer-window process keeps for its whole life.
struct ViewerProcess {
  // Declared before the link, which is built with it, so it is destroyed after the link.
  SystemClock clock;  // the process's one
  std::unique_ptr<ViewerLink> link;
  std::unique_ptr<PortalColorScheme> desktop;
};

ViewerProcess& viewerProcess() {
  static ViewerProcess process;
  return process;
}

void exitProcess() {
  if (auto application = Gio::Application::get_default()) application->quit();
}

// GLib's print and printerr become log lines of the link (whatever thread prints).
void forwardPrinted(const gchar* text) {
  // All trailing line ends go, so "done\r\n" becomes "done"; a null text becomes an empty line.
  std::string line = text ? text : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // The line is moved into the callback because GLib's text is valid just for this call. The link
  // is then used on the main context, whichever thread printed.
  postToMain([line = std::move(line)] {
    if (auto& link = viewerProcess().link) link->log(line);
  });
}

void name(const std::string& title) {
  spawn("viewer window", "title", WindowChannel::setTitle(title));
  WindowFrame::title.set(title);
}

// Until the colour scheme has been opened, or when there is none, the choice is resolved against
// DesktopScheme::none.
void applyTheme(const std::string& theme) {
  const DesktopScheme desktop =
      viewerProcess().desktop ? viewerProcess().desktop->scheme() : DesktopScheme::none;
  applyPalette(paletteFor(parseThemeChoice(theme), desktop));
}

}  // namespace

Task<void> runViewerWindow(std::vector<std::string> arguments, AppView& view) {
  ViewerProcess& process = viewerProcess();
  // Must come before the log and print handlers, which write to it. The log callback keeps a
  // reference, so the link has to stay in the static object.
  process.link = std::make_unique<ViewerLink>(takeStandardOutput(), process.clock);
  ViewerLink& link = *process.link;
  AppLog::start("viewer", [&link](std::string_view text) { link.log(text); });
  g_set_print_handler(&forwardPrinted);
  g_set_printerr_handler(&forwardPrinted);

  // 792 is the picture height for a window height of 860 (860 - 68). The window is asked to be 32
  // + 860 = 892 high, and 400 wider than the rounded rail.
  const auto width = static_cast<int>(std::lround(viewerWindowRailWidth(792))) + 400;
  spawn("viewer window", "size", WindowChannel::setSize(width, 32 + 860, 300, 460));
  // Stops one short of the end, so a last "--title" without a value is passed over. The first
  // title wins.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--title") {
      name(arguments[i + 1]);
      break;
    }
  }
  bool standby = false;
  for (const std::string& argument : arguments) standby = standby || argument == "--standby";

  process.desktop = co_await PortalColorScheme::open();
  definePages();
  ViewerWindowApp::Options options{.standby = standby, .exit = exitProcess, .applyTheme = applyTheme, .name = name};
  auto app = std::make_unique<ViewerWindowApp>(link, std::move(options));
  view.setContent(std::make_unique<WindowFrame>(std::move(app), kFrameBackground, kFrameForeground));

  co_await link.listen(standardInput());
  debugLog("viewer window", "standard input ended");
  exitProcess();
}

}  // namespace zelvo::ui
