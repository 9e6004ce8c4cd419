#include "core/api/web_socket.h"

#include <libsoup/soup.h>

#include <vector>

#include "core/api/socket_prewarm.h"
#include "core/platform/host.h"
#include "core/util/async/completer.h"
#include "core/util/async/gio.h"
#include "core/util/gptr.h"
#include "core/util/redact.h"

namespace zelvo::api {
namespace {

// A close frame holds at most 125 bytes: two for the code, the rest for the reason. Cut whole characters.
std::string fitCloseReason(std::string reason) {
  constexpr std::size_t kMaxBytes = 123;
  if (reason.size() <= kMaxBytes) return reason;
  std::size_t cut = kMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  reason.resize(cut);
  return reason;
}

class SoupSocket final : public AppSocket, public std::enable_shared_from_this<SoupSocket> {
 public:
  explicit SoupSocket(GPtr<SoupWebsocketConnection> connection) : connection_(std::move(connection)) {
    g_signal_connect(connection_.get(), "message", G_CALLBACK(&SoupSocket::onMessage), this);
    g_signal_connect(connection_.get(), "error", G_CALLBACK(&SoupSocket::onError), this);
    g_signal_connect(connection_.get(), "closed", G_CALLBACK(&SoupSocket::onClosed), this);
  }
  ~SoupSocket() override { g_signal_handlers_disconnect_by_data(connection_.get(), this); }

  void add(const std::string& text) override {
    if (soup_websocket_connection_get_state(connection_.get()) != SOUP_WEBSOCKET_STATE_OPEN) return;
    // send_text wants a NUL-terminated string; our frames are JSON, which never holds a NUL.
    soup_websocket_connection_send_text(connection_.get(), text.c_str());
  }

  Task<void> close(std::optional<int> code, std::string reason) override {
    return closeAndWait(shared_from_this(), code, std::move(reason));
  }

  void listen(SocketListener listener) override {
    listener_ = std::move(listener);
    auto keep = shared_from_this();
    // What came before anyone listened, in order; the listener may replace itself meanwhile.
    for (auto& event : std::exchange(early_, {})) event();
  }

  std::optional<int> closeCode() const override {
    int code = soup_websocket_connection_get_close_code(connection_.get());
    return code == 0 ? std::nullopt : std::optional<int>(code);
  }
  std::string closeReason() const override {
    const char* data = soup_websocket_connection_get_close_data(connection_.get());
    return data ? data : "";
  }

 private:
  static Task<void> closeAndWait(std::shared_ptr<SoupSocket> self, std::optional<int> code, std::string reason) {
    auto state = soup_websocket_connection_get_state(self->connection_.get());
    if (state == SOUP_WEBSOCKET_STATE_OPEN) {
      // Code 0 sends a close frame without a status.
      std::string fitted = fitCloseReason(std::move(reason));
      soup_websocket_connection_close(self->connection_.get(), static_cast<gushort>(code.value_or(0)),
                                      code && !fitted.empty() ? fitted.c_str() : nullptr);
    }
    co_await self->closed_.future();
  }

  // Runs `event` now when someone listens, else when someone does.
  void deliver(std::function<void()> event) {
    if (!listening()) {
      early_.push_back(std::move(event));
      return;
    }
    auto keep = weak_from_this().lock();  // the listener may drop its last reference
    event();
  }
  bool listening() const { return listener_.onData || listener_.onError || listener_.onDone; }

  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
    auto* self = static_cast<SoupSocket*>(data);
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    SocketFrame frame{type == SOUP_WEBSOCKET_DATA_BINARY, std::string(bytes ? bytes : "", size)};
    self->deliver([self, frame = std::move(frame)] {
      if (!self->errored_ && self->listener_.onData) self->listener_.onData(frame);
    });
  }

