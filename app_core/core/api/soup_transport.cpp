// The libsoup implementation of the transport: the only code of the client that touches libsoup. It never attaches
// a logger and never writes headers, bodies or addresses anywhere, errors included.
#include <libsoup/soup.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "core/api/soup_transport.h"
#include "core/util/async/completer.h"
#include "core/util/async/gio.h"
#include "core/util/async/soup.h"
#include "core/util/async/spawn.h"
#include "core/util/ascii_text.h"
#include "core/util/async/with_timeout.h"
#include "core/util/clock.h"
#include "core/util/gptr.h"

namespace zelvo::api {
namespace {

constexpr gsize kBodyChunk = 64 * 1024;
// More than libsoup's default of 2 per host: a few 310 s bulk calls must not hold up every other request.
constexpr int kConnectionsPerHost = 16;
constexpr int kConnections = 64;

// Both ends of an in-process socket: libsoup reads a streamed request body from one while `add` writes the other.
// A socket rather than a pipe, so a write after the reader went away fails instead of raising SIGPIPE.
struct BodyPipe {
  GPtr<GIOStream> reader;
  GPtr<GIOStream> writer;
};

GPtr<GIOStream> streamOverFd(int fd) {
  GPtr<GSocket> socket(g_socket_new_from_fd(fd, nullptr));
  if (!socket) {
    close(fd);
    throw TransportError("could not prepare the request body");
  }
  return GPtr<GIOStream>(G_IO_STREAM(g_socket_connection_factory_create_connection(socket.get())));
}

BodyPipe openBodyPipe() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
    throw TransportError("could not prepare the request body");
  }
  GPtr<GIOStream> reader;
  try {
    reader = streamOverFd(fds[0]);
  } catch (...) {
    close(fds[1]);
    throw;
  }
  return {std::move(reader), streamOverFd(fds[1])};
}

// What a request and its answer share; also kept by the send running in the background.
struct Exchange {
  GPtr<SoupSession> session;
  GPtr<SoupMessage> message;
  CancellationToken abortToken;
  bool aborted = false;

  std::int64_t contentLength = -1;
  std::int64_t added = 0;
  Bytes gathered;  // the body when no length was announced
  BodyPipe pipe;   // the streamed body when one was
  bool started = false;
  bool closed = false;

  Completer<void> headArrived;
  bool headDone = false;
  GPtr<GInputStream> body;
  bool inflated = false;

  void abort() {
    aborted = true;
    abortToken.cancel();
  }
  bool streaming() const { return contentLength >= 0; }
};
using ExchangeRef = std::shared_ptr<Exchange>;

// One step of an exchange, ended by `abort` as well as by the awaiter. An abort surfaces as TransportError; the
// awaiter's own cancellation (its time limit) aborts the exchange and passes on as `Cancelled`.
template <typename T>
Task<T> guarded(ExchangeRef exchange, Task<T> step) {
  try {
    co_return co_await withCancellation(exchange->abortToken, std::move(step));
  } catch (const Cancelled&) {
    if (exchange->aborted) throw TransportError("the request was aborted");
    exchange->abort();
    throw;
  } catch (const GioError& error) {
    throw TransportError(error.what());
  }
}

// Waits until the session has a connection to the probe's host. libsoup lets a message queued meanwhile take over
// a connection that a preconnect is still opening, and a cancelled preconnect then fails that other message with
// "cancelled" though nobody cancelled it. So the attempt is never cancelled: a caller that stops waiting (its time
// limit, its owner gone) leaves it to end on its own, and whichever message took the connection keeps it.
Task<void> preconnect(GPtr<SoupSession> session, GPtr<SoupMessage> probe) {
  struct Attempt {
    Completer<void> done;
    GPtr<SoupMessage> probe;
  };
  auto attempt = std::make_unique<Attempt>(Attempt{{}, std::move(probe)});
  Future<void> connected = attempt->done.future();
  SoupMessage* message = attempt->probe.get();
  soup_session_preconnect_async(
      session.get(), message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
        GError* error = nullptr;
        soup_session_preconnect_finish(SOUP_SESSION(source), result, &error);
        try {
          throwIfGError(error);
          attempt->done.complete();
        } catch (...) {
          attempt->done.fail(std::current_exception());
        }
      },
      attempt.release());
  co_await connected;
}

Task<GPtr<GBytes>> readBytes(GPtr<GInputStream> stream) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_input_stream_read_bytes_async(stream.get(), kBodyChunk, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GBytes>(g_input_stream_read_bytes_finish(stream.get(), result, error));
      });
}

Task<void> writeAll(GPtr<GOutputStream> stream, Bytes bytes) {
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_output_stream_write_all_async(stream.get(), bytes.data(), bytes.size(), G_PRIORITY_DEFAULT, cancellable,
                                        callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        g_output_stream_write_all_finish(stream.get(), result, nullptr, error);
      });
}

