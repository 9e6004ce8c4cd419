/*
 * Exercises the log file, the boot file and the forwarding logger on a real temporary folder. The
 * fixture sets the environment before each case, and the loggers and breadcrumbs created
 * afterwards find their folder through it. A typical case starts an AppLogger, sends text through
 * write, debugLog or GLib's g_log, then reads the file back and compares whole lines. Only one
 * case runs on a virtual clock, so the others match the time stamp by pattern.
 */
#include "core/desktop/app_log.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/host.h"
#include "core/util/debug_log.h"
#include "support/main_loop.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Gives empty text for a file that can't be opened, so a missing file shows up as a failed
// comparison and not as an exception.
std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A last line without a newline still counts as a line, and a missing file gives none.
std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Replaces whatever the file held. The stream is a temporary, so the bytes are flushed and the
// file is closed when the statement ends. The parent folder must exist already.
void writeBytes(const fs::path& file, std::size_t count, char fill) {
  std::ofstream(file, std::ios::binary) << std::string(count, fill);
}

// "<local time> [<role>/<pid>] <text>"
std::regex lineForm(const std::string& role, const std::string& text) {
  // The fraction may have three or six digits. The text is escaped only for the signs in the
  // class, - . [ ] ( and ), so an expected text with other regex signs such as * or + would not
  // match literally.
  return std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? \[)" + role + "/" + std::to_string(::getpid()) +
                    R"(\] )" + std::regex_replace(text, std::regex(R"([-.\[\]()])"), R"(\$&)"));
}

// Each case gets its own data folder through XDG_DATA_HOME and runs outside test mode.
class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_DATA_HOME", temp_.path().string()).set(Host::kTestModeVariable, std::nullopt);
  }

  fs::path folder() const { return temp_.path() / "CloudPhone"; }
  fs::path logFile() const { return folder() / AppLog::kLogFileName; }
  fs::path bootFile() const { return folder() / AppLog::kBootFileName; }
  std::string startLine() const { return "--- started, pid " + std::to_string(::getpid()) + " ---"; }

  SystemClock clock_;  // the loggers' stamps, unless a test hands its own
  test::TempFolder temp_;
  test::ScopedEnv env_;
};

TEST_F(AppLogTest, LinesCarryTimeRoleAndProcess) {
  test::VirtualTime time;
  // With an offset of 90 minutes, the 10:30 expected below corresponds to 09:00 UTC on this clock.
  time.clock.setUtcOffsetMinutes(90);
  AppLogger log(time.clock);
  log.start();
  // 1500 microseconds is not a whole number of milliseconds, so later stamps get six digits,
  // .001500, while the start line keeps .000.
  time.clock.advance(std::chrono::microseconds(1500));
  log.write("app", "api: GET /v1/devices 200");
  // No role is passed here; the line carries the one the logger was started with, which is "app"
  // by default.
  log.writeDebugLine("gateway: open");
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(linesOf(logFile()), (std::vector<std::string>{
                                    "2026-01-01T10:30:00.000 [app/" + pid + "] " + startLine(),
                                    "2026-01-01T10:30:00.001500 [app/" + pid + "] api: GET /v1/devices 200",
                                    "2026-01-01T10:30:00.001500 [app/" + pid + "] gateway: open",
                                }));
  EXPECT_EQ(log.logFile(), logFile());
}

TEST_F(AppLogTest, FolderAndFilesArePrivateAfterTheFirstWrite) {
  // Comes before any logger exists, so the breadcrumb has to create the folder by itself.
  AppLog::breadcrumb("app");
  AppLogger log(clock_);
  log.start();
  auto mode = [](const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps only the permission bits; the file type is also part of st_mode and would spoil the
    // comparison.
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode(folder()), 0700U);
  EXPECT_EQ(mode(logFile()), 0600U);
  EXPECT_EQ(mode(bootFile()), 0600U);
}

