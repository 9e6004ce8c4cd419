/*
 * Checks opening a link through the desktop's xdg-open command. The fixture writes a small shell
 * script of that name and points PATH at it, so a real child process runs but no browser does. The
 * tests then look at the reported outcome, at the arguments the script received, and at a command
 * that outlives the settle time.
 */
#include "core/platform/desktop_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Puts a stand-in "xdg-open" first on PATH: it records its arguments, runs `body` and exits with `code`.
class XdgOpenerTest : public ::testing::Test {
 protected:
  // The script writes the number of its arguments and then each one on its own line to a file
  // beside itself, before the body runs. The system folders stay on PATH because a body may need
  // tools such as sleep and touch.
  void installOpener(int code, const std::string& body = "") {
    auto script = temp_.path() / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\n" << body << "\nexit " << code
                          << "\n";
    fs::permissions(script, fs::perms::owner_all);
    env_.set("PATH", temp_.path().string() + ":/usr/bin:/bin");
  }

  std::string recordedArguments() {
    std::ifstream in(temp_.path() / "xdg-open.args");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  SystemClock clock_;  // the settle time's, unless a test hands its own
  test::TempFolder temp_;
  test::ScopedEnv env_;
};

TEST_F(XdgOpenerTest, ExitStatusDecides) {
  const std::pair<int, bool> cases[] = {{0, true}, {3, false}, {4, false}};
  for (const auto& [code, opened] : cases) {
    SCOPED_TRACE(code);
    installOpener(code);
    auto outcome = test::runTask(xdgOpener(clock_)("https://zelvo.cloud/download"));
    EXPECT_EQ(outcome.opened, opened);
    // An error text is present exactly when opening failed.
    EXPECT_EQ(outcome.error.empty(), opened) << outcome.error;
  }
}

TEST_F(XdgOpenerTest, TargetIsOneArgumentNeverShellText) {
  installOpener(0);
  // Spaces, $(...), a semicolon and backticks would split the target or run commands if a shell
  // saw it. The record must begin with "1", for one argument.
  const std::string target = "https://zelvo.cloud/a b?q=$(touch pwned);`touch pwned2`";
  EXPECT_TRUE(test::runTask(xdgOpener(clock_)(target)).opened);
  EXPECT_EQ(recordedArguments(), "1\n" + target + "\n");
  EXPECT_FALSE(fs::exists(temp_.path() / "pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(XdgOpenerTest, MissingOpenerIsNotOpened) {
  // The folder holds no script and is the whole PATH, so an opener installed on the machine can't
  // be found either.
  env_.set("PATH", temp_.path().string());
  auto outcome = test::runTask(xdgOpener(clock_)("https://zelvo.cloud/download"));
  EXPECT_FALSE(outcome.opened);
  EXPECT_FALSE(outcome.error.empty());
}

TEST_F(XdgOpenerTest, OpenerStillRunningAfterSettleCountsAsOpened) {
  test::VirtualTime time;
  auto go = temp_.path() / "go";
  auto finished = temp_.path() / "finished";
  // Stays in the foreground like a browser started by a generic xdg-open, until the test lets it end.
  installOpener(4, "while [ ! -e '" + go.string() + "' ]; do sleep 0.02; done; touch '" + finished.string() + "'");
  test::RunningTask opening(xdgOpener(time.clock, std::chrono::seconds(5))("https://zelvo.cloud/download"));
  // 4 of the 5 seconds leave the task waiting; the fifth ends it as opened. The clock is virtual,
  // so the test doesn't wait that long. The script's later exit code 4 comes too late to count.
  time.clock.advance(std::chrono::seconds(4));
  EXPECT_FALSE(opening.done());
  time.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(opening.done());
  EXPECT_TRUE(opening.result().opened);
  // Lets the script end, then waits for its last file, so that it is no longer working in the
  // temporary folder when the test removes it.
  std::ofstream(go) << "";
  test::runLoopUntil([&] { return fs::exists(finished); });
}

}  // namespace
}  // namespace zelvo