  // libsoup 3.2 answers a close frame whose code it does not know with a protocol error, though it keeps the code
  // it read. The registered codes among them (1012 restart, 1013 try again later, 1014 bad gateway) are an
  // ordinary close: the socket ends with that code and no error.
  static bool isRegisteredCloseTakenForAnError(SoupWebsocketConnection* connection, const GError* error) {
    if (!g_error_matches(error, SOUP_WEBSOCKET_ERROR, SOUP_WEBSOCKET_CLOSE_PROTOCOL_ERROR)) return false;
    const int code = soup_websocket_connection_get_close_code(connection);
    return code == 1012 || code == 1013 || code == 1014;
  }

  static void onError(SoupWebsocketConnection* connection, GError* error, gpointer data) {
    auto* self = static_cast<SoupSocket*>(data);
    if (isRegisteredCloseTakenForAnError(connection, error)) return;
    auto failure = std::make_exception_ptr(GioError(error->domain, error->code, error->message ? error->message : ""));
    self->deliver([self, failure] {
      if (self->errored_) return;
      self->errored_ = true;
      if (self->listener_.onError) self->listener_.onError(failure);
    });
  }

  static void onClosed(SoupWebsocketConnection*, gpointer data) {
    auto* self = static_cast<SoupSocket*>(data);
    if (!self->closed_.isCompleted()) self->closed_.complete();
    self->deliver([self] {
      if (!self->errored_ && self->listener_.onDone) self->listener_.onDone();
    });
  }

  GPtr<SoupWebsocketConnection> connection_;
  SocketListener listener_;
  std::vector<std::function<void()>> early_;
  bool errored_ = false;
  Completer<void> closed_;
};

// Sockets share one session of their own: the API client's session carries its own settings and lifetime.
SoupSession* socketSession() {
  static GPtr<SoupSession> session(soup_session_new());
  return session.get();
}

// The upgrade as a one-shot result. The connection is wrapped inside libsoup's callback: it reads from the
// moment it exists, and whatever the server says before the awaiting task resumes must not be lost.
struct Upgrade {
  Completer<std::shared_ptr<AppSocket>> done;
  GPtr<SoupMessage> message;
  std::string url;

  static void finish(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Upgrade> self(static_cast<Upgrade*>(data));
    GError* error = nullptr;
    GPtr<SoupWebsocketConnection> connection(soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error));
    if (connection) {
      self->done.complete(std::make_shared<SoupSocket>(std::move(connection)));
      return;
    }
    try {
      GPtr<GError> owned(error);
      int status = static_cast<int>(soup_message_get_status(self->message.get()));
      if (g_error_matches(error, SOUP_WEBSOCKET_ERROR, SOUP_WEBSOCKET_ERROR_NOT_WEBSOCKET) && status >= 200) {
        throw SocketRefused(status);
      }
      if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) throw Cancelled();
      throw GioError(error->domain, error->code, "could not open " + self->url + ": " + error->message);
    } catch (...) {
      self->done.fail(std::current_exception());
    }
  }
};

}  // namespace

void AppSocket::prewarm(SocketWarmups& warmups, std::string uri) {
  if (!Host::underTest()) warmups.prewarm(std::move(uri));
}

SocketRefused::SocketRefused(int status)
    : std::runtime_error("SocketRefused: HTTP " + std::to_string(status)), status_(status) {}

Task<std::shared_ptr<AppSocket>> connectSocket(std::string url, SocketHeaders headers, SocketWarmups* warmups) {
  GPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
  if (!message) throw std::invalid_argument("not a WebSocket address: " + redactSecrets(url));
  SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message.get());
  for (const auto& [name, value] : headers) soup_message_headers_replace(requestHeaders, name.c_str(), value.c_str());

  GPtr<SoupSession> session;
  if (warmups) {
    auto warming = warmups->take(url);
    session = co_await std::move(warming);
  }
  if (!session) session = gRef(socketSession());

  CancellationToken token = co_await currentCancellation();
  auto upgrade = std::make_unique<Upgrade>();
  upgrade->message = gRef(message.get());
  upgrade->url = std::move(url);
  auto result = upgrade->done.future();
  soup_session_websocket_connect_async(session.get(), message.get(), nullptr, nullptr, G_PRIORITY_DEFAULT,
                                       token.gCancellable(), &Upgrade::finish, upgrade.release());
  co_return co_await result;
}

}  // namespace zelvo::api
