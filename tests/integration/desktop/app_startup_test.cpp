// The main window's services made in their order, against the local service double.
#include "core/desktop/app_startup.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "core/api/account_vault.h"
#include "core/api/client_identity.h"
#include "core/api/local_store.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/theme/app_colors.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Starts the main window's services the way the application does, but over two in-memory stores, a
// fixed light desktop and the service double. Each test fills the local store as needed, runs
// prepareServices on the virtual clock and then looks at the result, the double's requests and the
// shared store states. The palette is process-wide, so the destructor puts the dark one back for
// whichever test follows.
class AppStartupTest : public testing::Test {
 protected:
  ~AppStartupTest() override {
    runLoopFor(100ms);  // the early connections end first
    theme::AppColors::setPalette(theme::AppPalette::dark());
  }
  StartupOptions options() {
    StartupOptions made;
    // The store is made anew over shared state, so the test can still read what was written after
    // the services have taken ownership of the store itself.
    made.hostStore = [this] { return std::make_unique<MemoryStore>(host); };
    made.desktop = &desktop;
    made.underTest = true;
    made.baseUrl = cloud.origin();
    made.localStore = memoryLocalStore(local);
    return made;
  }

  VirtualTime time;
  fakecloud::FakeCloud cloud;
  std::shared_ptr<MemoryStoreState> local = std::make_shared<MemoryStoreState>();
  std::shared_ptr<MemoryStoreState> host = std::make_shared<MemoryStoreState>();
  FixedColorScheme desktop{DesktopScheme::light};
};

TEST_F(AppStartupTest, ServicesStandOverTheHostStoreWithIdentityAndTheStoredTheme) {
  // Written before the start, because the theme is chosen while the services are being prepared.
  local->values["appearance_theme"] = "system";
  StartedServices started = runTask(prepareServices(options(), time.clock));
  ASSERT_TRUE(started.api);
  EXPECT_EQ(started.theme, models::ThemeChoice::system);
  EXPECT_FALSE(theme::AppColors::isDark()) << "system follows the desktop's light preference";
  EXPECT_FALSE(started.update);

  // Four early connections, each naming the system details loaded after the client was made.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/healthz").size() >= 4; }, 10s));
  for (const auto& request : cloud.requestsTo("GET", "/healthz")) {
    EXPECT_EQ(request.header("user-agent"), started.api->identity().userAgent());
  }
  EXPECT_NE(started.api->identity().userAgent().find(started.api->identity().hostName()), std::string::npos);
  EXPECT_FALSE(started.api->streaming().sockets.has(started.api->realtimeUrl())) << "no pre-warm in test mode";

  // The tokens and the remembered accounts live in the host's store.
  runTask(started.api->tokenStore().write({"access", "refresh", "acc_1"}));
  EXPECT_TRUE(host->values.contains("auth_tokens"));
  ASSERT_TRUE(started.vault);
  runTask(started.vault->park({"acc_2", "two@x.test", "", {"a2", "r2", "acc_2"}, std::nullopt}));
  EXPECT_TRUE(host->values.contains("parked_accounts"));
}

TEST_F(AppStartupTest, AFirstStartIsDarkWhateverTheDesktopPrefers) {
  // Starts from light so that a dark result must come from the start itself; the desktop prefers
  // light and nothing is stored.
  theme::AppColors::setPalette(theme::AppPalette::light());
  StartedServices started = runTask(prepareServices(options(), time.clock));
  EXPECT_EQ(started.theme, models::ThemeChoice::dark);
  EXPECT_TRUE(theme::AppColors::isDark());
}

}  // namespace
}  // namespace zelvo::test