// An empty body labelled gzip (a 304, a HEAD answer) must read as empty rather than as a truncated gzip stream.
bool mayHaveBody(SoupMessage* message) {
  SoupMessageHeaders* headers = soup_message_get_response_headers(message);
  SoupStatus status = soup_message_get_status(message);
  bool emptyByLength = soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
                       soup_message_headers_get_content_length(headers) == 0;
  return status != SOUP_STATUS_NO_CONTENT && status != SOUP_STATUS_NOT_MODIFIED && !emptyByLength &&
         g_strcmp0(soup_message_get_method(message), SOUP_METHOD_HEAD) != 0;
}

// Sends the message and settles `headArrived` with the answer's head or the failure. Runs detached, bound to the
// exchange's abort.
Task<void> send(ExchangeRef exchange) {
  try {
    GPtr<GInputStream> stream = co_await soupSend(exchange->session.get(), exchange->message.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(exchange->message.get());
    // libsoup's own decoder is off: gzip is inflated here and nothing else, so brotli reaches the caller intact.
    const char* encoding = soup_message_headers_get_list(headers, "content-encoding");
    if (encoding && asciiLower(asciiTrim(encoding)) == "gzip" && mayHaveBody(exchange->message.get())) {
      GPtr<GConverter> inflater(G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP)));
      stream = GPtr<GInputStream>(g_converter_input_stream_new(stream.get(), inflater.get()));
      exchange->inflated = true;
    }
    exchange->body = std::move(stream);
    exchange->headDone = true;
    exchange->headArrived.complete();
  } catch (const Cancelled&) {
    exchange->headDone = true;
    exchange->headArrived.fail(std::make_exception_ptr(TransportError("the request was aborted")));
  } catch (const std::exception& error) {
    exchange->headDone = true;
    exchange->headArrived.fail(std::make_exception_ptr(TransportError(error.what())));
  }
  // A streamed body nobody reads any more: a later `add` fails instead of waiting for ever.
  if (exchange->pipe.reader) g_io_stream_close(exchange->pipe.reader.get(), nullptr, nullptr);
}

void startSending(const ExchangeRef& exchange) {
  exchange->started = true;
  spawn("api", "send", send(exchange), exchange->abortToken);
}

Task<void> addBody(ExchangeRef exchange, Bytes bytes) {
  if (exchange->aborted) throw TransportError("the request was aborted");
  if (exchange->closed) throw std::logic_error("body added after close");
  auto size = static_cast<std::int64_t>(bytes.size());
  if (!exchange->streaming()) {
    exchange->gathered.insert(exchange->gathered.end(), bytes.begin(), bytes.end());
    exchange->added += size;
    co_return;
  }
  if (exchange->added + size > exchange->contentLength) {
    exchange->abort();
    throw TransportError("the body is longer than its announced length");
  }
  if (!exchange->started) {
    exchange->pipe = openBodyPipe();
    soup_message_set_request_body(exchange->message.get(), nullptr,
                                  g_io_stream_get_input_stream(exchange->pipe.reader.get()),
                                  exchange->contentLength);
    startSending(exchange);
  }
  if (exchange->headDone) throw TransportError("the answer came before the body was sent");
  exchange->added += size;
  GPtr<GOutputStream> output = gRef(g_io_stream_get_output_stream(exchange->pipe.writer.get()));
  co_await guarded(exchange, writeAll(std::move(output), std::move(bytes)));
}

class SoupResponse final : public ApiResponse {
 public:
  explicit SoupResponse(ExchangeRef exchange) : exchange_(std::move(exchange)) {}
  ~SoupResponse() override {
    if (!ended_) exchange_->abort();  // an unread body cannot go back to the pool
  }

  int statusCode() const override { return static_cast<int>(soup_message_get_status(exchange_->message.get())); }

  std::optional<std::string> header(std::string_view name) const override {
    const char* value = soup_message_headers_get_list(headers(), std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::int64_t contentLength() const override {
    if (exchange_->inflated || soup_message_headers_get_encoding(headers()) != SOUP_ENCODING_CONTENT_LENGTH) return -1;
    return soup_message_headers_get_content_length(headers());
  }

  Task<Bytes> read() override { return readChunk(exchange_, &ended_); }

 private:
  SoupMessageHeaders* headers() const { return soup_message_get_response_headers(exchange_->message.get()); }

  static Task<Bytes> readChunk(ExchangeRef exchange, bool* ended) {
    if (*ended) co_return Bytes();
    if (exchange->aborted) throw TransportError("the request was aborted");
    GPtr<GBytes> chunk = co_await guarded(exchange, readBytes(gRef(exchange->body.get())));
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) *ended = true;
    co_return Bytes(data, data + size);
  }

  ExchangeRef exchange_;
  bool ended_ = false;
};

class SoupRequest final : public ApiRequest {
 public:
  explicit SoupRequest(ExchangeRef exchange) : exchange_(std::move(exchange)) {}
  ~SoupRequest() override {
    if (!exchange_->closed) exchange_->abort();
  }

