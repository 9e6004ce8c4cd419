#include <gtest/gtest.h>

#include <stdexcept>

#include "core/desktop/app_version.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using models::UpdateCheck;
using nlohmann::json;
using test::runTask;

constexpr const char* kRoute = "/v1/app/release";

// Installs nothing: it reports the progress it was told to, records what it was asked and keeps what it is given.
class FakeUpdater final : public DesktopUpdater {
 public:
  bool canInstall(const std::string& /*address*/) const override { return installable; }
  Task<std::filesystem::path> download(std::string address, std::function<void(double)> onProgress,
                                       std::string sha256, std::int64_t size, std::string version) override {
    downloads.push_back(address + " " + sha256 + " " + std::to_string(size) + " " + version);
    for (double fraction : progress) onProgress(fraction);
    if (failure) throw std::runtime_error(*failure);
    co_return std::filesystem::path("/tmp/update-" + version);
  }
  Task<void> keepForLaunch(std::filesystem::path file, std::string /*sha256*/, std::int64_t /*size*/,
                           std::string version) override {
    kept = PendingUpdate{std::move(file), std::move(version)};
    co_return;
  }
  Task<std::optional<std::string>> pendingVersion() override {
    co_return kept ? std::optional<std::string>(kept->version) : std::nullopt;
  }
  Task<std::optional<PendingUpdate>> takePending() override { co_return std::exchange(kept, std::nullopt); }
  Task<void> run(PendingUpdate update) override {
    ran.push_back(update.version);
    co_return;
  }

  bool installable = true;
  std::vector<double> progress;
  std::optional<std::string> failure;
  std::vector<std::string> downloads;
  std::optional<PendingUpdate> kept;
  std::vector<std::string> ran;
};

json releaseAnswer(const std::string& latest, const std::string& arch = archFromVersion(runtimeVersion())) {
  json release = {{"min_version", "1.0.0"}, {"latest_version", latest}, {"url", "https://dl.test/x.AppImage"},
                  {"sha256", "ab12"}, {"size", 2048}, {"arch", arch}};
  return {{"release", release}};
}

class AppStateReleases : public test::SignedInState {
 protected:
  AppStateReleases() { state->setUpdater(updater); }

  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
};

TEST_F(AppStateReleases, OnlyThisProcessorsReleaseIsOfferedAndDownloadedQuietly) {
  const std::string own = state->releaseArch();
  const std::string other = own == "x64" ? "aarch64" : "amd64";
  const std::pair<std::string, bool> cases[] = {{other, false}, {own, true}};
  for (const auto& [arch, offered] : cases) {
    SCOPED_TRACE(arch);
    cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0", arch)));
    runTask(state->loadRelease());
    test::drainLoop();
    EXPECT_EQ(state->updateAvailable(), offered);
    EXPECT_FALSE(state->updateRequired());
    EXPECT_EQ(state->downloadedVersion().has_value(), offered);
  }
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).back().queryValue("arch"), own);
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).back().queryValue("platform"), "linux");
  EXPECT_FALSE(cloud.requestsTo("GET", kRoute).back().bearer());
  EXPECT_EQ(updater->downloads, std::vector<std::string>{"https://dl.test/x.AppImage ab12 2048 999.0.0"});
}

TEST_F(AppStateReleases, AReleaseWithoutDigestOrSizeIsNeverDownloaded) {
  for (const char* missing : {"sha256", "size"}) {
    SCOPED_TRACE(missing);
    json answer = releaseAnswer("999.0.0");
    answer["release"].erase(missing);
    cloud.script("GET", kRoute, Answer::json(answer));
    runTask(state->loadRelease());
    EXPECT_TRUE(state->updateAvailable());
    EXPECT_FALSE(runTask(state->downloadUpdate()));
  }
  EXPECT_TRUE(updater->downloads.empty());
}

TEST_F(AppStateReleases, DownloadProgressNotifiesOncePerWholePercent) {
  state->setAutoUpdate(false);
  test::drainLoop();
  cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0")));
  runTask(state->loadRelease());
  updater->progress = {0.004, 0.009, 0.012, 0.015, 0.5, 1.0};
  std::vector<std::optional<double>> seen;
  ScopedConnection watch = state->addListener([&] { seen.push_back(state->downloadProgress()); });

  EXPECT_TRUE(runTask(state->downloadUpdate()));

  // Start, 1 %, 50 %, 100 %, then done.
  EXPECT_EQ(seen, (std::vector<std::optional<double>>{0.0, 0.012, 0.5, 1.0, std::nullopt}));
  EXPECT_EQ(state->downloadedVersion(), "999.0.0");
  EXPECT_TRUE(runTask(state->downloadUpdate()));  // already downloaded: nothing fetched again
  EXPECT_EQ(updater->downloads.size(), 1u);
}

