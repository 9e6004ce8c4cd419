#include "core/api/latency_probe.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "core/api/passkey_authenticator.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using fakecloud::Answer;
using std::chrono::microseconds;

TEST(LatencyProbe, MedianOfTheSortedSamples) {
  struct Case {
    std::vector<microseconds> samples;
    int expected;
  };
  const Case cases[] = {
      {{microseconds(40200), microseconds(35600), microseconds(90000), microseconds(38400), microseconds(41000)}, 40},
      {{microseconds(10000), microseconds(20000), microseconds(30000), microseconds(40000)}, 30},  // upper middle
      {{microseconds(300)}, 1},
      {{microseconds(1500)}, 2},  // halves away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(LatencyProbe::medianMilliseconds(c.samples), c.expected);
  }
}

TEST(LatencyProbe, MeasuresAgainstAServer) {
  fakecloud::FakeCloud cloud;
  const std::string address = cloud.origin() + "/probe";
  struct Case {
    const char* name;
    Answer answer;
    bool measured;
  };
  const Case cases[] = {
      {"ok", Answer::empty(204), true},
      {"a redirect is an answer", Answer::empty(301).withHeader("location", "/elsewhere"), true},
      {"not found", Answer::empty(404), false},
      {"server error", Answer::empty(500), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.clearRequests();
    cloud.script("GET", "/probe", Answer::empty(200));
    cloud.script("GET", "/probe", c.answer, 1);  // the newest script answers the untimed first request
    LatencyProbe probe;
    std::optional<int> result = test::runTask(probe.measure(address));
    EXPECT_EQ(result.has_value(), c.measured);
    if (result) {
      EXPECT_GE(*result, 1);
    }
    EXPECT_EQ(cloud.requestsTo("GET", "/probe").size(), c.measured ? 6u : 1u);
    EXPECT_EQ(cloud.requests().front().header("accept"), "*/*");
    cloud.clearScripts();
  }
  LatencyProbe closed;
  closed.close();
  cloud.clearRequests();
  EXPECT_EQ(test::runTask(closed.measure(address)), std::nullopt);
  EXPECT_TRUE(cloud.requests().empty());
}

TEST(Passkeys, DesktopRefusesAndTestModeMocks) {
  EXPECT_THROW(test::runTask(UnavailablePasskeyAuthenticator::instance().getAssertion({{"challenge", "c"}})),
               PasskeyUnavailable);
  EXPECT_STREQ(PasskeyUnavailable().what(), "PasskeyUnavailable: no platform WebAuthn provider is wired");
  DevPasskeyAuthenticator dev("me@zelvo.test");
  EXPECT_EQ(test::runTask(dev.getAssertion({})), nlohmann::json({{"type", "public-key"},
                                                                 {"id", "mock:me@zelvo.test"},
                                                                 {"rawId", "mock:me@zelvo.test"},
                                                                 {"mock", "me@zelvo.test"}}));
  EXPECT_TRUE(PasskeyFailed("no_credential", "None here.").noCredential());
}

}  // namespace
}  // namespace zelvo::api
