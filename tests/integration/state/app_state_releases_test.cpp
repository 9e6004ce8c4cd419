/*
 * Follows an app release through a signed-in state: reading it, deciding whether it is offered or
 * required, downloading it and restarting into it. Scripted answers of one route supply the
 * release, and a fake updater shared with the state records downloads and runs. With automatic
 * updates on, loadRelease also starts a quiet download, so tests that follow a single download
 * switch them off first. The repeated checks go by the fixture's clock, which a test moves by
 * hand.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/desktop/app_version.h"
#include "signed_in_state.h"
#include "support/fake_updater.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using models::UpdateCheck;
using nlohmann::json;
using test::FakeUpdater;
using test::runTask;

constexpr const char* kRoute = "/v1/app/release";

// The defaults describe a release this machine may install: its own architecture, a digest, a size
// and a low minimum version. Tests then break one field at a time.
json releaseAnswer(const std::string& latest, const std::string& arch = archFromVersion(runtimeVersion())) {
  json release = {{"min_version", "1.0.0"}, {"latest_version", latest}, {"url", "https://dl.test/x.AppImage"},
                  {"sha256", "ab12"}, {"size", 2048}, {"arch", arch}};
  return {{"release", release}};
}

class AppStateReleases : public test::SignedInState {
 protected:
  // The updater is declared further down but is already built here, since members are initialised
  // before the constructor's body runs. The test and the state share it, so the test can set it up
  // and read its records later.
  AppStateReleases() { state->releases().setUpdater(updater); }

  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
};

TEST_F(AppStateReleases, OnlyThisProcessorsReleaseIsOfferedAndDownloadedQuietly) {
  const std::string own = state->releases().releaseArch();
  // Picks an architecture that is not this machine's, whichever of the two it runs on.
  const std::string other = own == "x64" ? "aarch64" : "amd64";
  // The foreign release goes first. After the machine's own one a version would already be
  // downloaded, and the check for none would fail.
  const std::pair<std::string, bool> cases[] = {{other, false}, {own, true}};
  for (const auto& [arch, offered] : cases) {
    SCOPED_TRACE(arch);
    cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0", arch)));
    runTask(state->releases().loadRelease());
    // The quiet download goes on in the loop after loadRelease has returned.
    test::drainLoop();
    EXPECT_EQ(state->releases().updateAvailable(), offered);
    EXPECT_FALSE(state->releases().updateRequired());
    EXPECT_EQ(state->releases().downloadedVersion().has_value(), offered);
  }
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).back().queryValue("arch"), own);
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).back().queryValue("platform"), "linux");
  // The release is asked for without the account's token although the state is signed in.
  EXPECT_FALSE(cloud.requestsTo("GET", kRoute).back().bearer());
  // One entry for both rows: the foreign release was never fetched. The record joins address,
  // digest, size and version.
  EXPECT_EQ(updater->downloads, std::vector<std::string>{"https://dl.test/x.AppImage ab12 2048 999.0.0"});
}

// Such a release is still offered, so the user learns of it, but downloadUpdate returns false and
// the updater is not called.
TEST_F(AppStateReleases, AReleaseWithoutDigestOrSizeIsNeverDownloaded) {
  for (const char* missing : {"sha256", "size"}) {
    SCOPED_TRACE(missing);
    json answer = releaseAnswer("999.0.0");
    answer["release"].erase(missing);
    cloud.script("GET", kRoute, Answer::json(answer));
    runTask(state->releases().loadRelease());
    EXPECT_TRUE(state->releases().updateAvailable());
    EXPECT_FALSE(runTask(state->releases().downloadUpdate()));
  }
  EXPECT_TRUE(updater->downloads.empty());
}

TEST_F(AppStateReleases, DownloadProgressNotifiesOncePerWholePercent) {
  // With automatic updates on, loadRelease would start the download itself and its notices would
  // mix with those counted here.
  state->releases().setAutoUpdate(false);
  test::drainLoop();
  cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0")));
  runTask(state->releases().loadRelease());
  // 0.004 and 0.009 are still 0 percent, the same as at the start, so they give no notice. 0.012
  // is the first at 1 percent, and 0.015 stays there and is left out too.
  updater->progress = {0.004, 0.009, 0.012, 0.015, 0.5, 1.0};
  std::vector<std::optional<double>> seen;
  ScopedConnection watch = state->releases().changes().listen([&](auto&&) { seen.push_back(state->releases().downloadProgress()); });

  EXPECT_TRUE(runTask(state->releases().downloadUpdate()));

  // Start, 1 %, 50 %, 100 %, then done.
  EXPECT_EQ(seen, (std::vector<std::optional<double>>{0.0, 0.012, 0.5, 1.0, std::nullopt}));
  EXPECT_EQ(state->releases().downloadedVersion(), "999.0.0");
  EXPECT_TRUE(runTask(state->releases().downloadUpdate()));  // already downloaded: nothing fetched again
  EXPECT_EQ(updater->downloads.size(), 1u);
}

// A failure in the updater comes back as false and not as an exception, and the progress is
// cleared so that no stalled download stays on screen.
TEST_F(AppStateReleases, AFailedDownloadLeavesNoProgressAndNothingKept) {
  state->releases().setAutoUpdate(false);
  cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0")));
  runTask(state->releases().loadRelease());
  updater->failure = "digest mismatch";
  EXPECT_FALSE(runTask(state->releases().downloadUpdate()));
  EXPECT_FALSE(state->releases().downloadProgress());
  EXPECT_FALSE(state->releases().downloadedVersion());
  EXPECT_FALSE(updater->kept);
}

// The stored text has to be exactly "0". An absent value, "false", an empty text and even " 0"
// with a space all leave automatic updates on.
TEST_F(AppStateReleases, AutoUpdateIsOffOnlyForZero) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true}, {"0", false}, {"1", true}, {"false", true}, {"", true}, {" 0", true}};
  for (const auto& [stored, on] : cases) {
    SCOPED_TRACE(stored.value_or("(none)"));
    if (stored) {
      runTask(local->write("auto_update", *stored));
    } else {
      runTask(local->remove("auto_update"));
    }
    // A 404 ends the check without a release, so no download starts whichever way the setting
    // goes.
    cloud.script("GET", kRoute, Answer::empty(404));
    int before = notified;
    listening = state->releases().changes().listen([this](auto&&) { ++notified; });
    state->releases().startReleaseChecks();
    ASSERT_TRUE(test::runLoopUntil([&] { return notified > before; }));
    EXPECT_EQ(state->releases().autoUpdate(), on);
  }
}

// One second before the six hours are over there must be no second read, and the last second
// brings it.
TEST_F(AppStateReleases, TheReleaseIsReadAgainEverySixHours) {
  cloud.script("GET", kRoute, Answer::empty(404));
  state->releases().startReleaseChecks();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("GET", kRoute).size() == 1; }));
  clock->advance(std::chrono::hours(6) - std::chrono::seconds(1));
  test::drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), 1u);
  clock->advance(std::chrono::seconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("GET", kRoute).size() == 2; }));
  state->dispose();
  // Twelve hours would be time for two more reads, so the unchanged count shows that dispose
  // stopped the timer.
  clock->advance(std::chrono::hours(12));
  test::drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), 2u);
}

TEST_F(AppStateReleases, ExplicitChecks) {
  struct Case {
    Answer answer;
    UpdateCheck result;
  };
  json unreadable = releaseAnswer("999.0.0");
  // A number where text is expected makes the whole answer unreadable. This counts as unreachable
  // and not as unpublished.
  unreadable["release"]["latest_version"] = 7;
  // A missing release and an empty version both mean that nothing is published, while a 503 says
  // nothing about releases and counts as unreachable.
  const Case cases[] = {
      {Answer::json(unreadable), UpdateCheck::unreachable},
      {Answer::json(releaseAnswer("999.0.0")), UpdateCheck::available},
      {Answer::json(releaseAnswer(std::string(AppVersion::current()))), UpdateCheck::current},
      {Answer::json(releaseAnswer("")), UpdateCheck::unpublished},
      {Answer::error(404, "not_found", "No release"), UpdateCheck::unpublished},
      {Answer::error(503, "unavailable", "Down"), UpdateCheck::unreachable},
  };
  for (const Case& c : cases) {
    cloud.script("GET", kRoute, c.answer);
    EXPECT_EQ(runTask(state->releases().checkForUpdate()), c.result);
    EXPECT_EQ(state->releases().lastUpdateCheck(), c.result);
    EXPECT_FALSE(state->releases().checkingUpdate());
  }
  EXPECT_TRUE(updater->downloads.empty());  // an explicit check downloads nothing
}

TEST_F(AppStateReleases, AnUnreadableReleaseKeepsTheLastOne) {
  cloud.script("GET", kRoute, Answer::json(releaseAnswer("999.0.0")));
  runTask(state->releases().loadRelease());
  ASSERT_TRUE(state->releases().updateAvailable());
  json unreadable = releaseAnswer("1000.0.0");
  // The newer version in this answer is readable, but the broken minimum rejects it as a whole.
  // Taking over just the good fields would show 1000.0.0 here.
  unreadable["release"]["min_version"] = 7;
  cloud.script("GET", kRoute, Answer::json(unreadable));
  runTask(state->releases().loadRelease());
  ASSERT_TRUE(state->releases().release());
  EXPECT_EQ(state->releases().release()->latest, "999.0.0");
  EXPECT_FALSE(state->releases().updateRequired());
}

TEST_F(AppStateReleases, ATooOldBuildIsBlocked) {
  json answer = releaseAnswer("999.0.0");
  // The minimum lies above the running build, so the update is required and not merely offered.
  answer["release"]["min_version"] = "998.0.0";
  cloud.script("GET", kRoute, Answer::json(answer));
  runTask(state->releases().loadRelease());
  EXPECT_TRUE(state->releases().updateRequired());
}

TEST_F(AppStateReleases, RestartWithNothingKeptClearsTheDownloadedVersion) {
  // A kept update is found when the checks start, which is how downloadedVersion gets its value
  // here without a download.
  updater->kept = PendingUpdate{"/tmp/gone", "999.0.0"};
  cloud.script("GET", kRoute, Answer::empty(404));
  state->releases().startReleaseChecks();
  ASSERT_TRUE(test::runLoopUntil([&] { return state->releases().downloadedVersion().has_value(); }));
  updater->kept.reset();  // removed meanwhile
  int* notified = countNotifications(state->releases().changes());

  runTask(state->releases().restartToUpdate());

  EXPECT_FALSE(state->releases().downloadedVersion());
  EXPECT_FALSE(state->releases().restarting());
  EXPECT_EQ(*notified, 2);
  EXPECT_TRUE(updater->ran.empty());
}

TEST_F(AppStateReleases, RestartRunsTheKeptUpdate) {
  updater->kept = PendingUpdate{"/tmp/update", "999.0.0"};
  runTask(state->releases().restartToUpdate());
  EXPECT_EQ(updater->ran, std::vector<std::string>{"999.0.0"});
  // restarting() stays true after the update has been run, whereas it falls back to false when
  // nothing was kept.
  EXPECT_TRUE(state->releases().restarting());
}

}  // namespace
}  // namespace zelvo