TEST_F(AppStateReleases, AFailedDownloadLeavesNoProgressAndNothingKept) {
  state->setAutoUpdate(false);
  cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0")));
  runTask(state->loadRelease());
  updater->failure = "digest mismatch";
  EXPECT_FALSE(runTask(state->downloadUpdate()));
  EXPECT_FALSE(state->downloadProgress());
  EXPECT_FALSE(state->downloadedVersion());
  EXPECT_FALSE(updater->kept);
}

TEST_F(AppStateReleases, AutoUpdateIsOffOnlyForZero) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true}, {"0", false}, {"1", true}, {"false", true}, {"", true}, {" 0", true}};
  for (const auto& [stored, on] : cases) {
    SCOPED_TRACE(stored.value_or("(none)"));
    if (stored) {
      runTask(api::LocalStore::write("auto_update", *stored));
    } else {
      runTask(api::LocalStore::remove("auto_update"));
    }
    cloud.script("GET", kRoute, Answer::empty(404));
    int before = notified;
    listening = state->addListener([this] { ++notified; });
    state->startReleaseChecks();
    ASSERT_TRUE(test::runLoopUntil([&] { return notified > before; }));
    EXPECT_EQ(state->autoUpdate(), on);
  }
}

TEST_F(AppStateReleases, TheReleaseIsReadAgainEverySixHours) {
  cloud.script("GET", kRoute, Answer::empty(404));
  state->startReleaseChecks();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("GET", kRoute).size() == 1; }));
  clock->advance(std::chrono::hours(6) - std::chrono::seconds(1));
  test::drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), 1u);
  clock->advance(std::chrono::seconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("GET", kRoute).size() == 2; }));
  state->dispose();
  clock->advance(std::chrono::hours(12));
  test::drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), 2u);
}

TEST_F(AppStateReleases, ExplicitChecks) {
  struct Case {
    Answer answer;
    UpdateCheck result;
  };
  const Case cases[] = {
      {Answer::json(releaseAnswer("999.0.0")), UpdateCheck::available},
      {Answer::json(releaseAnswer(std::string(AppVersion::current()))), UpdateCheck::current},
      {Answer::json(releaseAnswer("")), UpdateCheck::unpublished},
      {Answer::error(404, "not_found", "No release"), UpdateCheck::unpublished},
      {Answer::error(503, "unavailable", "Down"), UpdateCheck::unreachable},
  };
  for (const Case& c : cases) {
    cloud.script("GET", kRoute, c.answer);
    EXPECT_EQ(runTask(state->checkForUpdate()), c.result);
    EXPECT_EQ(state->lastUpdateCheck(), c.result);
    EXPECT_FALSE(state->checkingUpdate());
  }
  EXPECT_TRUE(updater->downloads.empty());  // an explicit check downloads nothing
}

TEST_F(AppStateReleases, ATooOldBuildIsBlocked) {
  json answer = releaseAnswer("999.0.0");
  answer["release"]["min_version"] = "998.0.0";
  cloud.script("GET", kRoute, Answer::json(answer));
  runTask(state->loadRelease());
  EXPECT_TRUE(state->updateRequired());
}

TEST_F(AppStateReleases, RestartWithNothingKeptClearsTheDownloadedVersion) {
  updater->kept = PendingUpdate{"/tmp/gone", "999.0.0"};
  cloud.script("GET", kRoute, Answer::empty(404));
  state->startReleaseChecks();
  ASSERT_TRUE(test::runLoopUntil([&] { return state->downloadedVersion().has_value(); }));
  updater->kept.reset();  // removed meanwhile
  int* notified = countNotifications();

  runTask(state->restartToUpdate());

  EXPECT_FALSE(state->downloadedVersion());
  EXPECT_FALSE(state->restarting());
  EXPECT_EQ(*notified, 2);
  EXPECT_TRUE(updater->ran.empty());
}

TEST_F(AppStateReleases, RestartRunsTheKeptUpdate) {
  updater->kept = PendingUpdate{"/tmp/update", "999.0.0"};
  runTask(state->restartToUpdate());
  EXPECT_EQ(updater->ran, std::vector<std::string>{"999.0.0"});
  EXPECT_TRUE(state->restarting());
}

}  // namespace
}  // namespace zelvo
