/*
 * Exercises ApiTransport over real sockets on the loopback address. LocalServer plays the HTTP
 * side with a handler per path, and exchange drives one request through open, headers, body and
 * close, then gathers what came back into an Answer. Server and client share the main loop, which
 * runTask and runLoopUntil turn until a task or condition is done, so handlers can write to a
 * test's locals by reference. The connect limit runs on a virtual clock that the test moves by
 * hand.
 */
#include "core/api/api_transport.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

#include "core/util/async/with_timeout.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using test::runTask;
using test::RunningTask;

// A plain HTTP server of the test's own on 127.0.0.1 with a free port.
class LocalServer {
 public:
  using Handler = std::function<void(SoupServerMessage*)>;

  LocalServer() : server_(soup_server_new("server-header", "local-test", nullptr)) {
    GError* error = nullptr;
    // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
    // port chosen is read back from the server's address below.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the addresses in it, so each is released along with the
    // list.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LocalServer() {
    // Stops listening and drops the server's connections before the reference goes. The handlers
    // are members and outlive this body, so libsoup's bare pointers to them stay valid until then.
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  void on(const char* path, Handler handler) {
    // Each handler has its own allocation because libsoup keeps its address: growing the vector
    // moves the owning pointers but not the handlers. No destroy callback is passed below, as the
    // vector owns them.
    handlers_.push_back(std::make_unique<Handler>(std::move(handler)));
    soup_server_add_handler(
        server_, path,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
          (*static_cast<Handler*>(data))(message);
        },
        handlers_.back().get(), nullptr);
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int port() const { return port_; }

 private:
  SoupServer* server_;
  int port_ = 0;
  std::vector<std::unique_ptr<Handler>> handlers_;
};

void answer(SoupServerMessage* message, int status, std::string_view body,
            std::map<std::string, std::string> headers = {}) {
  SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : headers) soup_message_headers_replace(out, name.c_str(), value.c_str());
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  // The body is copied because it is a view that may end before libsoup sends it, as with the
  // temporary string from gzipped.
  soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY, body.data(), body.size());
}

std::string requestHeader(SoupServerMessage* message, const char* name) {
  const char* value = soup_message_headers_get_list(soup_server_message_get_request_headers(message), name);
  return value ? value : "<none>";
}

std::string requestBody(SoupServerMessage* message) {
  GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // GLib may return null data for an empty body, and a string must not be built from a null
  // pointer.
  std::string body(data ? data : "", size);
  g_bytes_unref(bytes);
  return body;
}

std::string gzipped(std::string_view text) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
  // Compression is done in one call, so the output must fit at once. The extra 256 bytes cover the
  // gzip header and trailer for short texts; 5000 characters get a buffer of 5256, cut to the
  // written size afterwards.
  std::string out(text.size() + 256, '\0');
  gsize read = 0;
  gsize written = 0;
  g_converter_convert(G_CONVERTER(compressor), text.data(), text.size(), out.data(), out.size(),
                      G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  g_object_unref(compressor);
  out.resize(written);
  return out;
}

// What a test checks of a response. contentLength is -1 when the length is not known, as after
// inflating; headers holds just the two names exchange looks for, and only when present.
struct Answer {
  int status = 0;
  std::string body;
  std::int64_t contentLength = 0;
  std::map<std::string, std::string> headers;
};

// Filled by position in the tests, so the order of the fields matters: method, URL, headers, body.
// Without a body, exchange adds nothing before closing the request.
struct Call {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  bool followRedirects = true;
};

// Takes the call by value, so that it lives in the coroutine's frame across each wait; the
// transport is borrowed and must outlive the task. Headers and the redirect setting go in before
// the body and before close, which yields the response.
Task<Answer> exchange(ApiTransport* transport, Call call) {
  std::unique_ptr<ApiRequest> request = co_await transport->open(call.method, call.url);
  for (const auto& [name, value] : call.headers) request->header(name, value);
  request->setFollowRedirects(call.followRedirects);
  if (call.body) co_await request->add(toBytes(*call.body));
  std::unique_ptr<ApiResponse> response = co_await request->close();
  Answer answer;
  answer.status = response->statusCode();
  answer.contentLength = response->contentLength();
  for (const char* name : {"location", "content-encoding"}) {
    if (auto value = response->header(name)) answer.headers[name] = *value;
  }
  // Reads the body to its end, which also frees the connection for another request. The limit
  // bounds how much is held in memory.
  Bytes body = co_await response->readAll(kMaxJsonAnswerBytes);
  answer.body.assign(body.begin(), body.end());
  co_return answer;
}

