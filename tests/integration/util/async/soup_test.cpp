/*
 * Runs the coroutine wrappers around libsoup's sends against a real HTTP server on loopback. The
 * fixture starts the server on a free port, and its handler answers with a short body, a large
 * one, or not at all, depending on the path. Single requests check the body, the stream and a time
 * limit in virtual time. A long loop then cancels sends at different stages and counts the
 * messages still alive. Server, client and awaiting tasks share one main loop, so nothing moves
 * unless a test turns it.
 */
#include "core/util/async/soup.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <string>

#include "core/util/async/task.h"
#include "core/util/async/with_timeout.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A loopback HTTP server whose handler either answers or holds the request open.
class SoupAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.reset(soup_server_new(nullptr, nullptr));
    soup_server_add_handler(server_.get(), nullptr, &SoupAdapter::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port, so the address has to be read back from the
    // server afterwards.
    ASSERT_TRUE(soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(server_.get());
    char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
    base_ = base;
    g_free(base);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    session_.reset(soup_session_new());
  }
  // The client goes before the server, and the loop is drained last so that callbacks still queued
  // by either can finish.
  void TearDown() override {
    session_.reset();
    server_.reset();
    test::drainLoop();
  }

  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<SoupAdapter*>(data);
    if (std::string(path) == "/hold") {
      soup_server_message_pause(message);  // never answered: the client must give up on its own
      ++self->held_;
      return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    if (std::string(path) == "/big") {
      // Static because SOUP_MEMORY_STATIC makes libsoup use these bytes without copying them, so
      // they must outlive every response.
      static const std::string big(256 * 1024, 'b');  // more than one read, so a cancelled send leaves body unread
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, big.data(), big.size());
      return;
    }
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "pong", 4);
  }

  GPtr<SoupMessage> get(const std::string& path) {
    // The base address already ends in a slash, so the path's own is cut off: "/ping" is appended
    // as "ping".
    return GPtr<SoupMessage>(soup_message_new("GET", (base_ + path.substr(1)).c_str()));
  }

  GPtr<SoupServer> server_;
  GPtr<SoupSession> session_;
  std::string base_;
  int held_ = 0;
};

TEST_F(SoupAdapter, SendAndReadReturnsTheBody) {
  auto message = get("/ping");
  GPtr<GBytes> body = test::runTask(soupSendAndRead(session_.get(), message.get()));
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
  EXPECT_EQ(std::string(data, size), "pong");
  EXPECT_EQ(soup_message_get_status(message.get()), 200u);
}

TEST_F(SoupAdapter, SendGivesTheBodyStream) {
  auto message = get("/ping");
  GPtr<GInputStream> stream = test::runTask(soupSend(session_.get(), message.get()));
  ASSERT_TRUE(stream);
  char buffer[8] = {};
  gsize read = 0;
  ASSERT_TRUE(g_input_stream_read_all(stream.get(), buffer, sizeof buffer, &read, nullptr, nullptr));
  EXPECT_EQ(std::string(buffer, read), "pong");
}

TEST_F(SoupAdapter, ATimeLimitInVirtualTimeCancelsARequestWithNoAnswer) {
  test::VirtualTime time;
  auto message = get("/hold");
  test::RunningTask call(withTimeout(30s, soupSendAndRead(session_.get(), message.get()), time.clock));
  // The request must have reached the server before the clock jumps, so that the limit ends a call
  // that is really waiting.
  ASSERT_TRUE(test::runLoopUntil([&] { return held_ == 1; }));
  time.clock.advance(30s);
  ASSERT_TRUE(test::runLoopUntil([&] { return call.done(); }));
  try {
    call.result();
    ADD_FAILURE() << "no time-out";
  } catch (const Cancelled& cancelled) {
    EXPECT_TRUE(cancelled.timedOut());
  }
}

// Cancellation lands at every stage of a send: before it leaves, while its head is read, and just after the head
// arrived, before the awaiting task resumed (the result then already holds the body stream). None may crash, and
// none may leave its message (held by libsoup's result) behind.
TEST_F(SoupAdapter, CancelledSendsHoldNothingAndTheSessionStillAnswers) {
  constexpr int kSends = 3000;
  int live = 0;
  int headsSeen = 0;
  for (int i = 0; i < kSends; ++i) {
    auto message = get(i % 2 == 0 ? "/ping" : "/big");
    // Counts the message as live until GObject's weak notification reports its disposal, so a
    // reference kept anywhere shows up as a count above zero.
    ++live;
    g_object_weak_ref(
        G_OBJECT(message.get()), [](gpointer count, GObject*) { --*static_cast<int*>(count); }, &live);
    CancellationToken token;
    // The stage is i % 4: 0 cancels straight after the start, 1 inside the header signal, 2 from
    // an idle callback after it, 3 after a few loop turns. Since the path follows i % 2, stages 0
    // and 2 ask for /ping, 1 and 3 for /big.
    struct Hook {
      CancellationToken token;
      int stage;
      int* heads;
    } hook{token, i % 4, &headsSeen};
    g_signal_connect(message.get(), "got-headers", G_CALLBACK(+[](SoupMessage*, Hook* hook) {
                       ++*hook->heads;
                       if (hook->stage == 1) hook->token.cancel();
                       if (hook->stage == 2) {
                         // After libsoup hands the head over, before the awaiting task resumes.
                         g_idle_add_full(
                             G_PRIORITY_DEFAULT,
                             +[](gpointer data) {
                               // The callback owns its own copy of the token, because the hook on
                               // the stack may be gone by the time it runs.
                               static_cast<CancellationToken*>(data)->cancel();
                               return G_SOURCE_REMOVE;
                             },
                             new CancellationToken(hook->token),
                             [](gpointer data) { delete static_cast<CancellationToken*>(data); });
                       }
                     }),
                     &hook);
    test::RunningTask call(withCancellation(token, soupSend(session_.get(), message.get())));
    if (hook.stage == 0) token.cancel();
    if (hook.stage == 3) {
      // Zero to six turns, so the cancel lands at varying points: i = 3 gives three turns, i = 7
      // none, i = 11 four.
      for (int turn = 0; turn < i % 7; ++turn) g_main_context_iteration(nullptr, FALSE);
      token.cancel();
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return call.done(); })) << i;
    // The handler points at this turn's hook, so it is removed before the hook leaves scope.
    g_signal_handlers_disconnect_by_data(message.get(), &hook);
    // Both outcomes are accepted, since a late cancel may find the send already finished.
    try {
      call.result();
    } catch (const Cancelled&) {
    }
  }
  test::drainLoop();
  // More than 750 heads of 3000 sends.
  EXPECT_GT(headsSeen, kSends / 4);  // the late stages were reached
  EXPECT_TRUE(test::runLoopUntil([&] { return live == 0; })) << live << " messages still held";

  auto message = get("/ping");
  GPtr<GBytes> body = test::runTask(soupSendAndRead(session_.get(), message.get()));
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
  EXPECT_EQ(std::string(data, size), "pong");
}

}  // namespace
}  // namespace zelvo
