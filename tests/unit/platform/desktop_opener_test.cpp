#include "core/platform/desktop_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/main_loop.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Puts a stand-in "xdg-open" first on PATH: it records its arguments, runs `body` and exits with `code`.
class XdgOpenerTest : public ::testing::Test {
 protected:
  void installOpener(int code, const std::string& body = "") {
    auto script = temp_.path() / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\n" << body << "\nexit " << code
                          << "\n";
    fs::permissions(script, fs::perms::owner_all);
    env_.set("PATH", temp_.path().string() + ":/usr/bin:/bin");
  }

  OpenOutcome openWith(const DesktopOpener& opener, const std::string& target) {
    std::optional<OpenOutcome> outcome;
    opener(target, [&outcome](OpenOutcome o) { outcome = std::move(o); });
    EXPECT_FALSE(outcome.has_value()) << "answers from the loop, not inside the call";
    test::runLoopUntil([&] { return outcome.has_value(); });
    return outcome.value_or(OpenOutcome{});
  }

  std::string recordedArguments() {
    std::ifstream in(temp_.path() / "xdg-open.args");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  test::TempFolder temp_;
  test::ScopedEnv env_;
};

TEST_F(XdgOpenerTest, ExitStatusDecides) {
  const std::pair<int, bool> cases[] = {{0, true}, {3, false}, {4, false}};
  for (const auto& [code, opened] : cases) {
    SCOPED_TRACE(code);
    installOpener(code);
    auto outcome = openWith(xdgOpener(), "https://zelvo.cloud/download");
    EXPECT_EQ(outcome.opened, opened);
    EXPECT_EQ(outcome.error.empty(), opened) << outcome.error;
  }
}

TEST_F(XdgOpenerTest, TargetIsOneArgumentNeverShellText) {
  installOpener(0);
  const std::string target = "https://zelvo.cloud/a b?q=$(touch pwned);`touch pwned2`";
  EXPECT_TRUE(openWith(xdgOpener(), target).opened);
  EXPECT_EQ(recordedArguments(), "1\n" + target + "\n");
  EXPECT_FALSE(fs::exists(temp_.path() / "pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(XdgOpenerTest, MissingOpenerIsNotOpened) {
  env_.set("PATH", temp_.path().string());
  auto outcome = openWith(xdgOpener(), "https://zelvo.cloud/download");
  EXPECT_FALSE(outcome.opened);
  EXPECT_FALSE(outcome.error.empty());
}

TEST_F(XdgOpenerTest, OpenerStillRunningAfterSettleCountsAsOpened) {
  auto finished = temp_.path() / "finished";
  installOpener(4, "sleep 0.3; touch '" + finished.string() + "'");
  EXPECT_TRUE(openWith(xdgOpener(std::chrono::milliseconds(20)), "https://zelvo.cloud/download").opened);
  EXPECT_FALSE(fs::exists(finished));
  // Let it end so the test leaves nothing running.
  test::runLoopUntil([&] { return fs::exists(finished); });
  test::drainLoop();
}

}  // namespace
}  // namespace zelvo
