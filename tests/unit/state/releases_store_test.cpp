// The releases store on its own: a fake service and a fake updater are all it needs.
#include "core/state/releases_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/util/virtual_clock.h"
#include "support/fake_updater.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using test::runTask;

// Answers with the release it holds, or refuses as the service does when none is published.
class FakeReleaseService final : public ReleaseService {
 public:
  Task<api::ApiAppRelease> appRelease(std::string arch) override {
    // Noted before the refusal below, so an ask that is turned down is recorded as well.
    asked.push_back(arch);
    if (!latest) throw api::ApiException("not_found", "No release.", false, 404);
    co_return api::ApiAppRelease(nlohmann::json{{"min_version", "1.0.0"},
                                                {"latest_version", *latest},
                                                {"url", "https://dl.test/x.AppImage"},
                                                {"sha256", "ab12"},
                                                {"size", 2048},
                                                {"arch", arch}});
  }
  std::optional<std::string> latest;
  std::vector<std::string> asked;
};

class ReleasesStoreAlone : public ::testing::Test {
 protected:
  ReleasesStoreAlone() { store.setUpdater(updater); }
  // The scope closes first and the loop is then drained while the members still exist, so work
  // left over from a test cannot run against a destroyed store or service.
  ~ReleasesStoreAlone() override {
    scope.close();
    test::drainLoop();
  }

  // Members are built from top to bottom and destroyed in reverse. The store is handed the scope
  // and the service, so both stand above it, and the listener comes last so that it is
  // disconnected before the counter and the store go away.
  std::shared_ptr<test::MemoryStoreState> kept = std::make_shared<test::MemoryStoreState>();
  std::shared_ptr<test::FakeUpdater> updater = std::make_shared<test::FakeUpdater>();
  FakeReleaseService service;
  VirtualClock clock;
  SessionScope scope{clock};
  ReleasesStore store{scope, test::memoryLocalStore(kept), service};
  int notices = 0;
  ScopedConnection counting = store.changes().listen([this](const ReleasesChanged&) { ++notices; });
};

TEST_F(ReleasesStoreAlone, ANewerReleaseIsDownloadedQuietlyAndAnnounced) {
  service.latest = "999.0.0";
  runTask(store.loadRelease());
  // The download may still be running when loadRelease returns, so the loop is turned until the
  // version shows up.
  ASSERT_TRUE(test::runLoopUntil([&] { return store.downloadedVersion().has_value(); }));
  EXPECT_EQ(service.asked, std::vector<std::string>{store.releaseArch()});
  EXPECT_TRUE(store.updateAvailable());
  EXPECT_EQ(*store.downloadedVersion(), "999.0.0");
  ASSERT_EQ(updater->downloads.size(), 1u);
  // The fake updater notes a download as one line: address, checksum, size and version, all taken
  // from the service's answer.
  EXPECT_EQ(updater->downloads[0], "https://dl.test/x.AppImage ab12 2048 999.0.0");
  EXPECT_GE(notices, 3);  // the release, the download's start and its end
}

TEST_F(ReleasesStoreAlone, ARefusalKeepsTheLastReleaseAndTheGateClosesOnce) {
  service.latest = "0.0.1";
  runTask(store.loadRelease());
  ASSERT_TRUE(store.release());
  // From here the service throws its 404. The load must absorb it, and the release read earlier,
  // 0.0.1, has to stay.
  service.latest.reset();
  runTask(store.loadRelease());
  EXPECT_EQ(store.release()->latest, "0.0.1");
  EXPECT_FALSE(store.updateRequired());

  // The loads above sent notices of their own, so counting starts afresh here. The second refusal
  // finds the gate already closed and adds none.
  const int before = notices;
  store.updateRequiredBy(api::ApiException("update_required", "Too old.", false, 426));
  store.updateRequiredBy(api::ApiException("update_required", "Too old.", false, 426));
  EXPECT_TRUE(store.updateRequired());
  EXPECT_EQ(notices, before + 1);
}

TEST_F(ReleasesStoreAlone, NothingIsAnnouncedAfterDispose) {
  service.latest = "0.0.1";
  // Disposed before the load starts: the load must still end without throwing, yet not one notice
  // may go out.
  scope.dispose();
  runTask(store.loadRelease());
  EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace zelvo
