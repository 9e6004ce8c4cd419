// The real program on the test display, inside the test run's own D-Bus session.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/theme/app_colors.h"
#include "core/util/gptr.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "x_windows.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

std::string runnerPath() {
  const char* buildDir = std::getenv("ZELVO_BUILD_DIR");
  return buildDir ? std::string(buildDir) + "/desktop_runner/desktop_runner" : std::string();
}

// A started program; killed on the way out when it is still running, so a failing test leaves nothing behind.
class Program {
 public:
  explicit Program(const std::vector<std::string>& arguments) : folder_(privateFolder()) {
    path_ = runnerPath();
    std::vector<const char*> argv{path_.c_str()};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
    // Test mode, and private data folders: nothing lands in the real home.
    g_subprocess_launcher_setenv(launcher.get(), "ZELVO_TEST_MODE", "1", TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "XDG_DATA_HOME", folder_.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "XDG_CACHE_HOME", folder_.c_str(), TRUE);
    // The main window connects to the service early: a loopback port nothing listens on.
    g_subprocess_launcher_setenv(launcher.get(), "ZELVO_API_ORIGIN", "http://127.0.0.1:9", TRUE);
    // Standard input stays /dev/null: a viewer-window process sees its end at once.
    GError* error = nullptr;
    process_.reset(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error));
    if (!process_) {
      ADD_FAILURE() << "cannot start " << path_ << ": " << (error ? error->message : "");
      g_clear_error(&error);
    }
  }
  ~Program() {
    if (process_ && !ended_) {
      g_subprocess_force_exit(process_.get());
      waitForExit(5s);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  long pid() const {
    const char* id = process_ ? g_subprocess_get_identifier(process_.get()) : nullptr;
    return id ? std::stol(id) : 0;
  }

  // The exit status, or -1 when it did not end normally within `limit`.
  int waitForExit(std::chrono::milliseconds limit) {
    if (!process_) return -1;
    if (!waiting_) {
      waiting_ = true;
      g_subprocess_wait_async(
          process_.get(), nullptr, [](GObject*, GAsyncResult*, gpointer ended) { *static_cast<bool*>(ended) = true; },
          &ended_);
    }
    const guint ticker = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    test::runLoopUntil([&] { return ended_; }, limit);
    g_source_remove(ticker);
    if (!ended_ || !g_subprocess_get_if_exited(process_.get())) return -1;
    return g_subprocess_get_exit_status(process_.get());
  }

 private:
  static std::string privateFolder() {
    gchar* folder = g_dir_make_tmp("runner-XXXXXX", nullptr);
    std::string path = folder ? folder : "";
    g_free(folder);
    return path;
  }

  std::string folder_;
  std::string path_;
  GPtr<GSubprocess> process_;
  bool waiting_ = false;
  bool ended_ = false;
};

std::vector<test::XTopLevel> shownWindows(long pid = 0) {
  std::vector<test::XTopLevel> shown;
  for (auto& window : test::xTopLevels()) {
    if (window.viewable && (pid == 0 || window.pid == pid)) shown.push_back(window);
  }
  return shown;
}

// Polls the display (bounded) until `pid` shows a window.
std::optional<test::XTopLevel> waitForWindow(long pid) {
  std::optional<test::XTopLevel> found;
  const guint ticker = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  test::runLoopUntil(
      [&] {
        auto shown = shownWindows(pid);
        if (!shown.empty()) found = shown.front();
        return found.has_value();
      },
      20s);
  g_source_remove(ticker);
  return found;
}

int countTitled(const std::string& title) {
  int count = 0;
  for (const auto& window : shownWindows()) count += window.title == title ? 1 : 0;
  return count;
}

class DesktopRunner : public testing::Test {
 protected:
  void SetUp() override {
    if (runnerPath().empty() || !std::filesystem::exists(runnerPath())) GTEST_SKIP() << "no ZELVO_BUILD_DIR";
  }
};

TEST_F(DesktopRunner, OneWindowPerSessionFirstFrameFirst) {
  Program main({});
  auto window = waitForWindow(main.pid());
  ASSERT_TRUE(window) << "no window appeared";
  EXPECT_EQ(window->title, "Zelvo Cloud");
  EXPECT_EQ(window->width, 1360);
  EXPECT_EQ(window->height, 900);
  EXPECT_TRUE(window->hasIcon) << "the icon from the data folder beside the program";

  // The first picture the user sees is the app's page, not an empty window: the palette's ground in the corner,
  // and marks drawn on it (the splash's logo and title, or on a slow machine the page that follows the splash).
  const auto ground = theme::AppPalette::dark().bg;
  const test::Rgb groundRgb{static_cast<int>(ground.red * 255 + 0.5), static_cast<int>(ground.green * 255 + 0.5),
                            static_cast<int>(ground.blue * 255 + 0.5)};
  // Marks stand well apart from the ground (the splash's faint glow does not count).
  auto difference = [&](test::Rgb pixel) {
    return std::abs(pixel.r - groundRgb.r) + std::abs(pixel.g - groundRgb.g) + std::abs(pixel.b - groundRgb.b);
  };
  auto marks = [&](const Glib::RefPtr<Gdk::Pixbuf>& shot) {
    int marked = 0;
    for (int y = 0; y < shot->get_height(); y += 2) {
      for (int x = 0; x < shot->get_width(); x += 2) marked += difference(test::pixelAt(shot, x, y)) > 60 ? 1 : 0;
    }
    return marked;
  };
  // The window is mapped before the program's own process has painted it on the X server, and the splash's mark
  // fades in: capture until the page is painted, within a bound, then check what was captured.
  // The bottom-left corner: the top-left one carries the sign-in pages' glow once the entry follows the splash.
  const auto corner = [](const Glib::RefPtr<Gdk::Pixbuf>& shot) {
    return test::pixelAt(shot, 10, shot->get_height() - 10);
  };
  Glib::RefPtr<Gdk::Pixbuf> picture;
  auto tick = Glib::signal_timeout().connect([] { return true; }, 50);  // wakes the loop to look again
  test::runLoopUntil(
      [&] {
        Gdk::Display::get_default()->sync();
        picture = test::captureOnScreen(*window);
        return picture && difference(corner(picture)) <= 8 && marks(picture) > 50;
      },
      // A bound, not a goal: a loaded machine can take seconds to let the new process paint.
      std::chrono::seconds(30));
  tick.disconnect();
  ASSERT_TRUE(picture);
  picture->save((test::screenshotFolder() / "desktop_runner_first_frame.png").string(), "png");
  EXPECT_LE(difference(corner(picture)), 8) << "the palette's ground in the corner";
  EXPECT_GT(marks(picture), 50) << "nothing drawn on the window's ground";

  // A second launch hands over to the first and ends at once with status 0; no second window appears.
  {
    Program second({"cloudphone://open/device/7"});
    EXPECT_EQ(second.waitForExit(15s), 0);
  }
  test::drainLoop();
  EXPECT_EQ(countTitled("Zelvo Cloud"), 1);
  EXPECT_EQ(shownWindows(main.pid()).size(), 1u);

  // Closing the window as the user would ends the process.
  test::closeLikeTheUser(*window);
  EXPECT_EQ(main.waitForExit(15s), 0);
}

TEST_F(DesktopRunner, ViewerProcessEndsWithItsStandardInput) {
  for (const auto& arguments : {std::vector<std::string>{"--viewer"},
                                std::vector<std::string>{"--title", "Pixel", "--viewer", "--standby"}}) {
    SCOPED_TRACE(arguments.front());
    Program viewer(arguments);
    EXPECT_EQ(viewer.waitForExit(15s), 0);
  }
}

}  // namespace
}  // namespace zelvo
