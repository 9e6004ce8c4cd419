#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/api/cloud_phone_api.h"
#include "e2e/desktop_session.h"
#include "support/run_task.h"

namespace zelvo::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The demo account's access token, signed in from the test as the main window would be.
std::string demoToken(const std::string& origin) {
  api::CloudPhoneApi::Options options;
  options.baseUrl = origin;
  api::CloudPhoneApi client(std::move(options));
  test::runTask(client.login("demo@zelvo.test", "demo-password"));
  return client.currentTokens() ? client.currentTokens()->accessToken : std::string();
}

// Reads the child's lines until one of `type` arrives (within `limit`); every line must be a JSON object.
std::vector<json> readUntil(Child& viewer, const std::string& type, std::chrono::milliseconds limit) {
  std::vector<json> lines;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    auto line = viewer.firstLine(std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now()));
    if (!line) break;
    json message = json::parse(*line, nullptr, false);
    EXPECT_TRUE(message.is_object() && message.contains("type")) << *line;
    lines.push_back(message);
    if (message.value("type", "") == type) break;
  }
  return lines;
}

std::vector<std::string> bootSteps(const std::vector<json>& lines) {
  std::vector<std::string> steps;
  for (const json& message : lines) {
    const std::string line = message.value("line", "");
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

TEST(ViewerWindowProcess, HandoffOverPipesLogsItsStepsInOrderShowsThePhoneAndEndsWithItsInput) {
  DesktopSession session("viewer-window-ready");
  ASSERT_TRUE(session.ready()) << session.problem();
  const std::string token = demoToken(session.apiOrigin());
  ASSERT_FALSE(token.empty());
  const Screen before = session.capture();
  const unsigned char root = before.at(60, 500)[0];
  auto viewer = session.startPiped({"--viewer", "--title", "Work phone"});
  ASSERT_TRUE(viewer->started());

  // Ignored, dropped, then the hand-off; a second one changes nothing.
  viewer->writeLine("");
  viewer->writeLine("not json");
  viewer->writeLine(R"({"type":"wave"})");
  viewer->writeLine(R"({"type":"open","deviceId":5})");
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_work"}, {"baseUrl", session.apiOrigin()},
                         {"accessToken", token}}.dump());
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_home"}, {"baseUrl", session.apiOrigin()},
                         {"accessToken", token}}.dump());
  const std::vector<json> lines = readUntil(*viewer, "ready", 60s);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back().value("type", ""), "ready") << lines.back().dump();
  EXPECT_EQ(bootSteps(lines), (std::vector<std::string>{"waiting for the handoff",
                                                        "handoff for ph_work via " + session.apiOrigin(),
                                                        "adopting the borrowed session", "loading the account",
                                                        "account loaded", "showing Work phone"}));
  EXPECT_TRUE(logged(lines, "dropped a \"open\" line"));
  for (const json& message : lines) {
    EXPECT_EQ(message.dump().find(token), std::string::npos) << "the token never reaches a line";
    EXPECT_TRUE(message["type"] == "log" || message["type"] == "ready") << message.dump();
  }
  DesktopSession::waitUntil([&] { return session.capture().at(60, 500)[0] != root; }, 10s);
  session.saveScreenshot(session.capture(), "phone");

  viewer->closeInput();
  EXPECT_EQ(viewer->exitStatus(20s), 0);
  EXPECT_FALSE(anyFileHolds(session.dataFolder().parent_path(), token)) << "no token is kept on disk";
}

TEST(ViewerWindowProcess, WaitingViewThenAnUnsafeServiceAddressShowsTheErrorAndCloseEndsTheProcess) {
  DesktopSession session("viewer-window-error");
  ASSERT_TRUE(session.ready()) << session.problem();
  auto viewer = session.startPiped({"--viewer"});
  ASSERT_TRUE(viewer->started());
  ASSERT_TRUE(DesktopSession::waitUntil([&] { return windowShown(session); }, 20s));
  ASSERT_TRUE(session.waitFor("", "Close this window", 0ms) == std::nullopt);
  session.saveScreenshot(session.capture(), "waiting");

  // Plain http to another machine: the token would travel in the clear.
  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_work"}, {"baseUrl", "http://api.example.test"},
                         {"accessToken", "secret-borrowed-token"}}.dump());
  const std::vector<json> lines = readUntil(*viewer, "failed", 20s);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), (json{{"type", "failed"}, {"reason", "could not reach your account"}}));
  EXPECT_TRUE(logged(lines, "viewer window: boot failed: "));
  auto close = session.waitFor("", "Close this window", 20s);
  ASSERT_TRUE(close) << session.describeTree();
  EXPECT_TRUE(session.waitFor("", "Could not reach your account.", 5s)) << session.describeTree();
  session.saveScreenshot(session.capture(), "error");
  session.click(close->box.centerX(), close->box.centerY());
  EXPECT_EQ(viewer->exitStatus(20s), 0);
}

TEST(ViewerWindowProcess, StandbyStaysOutOfSightUntilTheHandoff) {
  DesktopSession session("viewer-window-standby");
  ASSERT_TRUE(session.ready()) << session.problem();
  auto viewer = session.startPiped({"--viewer", "--standby"});
  ASSERT_TRUE(viewer->started());
  const std::vector<json> early = readUntil(*viewer, "never", 3s);
  EXPECT_EQ(bootSteps(early), (std::vector<std::string>{"out of sight, waiting for a phone"}));
  EXPECT_FALSE(windowShown(session));

  viewer->writeLine(json{{"type", "open"}, {"deviceId", "ph_work"}, {"baseUrl", "http://api.example.test"},
                         {"accessToken", "x"}}.dump());
  readUntil(*viewer, "failed", 20s);
  EXPECT_TRUE(DesktopSession::waitUntil([&] { return windowShown(session); }, 20s));
  viewer->closeInput();
  EXPECT_EQ(viewer->exitStatus(20s), 0);
}

}  // namespace
}  // namespace zelvo::e2e