TEST_F(AppLogTest, RotatesOnlyAboveTheLimitAtStart) {
  struct Case {
    std::size_t size;
    bool olderExists;
    bool rotated;
  };
  // The limit is 524288 bytes, 512 * 1024: a file of exactly that size stays, and one byte more
  // moves it aside. Both sizes run with and without an older generation to show that its presence
  // does not affect the decision.
  const Case cases[] = {{524288, false, false}, {524289, false, true}, {524289, true, true}, {524288, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.olderExists ? " with an older generation" : ""));
    // Without this, the rotated file of one round would still be there in the next and olderExists
    // would no longer hold.
    fs::remove_all(folder());
    fs::create_directories(folder());
    writeBytes(logFile(), c.size, 'a');
    auto older = folder() / "cloudphone.log.1";
    if (c.olderExists) writeBytes(older, 10, 'o');
    AppLogger log(clock_);
    log.start();
    auto lines = linesOf(logFile());
    if (c.rotated) {
      EXPECT_EQ(fs::file_size(older), c.size) << "the older generation is replaced";
      ASSERT_EQ(lines.size(), 1U);
      EXPECT_TRUE(std::regex_match(lines[0], lineForm("app", startLine())));
    } else {
      EXPECT_EQ(fs::exists(older), c.olderExists);
      // The filling has no newline at its end, so the start line continues it and linesOf sees a
      // single line. Only its first c.size characters are compared.
      ASSERT_EQ(lines.size(), 1U) << "appended to the same line";
      EXPECT_EQ(lines[0].substr(0, c.size), std::string(c.size, 'a'));
    }
  }
}

TEST_F(AppLogTest, BootFileEmptiedOnlyAboveItsLimit) {
  // The limit is 65536 bytes, 64 * 1024, which is still kept. At 65537 the old content is dropped
  // and the new line stands alone.
  const std::pair<std::size_t, bool> cases[] = {{65536, false}, {65537, true}, {0, false}};
  for (const auto& [size, emptied] : cases) {
    SCOPED_TRACE(size);
    // The folder is not cleared between rounds, because writeBytes truncates the boot file to
    // exactly the size of the case.
    fs::create_directories(folder());
    writeBytes(bootFile(), size, 'b');
    AppLog::breadcrumb("viewer");
    auto text = readAll(bootFile());
    auto kept = emptied ? 0 : size;
    // Stops here if no line was added, since the substr calls below need more text than the kept
    // part.
    ASSERT_GT(text.size(), kept);
    EXPECT_EQ(text.substr(0, kept), std::string(kept, 'b'));
    auto line = text.substr(kept);
    // readAll keeps the newline, so the expected text ends with one. As the whole rest must match,
    // this also shows that exactly one line was added.
    EXPECT_TRUE(std::regex_match(line, lineForm("viewer", "entry point reached\n"))) << line;
  }
}

TEST_F(AppLogTest, TestModeWritesNoFile) {
  // Has to come before the breadcrumb, which would otherwise create the folder that must stay
  // absent.
  env_.set(Host::kTestModeVariable, "1");
  AppLog::breadcrumb("app");
  AppLogger log(clock_);
  log.start();
  log.write("app", "api: hello");
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_TRUE(log.logFile().empty());
}

TEST_F(AppLogTest, SecondStartWritesNoSecondStartLine) {
  AppLogger log(clock_);
  log.start();
  log.start("viewer");
  log.write("app", "after");
  auto lines = linesOf(logFile());
  // The first start line and "after" make two, so the second start left nothing even though it
  // named another role.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(std::regex_match(lines[1], lineForm("app", "after")));
}

TEST_F(AppLogTest, ViewerForwardsBareTextAndKeepsNoFile) {
  std::vector<std::string> forwarded;
  AppLogger log(clock_);
  // With a forwarder the text is handed over without time, role or process id, and the start line
  // takes the same way.
  log.start("viewer", [&](std::string_view text) { forwarded.emplace_back(text); });
  log.writeDebugLine("viewer[open]: phone 7");
  EXPECT_EQ(forwarded, (std::vector<std::string>{startLine(), "viewer[open]: phone 7"}));
  EXPECT_FALSE(fs::exists(logFile()));
  // There is no file of its own to show, so reveal answers false.
  EXPECT_FALSE(test::runTask(log.reveal()));
}

TEST_F(AppLogTest, UnwritableFolderLeavesTheProcessWithoutLog) {
  fs::create_directories(temp_.path());
  writeBytes(folder(), 1, 'x');  // a file where the folder should be
  AppLogger log(clock_);
  log.start();
  // Writing after a failed start must not throw. The empty path below is how the failure shows.
  log.write("app", "lost");
  EXPECT_TRUE(log.logFile().empty());
}

