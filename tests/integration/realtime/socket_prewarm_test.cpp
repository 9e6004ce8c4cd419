/*
 * Checks the host and port key that socket warm-ups are filed under, then runs a warm-up against
 * the service double and shows that the first socket uses it up while a second one still connects
 * without it.
 */
#include "core/api/socket_prewarm.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "core/api/web_socket.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

TEST(SocketPrewarm, ConnectionKeysUseTheSchemeDefaultPort) {
  struct Case {
    const char* uri;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"wss://RT.example/v1", "rt.example:443"},
      {"https://rt.example:443/x", "rt.example:443"},
      {"ws://rt.example/v1", "rt.example:80"},
      {"ws://127.0.0.1:8080/v1", "127.0.0.1:8080"},
      {"no address", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(socketConnectionKey(c.uri), c.key);
  }
}

TEST(SocketPrewarm, AWarmUpServesOneSocketOnly) {
  fakecloud::FakeCloud cloud;
  const std::string url = cloud.realtimeUrl();
  SocketWarmups warmups{appClock()};
  warmups.prewarm(url);
  EXPECT_TRUE(warmups.has(cloud.origin() + "/other")) << "one key per host and port";
  warmups.prewarm(url);  // running already: not replaced

  auto first = test::runTask(connectSocket(url, {}, &warmups));
  EXPECT_FALSE(warmups.has(url)) << "used up by the first socket";
  auto second = test::runTask(connectSocket(url, {}, &warmups));
  ASSERT_TRUE(first && second);
  test::runTask(first->close(1000));
  test::runTask(second->close(1000));
}

}  // namespace
}  // namespace zelvo::api