// Members are destroyed in reverse order: the transport goes first, while the server and the clock
// it was given still exist.
class ApiTransportTest : public ::testing::Test {
 protected:
  test::VirtualTime time;  // the connect limit's
  LocalServer server;
  std::unique_ptr<ApiTransport> transport = createTransport(time.clock);
};

TEST_F(ApiTransportTest, SetsHeadersWithoutAddingAndLeavesTheEncodingsAsked) {
  std::map<std::string, std::string> seen;
  server.on("/echo", [&](SoupServerMessage* message) {
    for (const char* name : {"x-trace", "accept-encoding", "user-agent", "content-type", "content-length"}) {
      seen[name] = requestHeader(message, name);
    }
    seen["body"] = requestBody(message);
    answer(message, 200, "ok");
  });
  transport->setUserAgent("ZelvoTest/1.0");

  // x-trace is set twice in different case, since header names ignore case. The second value must
  // replace the first; had it been added, the server would see both joined by a comma.
  Answer got = runTask(exchange(transport.get(), {"POST", server.url("/echo"),
                                                  {{"x-trace", "first"}, {"X-Trace", "second"},
                                                   {"accept-encoding", "gzip"},
                                                   {"content-type", "application/json; charset=utf-8"}},
                                                  R"({"a":1})"}));
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "ok");
  EXPECT_EQ(got.contentLength, 2);
  EXPECT_EQ(seen["x-trace"], "second");
  EXPECT_EQ(seen["accept-encoding"], "gzip");
  EXPECT_EQ(seen["user-agent"], "ZelvoTest/1.0");
  EXPECT_EQ(seen["content-type"], "application/json; charset=utf-8");
  // {"a":1} is 7 bytes long.
  EXPECT_EQ(seen["content-length"], "7");
  EXPECT_EQ(seen["body"], R"({"a":1})");
}

TEST_F(ApiTransportTest, InflatesGzipAndPassesOtherEncodingsThrough) {
  const std::string text(5000, 'z');
  const std::string brotliLike = "\x1b\x03\x00\xf8 not inflated here";
  server.on("/gzip", [&](SoupServerMessage* message) {
    answer(message, 200, gzipped(text), {{"content-encoding", "gzip"}});
  });
  server.on("/gzip-capitals", [&](SoupServerMessage* message) {
    // Names of content encodings ignore case, so the capital spelling has to be inflated too.
    answer(message, 200, gzipped(text), {{"content-encoding", "GZIP"}});
  });
  server.on("/gzip-empty", [&](SoupServerMessage* message) {
    // Zero bytes are not a complete gzip stream, so inflating them strictly would fail. The label
    // must not turn an empty answer into an error.
    answer(message, 200, "", {{"content-encoding", "gzip"}});
  });
  server.on("/gzip-304", [&](SoupServerMessage* message) {
    answer(message, 304, "", {{"content-encoding", "gzip"}});
  });
  server.on("/br", [&](SoupServerMessage* message) {
    answer(message, 200, brotliLike, {{"content-encoding", "br"}});
  });

  Answer gzip = runTask(exchange(transport.get(), {"GET", server.url("/gzip")}));
  EXPECT_EQ(gzip.body, text);
  EXPECT_EQ(gzip.contentLength, -1);  // the announced length was of the compressed body
  EXPECT_EQ(runTask(exchange(transport.get(), {"GET", server.url("/gzip-capitals")})).body, text);
  // Answers without a body keep their gzip label but read as empty.
  EXPECT_EQ(runTask(exchange(transport.get(), {"GET", server.url("/gzip-empty")})).body, "");
  EXPECT_EQ(runTask(exchange(transport.get(), {"GET", server.url("/gzip-304")})).status, 304);

  // An encoding the transport does not inflate keeps its label, and its length still describes the
  // bytes handed over.
  Answer br = runTask(exchange(transport.get(), {"GET", server.url("/br")}));
  EXPECT_EQ(br.body, brotliLike);
  EXPECT_EQ(br.headers["content-encoding"], "br");
  EXPECT_EQ(br.contentLength, static_cast<std::int64_t>(brotliLike.size()));
}

