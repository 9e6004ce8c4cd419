/*
 * Checks the latency probe's median arithmetic on fixed samples, then runs whole measurements
 * against servers on this machine. A measurement is one untimed request followed by five timed
 * ones, so the number of requests the server saw tells whether the probe went on to sample. The
 * idle-connection test uses a bare libsoup server instead of the fake cloud, because it has to
 * watch the socket itself. The last test covers the passkey authenticators, one that refuses and
 * one that returns a mock credential.
 */
#include "core/api/latency_probe.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "cloud/fake_cloud.h"
#include "core/api/passkey_authenticator.h"
#include "core/util/gptr.h"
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
  // The first case sorts to 35600, 38400, 40200, 41000, 90000; the middle one, 40200 µs, rounds to
  // 40, and the slow 90000 has no pull on it. With four samples the element at index 2 is taken,
  // not an average. 300 µs would round to 0, but 1 is the least reported.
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
    // This standing answer serves the five timed requests once the one-shot answer below is used
    // up.
    cloud.script("GET", "/probe", Answer::empty(200));
    cloud.script("GET", "/probe", c.answer, 1);  // the newest script answers the untimed first request
    LatencyProbe probe;
    std::optional<int> result = test::runTask(probe.measure(address));
    EXPECT_EQ(result.has_value(), c.measured);
    if (result) {
      EXPECT_GE(*result, 1);
    }
    // Six is the untimed request plus five samples. A first answer of 404 or 500 ends the
    // measurement at once, so the server sees just one.
    EXPECT_EQ(cloud.requestsTo("GET", "/probe").size(), c.measured ? 6u : 1u);
    EXPECT_EQ(cloud.requests().front().header("accept"), "*/*");
    cloud.clearScripts();
  }
  // A closed probe answers nothing and sends nothing. The request list is cleared first, since the
  // last case above left its own request there.
  LatencyProbe closed;
  closed.close();
  cloud.clearRequests();
  EXPECT_EQ(test::runTask(closed.measure(address)), std::nullopt);
  EXPECT_TRUE(cloud.requests().empty());
}

// The probe's own client keeps its connection only briefly after the samples: the server sees it go within seconds,
// not after the minute a service client keeps one.
TEST(LatencyProbe, ItsOwnClientDropsTheIdleConnectionSoon) {
  GPtr<SoupServer> server(soup_server_new(nullptr, nullptr));
  std::vector<GPtr<GSocket>> sockets;
  soup_server_add_handler(
      server.get(), nullptr,
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
        auto* seen = static_cast<std::vector<GPtr<GSocket>>*>(data);
        GSocket* socket = soup_server_message_get_socket(message);
        // Holding a reference keeps the socket object valid after the server drops the connection,
        // and keeps a later connection from reusing its address and passing for the same one.
        if (std::none_of(seen->begin(), seen->end(), [&](const GPtr<GSocket>& s) { return s.get() == socket; }))
          seen->push_back(gRef(socket));
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "ok", 2);
      },
      &sockets, nullptr);
  // Port 0 lets the system pick a free port, which is read back from the server's address list
  // below.
  ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
  GSList* uris = soup_server_get_uris(server.get());
  const std::string address =
      "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/p";
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  LatencyProbe probe;
  ASSERT_TRUE(test::runTask(probe.measure(address)));
  ASSERT_EQ(sockets.size(), 1u) << "every sample on the one kept-alive connection";
  const auto measured = std::chrono::steady_clock::now();
  GSocket* socket = sockets.front().get();
  auto gone = [&] {
    // The client's end of the connection shuts: readable at its end, or already closed by the server.
    return g_socket_is_closed(socket) || g_socket_condition_check(socket, GIOCondition(G_IO_IN | G_IO_HUP)) != 0;
  };
  ASSERT_TRUE(test::runLoopUntil(gone, std::chrono::seconds(20)));
  // Together with the wait above this brackets the drop between 4 and 20 seconds after the
  // measurement.
  EXPECT_GE(std::chrono::steady_clock::now() - measured, std::chrono::seconds(4)) << "kept for its idle limit";
}

TEST(Passkeys, DesktopRefusesAndTestModeMocks) {
  EXPECT_THROW(test::runTask(UnavailablePasskeyAuthenticator::instance().getAssertion({{"challenge", "c"}})),
               PasskeyUnavailable);
  EXPECT_STREQ(PasskeyUnavailable().what(), "PasskeyUnavailable: no platform WebAuthn provider is wired");
  DevPasskeyAuthenticator dev("me@zelvo.test");
  // The request options may be empty: the credential is built from the address given to the
  // constructor.
  EXPECT_EQ(test::runTask(dev.getAssertion({})), nlohmann::json({{"type", "public-key"},
                                                                 {"id", "mock:me@zelvo.test"},
                                                                 {"rawId", "mock:me@zelvo.test"},
                                                                 {"mock", "me@zelvo.test"}}));
  EXPECT_TRUE(PasskeyFailed("no_credential", "None here.").noCredential());
}

}  // namespace
}  // namespace zelvo::api