  void header(std::string_view name, std::string_view value) override {
    soup_message_headers_replace(soup_message_get_request_headers(exchange_->message.get()),
                                 std::string(name).c_str(), std::string(value).c_str());
  }

  void setContentLength(std::int64_t length) override {
    if (exchange_->started || exchange_->added > 0) throw std::logic_error("length announced after the body");
    exchange_->contentLength = length;
  }

  void setFollowRedirects(bool follow) override {
    if (follow) {
      soup_message_remove_flags(exchange_->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    } else {
      soup_message_add_flags(exchange_->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    }
  }

  Task<void> add(Bytes bytes) override { return addBody(exchange_, std::move(bytes)); }

  void abort() override { exchange_->abort(); }

  Task<std::unique_ptr<ApiResponse>> close() override { return finish(exchange_); }

 private:
  static Task<std::unique_ptr<ApiResponse>> finish(ExchangeRef exchange) {
    if (exchange->aborted) throw TransportError("the request was aborted");
    if (exchange->closed) throw std::logic_error("request closed twice");
    exchange->closed = true;
    if (exchange->streaming() && exchange->started) {
      if (exchange->added != exchange->contentLength) {
        exchange->abort();
        throw TransportError("the body is shorter than its announced length");
      }
      g_io_stream_close(exchange->pipe.writer.get(), nullptr, nullptr);
    } else {
      if (exchange->streaming() && exchange->contentLength != exchange->added) {
        exchange->abort();
        throw TransportError("the body is shorter than its announced length");
      }
      if (exchange->streaming() || !exchange->gathered.empty()) {
        GPtr<GBytes> body(g_bytes_new(exchange->gathered.data(), exchange->gathered.size()));
        soup_message_set_request_body_from_bytes(exchange->message.get(), nullptr, body.get());
        exchange->gathered = Bytes();
      }
      startSending(exchange);
    }
    try {
      co_await exchange->headArrived.future();
    } catch (const Cancelled&) {
      exchange->abort();
      throw;
    }
    co_return std::make_unique<SoupResponse>(exchange);
  }

  ExchangeRef exchange_;
};

class SoupTransport final : public ApiTransport {
 public:
  SoupTransport(TransportLimits limits, Clock& clock)
      : session_(soup_session_new_with_options("idle-timeout", static_cast<guint>(limits.idle.count()), "timeout", 0u,
                                               "max-conns", kConnections, "max-conns-per-host", kConnectionsPerHost,
                                               nullptr)),
        limits_(limits),
        clock_(clock) {
    soup_session_remove_feature_by_type(session_.get(), SOUP_TYPE_CONTENT_DECODER);
  }

  Task<std::unique_ptr<ApiRequest>> open(std::string method, std::string address) override {
    return openOn(gRef(session_.get()), std::move(method), std::move(address), limits_.connect, clock_);
  }

  void setUserAgent(const std::string& userAgent) override {
    userAgent_ = userAgent;
    g_object_set(session_.get(), "user-agent", userAgent.c_str(), nullptr);
  }
  std::string userAgent() const override { return userAgent_; }

 private:
  static Task<std::unique_ptr<ApiRequest>> openOn(GPtr<SoupSession> session, std::string method, std::string address,
                                                  std::chrono::milliseconds connectLimit, Clock& clock) {
    GPtr<SoupMessage> message(soup_message_new(method.c_str(), address.c_str()));
    if (!message) throw TransportError("not a valid address");

    // Wait for a pooled or new connection to the host, at most the connect limit.
    GPtr<SoupMessage> probe(soup_message_new_from_uri(SOUP_METHOD_HEAD, soup_message_get_uri(message.get())));
    CancellationToken limit;
    Timer timer = clock.startTimer(connectLimit, [limit]() mutable { limit.cancelAsTimedOut(); });
    try {
      co_await withCancellation(limit, preconnect(gRef(session.get()), std::move(probe)));
    } catch (const Cancelled&) {
      if (limit.isCancelled()) throw TransportError("no connection in time");
      throw;
    } catch (const GioError& error) {
      throw TransportError(error.what());
    }

    auto exchange = std::make_shared<Exchange>();
    exchange->session = std::move(session);
    exchange->message = std::move(message);
    co_return std::make_unique<SoupRequest>(std::move(exchange));
  }

  GPtr<SoupSession> session_;
  std::string userAgent_;
  TransportLimits limits_;
  Clock& clock_;
};

}  // namespace

std::unique_ptr<ApiTransport> createTransport(Clock& clock) { return createTransport(TransportLimits{}, clock); }

std::unique_ptr<ApiTransport> createTransport(TransportLimits limits, Clock& clock) {
  return std::make_unique<SoupTransport>(limits, clock);
}

}  // namespace zelvo::api