TEST_F(ApiTransportTest, FollowsRedirectsUnlessTurnedOff) {
  // The location is relative, so following it means resolving it against the address of the
  // request.
  server.on("/from", [](SoupServerMessage* message) { answer(message, 302, "", {{"location", "/to"}}); });
  server.on("/to", [](SoupServerMessage* message) { answer(message, 200, "there"); });

  Answer followed = runTask(exchange(transport.get(), {"GET", server.url("/from")}));
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "there");

  Call call{"GET", server.url("/from")};
  call.followRedirects = false;
  // With redirects off the 302 itself is the answer, and its location header stays readable for
  // the caller.
  Answer held = runTask(exchange(transport.get(), call));
  EXPECT_EQ(held.status, 302);
  EXPECT_EQ(held.headers["location"], "/to");
}

// Drops the response and lets a test wait on close alone. The request is borrowed and must outlive
// the task.
Task<void> closeRequest(ApiRequest* request) { co_await request->close(); }

TEST_F(ApiTransportTest, AbortFailsTheWaiter) {
  bool arrived = false;
  server.on("/hang", [&](SoupServerMessage* message) {
    arrived = true;
    soup_server_message_pause(message);  // never answers
  });
  std::unique_ptr<ApiRequest> request = runTask(transport->open("GET", server.url("/hang")));
  RunningTask waiting(closeRequest(request.get()));
  // Waits until the server has the request, so the abort hits one that is waiting for its answer
  // and not one still unsent.
  ASSERT_TRUE(test::runLoopUntil([&] { return arrived; }));
  EXPECT_FALSE(waiting.done());

  request->abort();
  ASSERT_TRUE(test::runLoopUntil([&] { return waiting.done(); }));
  // The waiter must be woken with the error; the wait above would fail if abort left it hanging.
  EXPECT_THROW(waiting.result(), TransportError);
}

TEST_F(ApiTransportTest, ReusesItsConnection) {
  std::set<int> clientPorts;
  server.on("/ping", [&](SoupServerMessage* message) {
    GSocketAddress* remote = soup_server_message_get_remote_address(message);
    // The client's port identifies its connection: a second connection would come from another
    // port and make the set larger than one.
    clientPorts.insert(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote)));
    answer(message, 200, "pong");
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(runTask(exchange(transport.get(), {"GET", server.url("/ping")})).body, "pong");
  EXPECT_EQ(clientPorts.size(), 1u);
}

// libsoup hands a connection that a request's open is still making to another request that waits for one. Giving
// up that open (its owner went away) must not fail the request that took the connection over.
Task<int> statusOf(ApiRequest* request) {
  std::unique_ptr<ApiResponse> response = co_await request->close();
  co_await response->drain();
  co_return response->statusCode();
}

TEST_F(ApiTransportTest, AnOpenGivenUpLeavesItsConnectionToWhoeverTookIt) {
  // Counts over all rounds and is not reset, hence the comparison with round + 1 below.
  int held = 0;
  server.on("/hold", [&](SoupServerMessage* message) {
    ++held;
    soup_server_message_pause(message);  // keeps the first connection busy
  });
  server.on("/ping", [&](SoupServerMessage* message) { answer(message, 200, "pong"); });
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // A new transport for each round starts without connections left from the round before.
    std::unique_ptr<ApiTransport> fresh = createTransport(time.clock);
    std::unique_ptr<ApiRequest> busy = runTask(fresh->open("GET", server.url("/hold")));
    // Both requests are opened before either is sent. Sending `busy` then occupies the first
    // connection, so `taker` has to wait for another one.
    std::unique_ptr<ApiRequest> taker = runTask(fresh->open("GET", server.url("/ping")));
    RunningTask holding(closeRequest(busy.get()));
    ASSERT_TRUE(test::runLoopUntil([&] { return held == round + 1; }));
    // An open that makes a new connection, and a request that is ready to send but finds no idle one.
    CancellationToken owner;
    // Must start before `taker` is sent, so that a connection is being made for it to take over.
    auto opening = std::make_unique<RunningTask<std::unique_ptr<ApiRequest>>>(
        withCancellation(owner, fresh->open("GET", server.url("/ping"))));
    RunningTask answered(statusOf(taker.get()));
    // Cancelled before the test turns the loop again, to give up the open while its connection is
    // still being made. The request that took it must still get its 200.
    owner.cancel();
    ASSERT_TRUE(test::runLoopUntil([&] { return answered.done(); }));
    EXPECT_EQ(answered.result(), 200);
    busy->abort();
    // Lets both tasks finish before the round ends and destroys the requests and the transport
    // they use.
    ASSERT_TRUE(test::runLoopUntil([&] { return holding.done() && opening->done(); }));
  }
}

