#include "core/util/async/soup.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <string>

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
    ASSERT_TRUE(soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(server_.get());
    char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
    base_ = base;
    g_free(base);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    session_.reset(soup_session_new());
  }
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
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "pong", 4);
  }

  GPtr<SoupMessage> get(const std::string& path) {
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
  test::RunningTask call(withTimeout(30s, soupSendAndRead(session_.get(), message.get())));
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

}  // namespace
}  // namespace zelvo
