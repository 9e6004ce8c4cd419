/*
 * Runs the program as a viewer window in a separate process and plays the main window's part over
 * its pipes. JSON lines go in through writeLine, and the child's own lines come back through
 * readUntil, so a later read sees what came after the earlier one. Each test sends an "open" line
 * and compares the steps or the failure the child reports with what the screen shows. The child is
 * then ended, by closing its input or by its close button, and has to exit with status 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/e2e/desktop_session.h"

namespace zelvo::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Reads the child's lines until `last` holds for one (within `limit`); every line must be a JSON object.
std::vector<json> readUntil(Child& viewer, const std::function<bool(const json&)>& last,
                            std::chrono::milliseconds limit) {
  std::vector<json> lines;
  // One deadline covers the whole read: each wait gets what is left of it, so a chatty child
  // cannot stretch the limit.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    auto line = viewer.firstLine(std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now()));
    // No line in the time left ends the read. What came before is still returned, so a caller has
    // to look for the line it wanted.
    if (!line) break;
    json message = json::parse(*line, nullptr, false);
    EXPECT_TRUE(message.is_object() && message.contains("type")) << *line;
    lines.push_back(message);
    if (last(message)) break;
  }
  return lines;
}

std::vector<json> readUntil(Child& viewer, const std::string& type, std::chrono::milliseconds limit) {
  return readUntil(viewer, [&](const json& message) { return message.value("type", "") == type; }, limit);
}

std::vector<std::string> bootSteps(const std::vector<json>& lines) {
  std::vector<std::string> steps;
  for (const json& message : lines) {
    const std::string line = message.value("line", "");
    // The prefix is 13 characters long: "viewer boot: account loaded" is kept as "account loaded".
    // Lines without it are passed over.
    if (line.rfind("viewer boot: ", 0) == 0) steps.push_back(line.substr(13));
  }
  return steps;
}

bool logged(const std::vector<json>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const json& m) { return m.value("line", "").find(part) != std::string::npos; });
}

bool anyFileHolds(const std::filesystem::path& folder, const std::string& text) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error || !it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream bytes;
    // The whole file is read as bytes before the search, so a text in a binary file, or one that
    // crosses a line break, is still found.
    bytes << in.rdbuf();
    if (bytes.str().find(text) != std::string::npos) return true;
  }
  return false;
}

// The viewer window's own background shows at this spot once its window is mapped (no window manager: at 0,0).
bool windowShown(DesktopSession& session) {
  const Screen screen = session.capture();
  const unsigned char* pixel = screen.at(60, 500);
  return pixel[0] == 0x08 && pixel[1] == 0x0A && pixel[2] == 0x0A;
}

TEST(ViewerWindowProcess, HandoffOverPipesLogsItsStepsInOrderLoadsTheAccountAndEndsWithItsInput) {
  DesktopSession session("viewer-window-handoff");
  ASSERT_TRUE(session.ready()) << session.problem();
  const std::string token = demoTokens(session.apiOrigin()).value("access_token", "");
  ASSERT_FALSE(token.empty());
  auto viewer = session.startPiped({"--viewer", "--title", "Gone phone"});
  ASSERT_TRUE(viewer->started());

  // Ignored, dropped, then the hand-off of a phone the account does not hold; a second one changes nothing. Lists
  // nested 200,000 deep in an "open" line (under the line limit) once ended the process; they read as nothing.
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  // None of the next six lines may start a hand-off; the steps expected below would show it, since
  // they name ph_gone alone.
  viewer->writeLine("");
  viewer->writeLine("not json");
  viewer->writeLine(R"({"type":"wave"})");
  viewer->writeLine(R"({"type":"open","deviceId":"ph_deep","phone":{"id":)" + deep + "}}");
  viewer->writeLine(R"({"type":"open","deviceId":"ph_deep","iceServers":[{"urls":)" + deep + "}]}");
  viewer->writeLine(R"({"type":"open","deviceId":5})");
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_gone"}, {"baseUrl", session.apiOrigin()},
                         {"accessToken", token}}.dump());
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_work"}, {"baseUrl", session.apiOrigin()},
                         {"accessToken", token}}.dump());
  const std::vector<json> lines = readUntil(
      *viewer, [](const json& message) { return message.value("line", "") == "viewer boot: account loaded"; }, kStart);
  // The whole list is compared, so a step out of order, a missing one or an extra one for ph_deep
  // or ph_work fails the test.
  EXPECT_EQ(bootSteps(lines), (std::vector<std::string>{"waiting for the handoff",
                                                        "handoff for ph_gone via " + session.apiOrigin(),
                                                        "adopting the borrowed session", "loading the account",
                                                        "account loaded"}));
  EXPECT_TRUE(logged(lines, "dropped a \"open\" line"));
  // Up to this point the child may only log: a "failed" line among these would break the type
  // check.
  for (const json& message : lines) {
    EXPECT_EQ(message.dump().find(token), std::string::npos) << "the token never reaches a line";
    EXPECT_EQ(message["type"], "log") << message.dump();
  }
  EXPECT_TRUE(session.waitFor("", "That phone is not on this account any more.", kAppear)) << session.describeTree();
  session.saveScreenshot(session.capture(), "phone-gone");

  // The end of its input is the child's signal to quit; no button is pressed here.
  viewer->closeInput();
  EXPECT_EQ(viewer->exitStatus(kNetwork), 0);
  // The search starts one folder above the data folder, so files written beside it count too.
  EXPECT_FALSE(anyFileHolds(session.dataFolder().parent_path(), token)) << "no token is kept on disk";
}

TEST(ViewerWindowProcess, WaitingViewThenAnUnsafeServiceAddressShowsTheErrorAndCloseEndsTheProcess) {
  DesktopSession session("viewer-window-error");
  ASSERT_TRUE(session.ready()) << session.problem();
  auto viewer = session.startPiped({"--viewer"});
  ASSERT_TRUE(viewer->started());
  ASSERT_TRUE(DesktopSession::waitUntil([&] { return windowShown(session); }, kAppear));
  // The button belongs to the error view, so it must not be there while the window still waits for
  // a phone.
  ASSERT_TRUE(session.waitFor("", "Close this window", 0ms) == std::nullopt);
  session.saveScreenshot(session.capture(), "waiting");

  // Plain http to another machine: the token would travel in the clear.
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_work"}, {"baseUrl", "http://api.example.test"},
                         {"accessToken", "secret-borrowed-token"}}.dump());
  const std::vector<json> lines = readUntil(*viewer, "failed", kNetwork);
  ASSERT_FALSE(lines.empty());
  // "failed" is the line that ended the read, so it stands last. Comparing the whole object also
  // rules out extra fields.
  EXPECT_EQ(lines.back(), (json{{"type", "failed"}, {"reason", "could not reach your account"}}));
  EXPECT_TRUE(logged(lines, "viewer window: boot failed: "));
  auto close = session.waitFor("", "Close this window", kAppear);
  ASSERT_TRUE(close) << session.describeTree();
  EXPECT_TRUE(session.waitFor("", "Could not reach your account.", kAppear)) << session.describeTree();
  session.saveScreenshot(session.capture(), "error");
  // The input is still open here, so the exit below comes from the button alone.
  session.click(close->box.centerX(), close->box.centerY());
  EXPECT_EQ(viewer->exitStatus(kNetwork), 0);
}

TEST(ViewerWindowProcess, StandbyStaysOutOfSightUntilTheHandoff) {
  DesktopSession session("viewer-window-standby");
  ASSERT_TRUE(session.ready()) << session.problem();
  auto viewer = session.startPiped({"--viewer", "--standby"});
  ASSERT_TRUE(viewer->started());
  // Reading stops at the first boot step, so the list below holds one entry, and the screen is
  // looked at only after the child has reached standby.
  const std::vector<json> early = readUntil(
      *viewer, [](const json& message) { return message.value("line", "").rfind("viewer boot: ", 0) == 0; }, kStart);
  EXPECT_EQ(bootSteps(early), (std::vector<std::string>{"out of sight, waiting for a phone"}));
  EXPECT_FALSE(windowShown(session));

  // An address that is refused is enough here: the window has to come into sight for a failed
  // hand-off too.
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_work"}, {"baseUrl", "http://api.example.test"},
                         {"accessToken", "x"}}.dump());
  readUntil(*viewer, "failed", kNetwork);
  EXPECT_TRUE(DesktopSession::waitUntil([&] { return windowShown(session); }, kAppear));
  viewer->closeInput();
  EXPECT_EQ(viewer->exitStatus(kNetwork), 0);
}

}  // namespace
}  // namespace zelvo::e2e