TEST_F(AppLogTest, ToolkitErrorsBecomeOneErrorLine) {
  AppLogger log(clock_);
  log.start();
  g_log("Gtk", G_LOG_LEVEL_WARNING, "widget is gone");
  // Sent from a second thread, because libraries may log outside the main one.
  std::thread library([] { g_log("GStreamer", G_LOG_LEVEL_CRITICAL, "pad not linked"); });
  library.join();
  g_log("Gtk", G_LOG_LEVEL_INFO, "not an error");
  // The thread has been joined, so draining the loop completes whatever it queued there before the
  // file is read.
  test::drainLoop();
  auto lines = linesOf(logFile());
  // The start line plus the warning and the critical message; the info message adds none.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_TRUE(std::regex_match(lines[1], lineForm("app", "ERROR Gtk: widget is gone"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], lineForm("app", "ERROR GStreamer: pad not linked"))) << lines[2];
}

TEST_F(AppLogTest, RevealOpensTheLogFolder) {
  test::RecordingOpener fileManager;
  AppLogger log(clock_);
  log.start();
  EXPECT_TRUE(test::runTask(log.reveal()));
  // From here on the opener reports a failure, which reveal passes on as false.
  fileManager.outcome = {false, "no file manager"};
  EXPECT_FALSE(test::runTask(log.reveal()));
  // With the log file gone, reveal answers false without asking the opener. That is why three
  // calls leave only two recorded targets.
  fs::remove(logFile());
  EXPECT_FALSE(test::runTask(log.reveal()));
  EXPECT_EQ(fileManager.targets, (std::vector<std::string>{folder().string(), folder().string()}));
}

TEST_F(AppLogTest, DebugLinesArriveRedacted) {
  AppLogger log(clock_);
  log.start();
  // Neither debugLog nor g_log is told about the logger, so the lines only arrive because start
  // hooked it up to both.
  debugLog("api", "POST /v1/sessions/refresh refresh_token=abc123");
  g_log("GLib-GIO", G_LOG_LEVEL_WARNING, "GET /v1/connect?ticket=tk_777 failed");
  // Mixes JSON members with key=value pairs, as a secret must be masked in either form.
  debugLog("google", R"(<- {"accessToken":"at_666","api_key":"ak_555"} code_verifier=cv_444 passwd=pw_333)");
  auto all = readAll(logFile());
  EXPECT_NE(all.find("] api: POST /v1/sessions/refresh refresh_token=***\n"), std::string::npos) << all;
  EXPECT_NE(all.find("] ERROR GLib-GIO: GET /v1/connect?ticket=*** failed\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("abc123"), std::string::npos);
  EXPECT_EQ(all.find("tk_777"), std::string::npos);
  for (const char* secret : {"at_666", "ak_555", "cv_444", "pw_333"}) EXPECT_EQ(all.find(secret), std::string::npos);
}

TEST_F(AppLogTest, LibraryMessagesReachStandardErrorRedacted) {
  AppLogger log(clock_);
  log.start();
  const fs::path captured = temp_.path() / "stderr.txt";
  // Flushed before the descriptor is swapped, or text still buffered from earlier would land in
  // the captured file.
  std::fflush(stderr);
  // Keeps the real standard error reachable, so that it can be put back after the messages.
  const int saved = ::dup(STDERR_FILENO);
  const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must end the case before the descriptor is replaced, as there would be nothing to capture
  // into.
  ASSERT_GE(into, 0);
  ::dup2(into, STDERR_FILENO);
  g_log("libsoup", G_LOG_LEVEL_WARNING, "GET wss://gw/v1/connect?ticket=tk_888 failed");
  // Structured messages go to GLib's writer function and not through the g_log handlers, so
  // masking them needs a check of its own.
  g_log_structured("GStreamer", G_LOG_LEVEL_WARNING, "MESSAGE", "offer with session_token=st_999");
  // One message with a line break, holding secrets on both sides of it.
  g_log("libsoup", G_LOG_LEVEL_WARNING, "Cookie: sid=ck_555\nrefreshToken=rt_444&user_code=uc_333");
  // Flushed while the descriptor still points at the file, otherwise buffered messages would go to
  // the real standard error.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(into);
  const std::string text = readAll(captured);
  EXPECT_NE(text.find("ticket=***"), std::string::npos) << text;  // written, and masked
  EXPECT_NE(text.find("session_token=***"), std::string::npos) << text;
  EXPECT_EQ(text.find("tk_888"), std::string::npos) << text;
  EXPECT_EQ(text.find("st_999"), std::string::npos) << text;
  for (const char* secret : {"ck_555", "rt_444", "uc_333"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

}  // namespace
}  // namespace zelvo
