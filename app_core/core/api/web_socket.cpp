#include "core/api/web_socket.h"

#include <libsoup/soup.h>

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
    errored_ = false;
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

  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
    auto* self = static_cast<SoupSocket*>(data);
    if (self->errored_ || !self->listener_.onData) return;
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    SocketFrame frame{type == SOUP_WEBSOCKET_DATA_BINARY, std::string(bytes ? bytes : "", size)};
    auto keep = self->shared_from_this();  // the listener may drop its last reference
    self->listener_.onData(frame);
  }

  static void onError(SoupWebsocketConnection*, GError* error, gpointer data) {
    auto* self = static_cast<SoupSocket*>(data);
    if (self->errored_) return;
    self->errored_ = true;
    auto failure = std::make_exception_ptr(GioError(error->domain, error->code, error->message ? error->message : ""));
    auto keep = self->shared_from_this();
    if (self->listener_.onError) self->listener_.onError(failure);
  }

  static void onClosed(SoupWebsocketConnection*, gpointer data) {
    auto* self = static_cast<SoupSocket*>(data);
    auto keep = self->shared_from_this();
    if (!self->closed_.isCompleted()) self->closed_.complete();
    if (!self->errored_ && self->listener_.onDone) self->listener_.onDone();
  }

  GPtr<SoupWebsocketConnection> connection_;
  SocketListener listener_;
  bool errored_ = false;
  Completer<void> closed_;
};

// Sockets share one session of their own: the API client's session carries its own settings and lifetime.
SoupSession* socketSession() {
  static GPtr<SoupSession> session(soup_session_new());
  return session.get();
}

Task<GPtr<SoupWebsocketConnection>> upgrade(GPtr<SoupMessage> message) {
  SoupSession* session = socketSession();
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        soup_session_websocket_connect_async(session, message.get(), nullptr, nullptr, G_PRIORITY_DEFAULT, cancellable,
                                             callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<SoupWebsocketConnection>(soup_session_websocket_connect_finish(session, result, error));
      });
}

}  // namespace

SocketRefused::SocketRefused(int status)
    : std::runtime_error("SocketRefused: HTTP " + std::to_string(status)), status_(status) {}

Task<std::shared_ptr<AppSocket>> connectSocket(std::string url, SocketHeaders headers) {
  GPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
  if (!message) throw std::invalid_argument("not a WebSocket address: " + redactSecrets(url));
  SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message.get());
  for (const auto& [name, value] : headers) soup_message_headers_replace(requestHeaders, name.c_str(), value.c_str());

  GPtr<SoupMessage> held = gRef(message.get());
  GPtr<SoupWebsocketConnection> connection;
  try {
    connection = co_await upgrade(std::move(held));
  } catch (const GioError& error) {
    int status = static_cast<int>(soup_message_get_status(message.get()));
    if (error.matches(SOUP_WEBSOCKET_ERROR, SOUP_WEBSOCKET_ERROR_NOT_WEBSOCKET) && status >= 200) {
      throw SocketRefused(status);
    }
    throw GioError(error.domain(), error.code(), "could not open " + url + ": " + error.what());
  }
  co_return std::make_shared<SoupSocket>(std::move(connection));
}

}  // namespace zelvo::api