// The address and the chunks are taken by value to outlive each wait. The length is announced
// before the first chunk, and may differ from what the chunks add up to.
Task<int> upload(ApiTransport* transport, std::string url, std::int64_t announced, std::vector<std::string> chunks) {
  std::unique_ptr<ApiRequest> request = co_await transport->open("POST", url);
  request->setContentLength(announced);
  for (std::string& chunk : chunks) co_await request->add(toBytes(chunk));
  std::unique_ptr<ApiResponse> response = co_await request->close();
  co_await response->drain();
  co_return response->statusCode();
}

TEST_F(ApiTransportTest, StreamsABodyOfAnnouncedLength) {
  std::string received;
  std::string length;
  server.on("/upload", [&](SoupServerMessage* message) {
    received = requestBody(message);
    length = requestHeader(message, "content-length");
    answer(message, 201, "");
  });
  // 100000 + 100000 + 7 = 200007 bytes. Different letters would show chunks that were lost or sent
  // out of order.
  std::vector<std::string> chunks{std::string(100000, 'a'), std::string(100000, 'b'), std::string(7, 'c')};
  EXPECT_EQ(runTask(upload(transport.get(), server.url("/upload"), 200007, chunks)), 201);
  EXPECT_EQ(length, "200007");
  EXPECT_EQ(received, chunks[0] + chunks[1] + chunks[2]);

  // A body that does not add up to its announced length fails the request.
  EXPECT_THROW(runTask(upload(transport.get(), server.url("/upload"), 10, {"12345"})), TransportError);
  // Both directions are covered: above, 5 bytes fall short of the 10 announced; here they exceed
  // 3.
  EXPECT_THROW(runTask(upload(transport.get(), server.url("/upload"), 3, {"12345"})), TransportError);
}

TEST_F(ApiTransportTest, RefusedConnectionFailsTheOpen) {
  int closedPort = 0;
  {
    // The server lives just for this block: it obtains a port that was free and gives it up again,
    // so that nothing listens there when the open connects.
    LocalServer gone;
    closedPort = gone.port();
  }
  // The error must come from open itself, as no request is sent here: opening already makes the
  // connection.
  EXPECT_THROW(runTask(transport->open("GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/")),
               TransportError);
}

// A TCP listener that never accepts: connecting succeeds, a TLS handshake never ends.
class SilentListener {
 public:
  // The kernel completes TCP connections for a listening socket up to its backlog without any
  // accept, so the client connects but its TLS greeting gets no reply.
  SilentListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(fd_, 8), 0);
    // The address was bound with port 0, so the port the system picked has to be read back.
    // `length` is passed by pointer because the call also writes to it.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST_F(ApiTransportTest, GivesUpConnectingAfterTenSeconds) {
  SilentListener listener;
  // The address has to be https: over plain HTTP the connection alone would be enough to finish
  // the open, and no limit would be reached.
  RunningTask opening(transport->open("GET", "https://127.0.0.1:" + std::to_string(listener.port()) + "/"));
  // Lets the open get under way and start its limit before the clock moves; time advanced earlier
  // would not count towards it.
  test::drainLoop();
  time.clock.advance(std::chrono::seconds(9));
  test::drainLoop();
  EXPECT_FALSE(opening.done());

  // 9 + 1 reaches exactly ten virtual seconds. The check after nine shows that the limit does not
  // strike early, and the test never waits those seconds in real time.
  time.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return opening.done(); }));
  EXPECT_THROW(opening.result(), TransportError);
}

}  // namespace
}  // namespace zelvo::api
