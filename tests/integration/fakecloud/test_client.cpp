/*
 * Wraps libsoup's asynchronous HTTP and WebSocket calls so that a test can use them as if they
 * blocked: a call is started, then the main loop runs until its callback has set a flag. The
 * server under test answers from that same loop, which is why the waiting must never block the
 * thread. Callbacks write into state that has to outlive them, held by a shared pointer for HTTP
 * and by the socket object itself for WebSocket signals. The destructors abort what is pending,
 * drop their references and then drain the loop, so leftover callbacks run before the test goes
 * on.
 */
#include "integration/fakecloud/test_client.h"

#include "support/main_loop.h"

#include <memory>
#include <utility>

namespace zelvo::test {

std::optional<std::string> HttpResult::header(const std::string& name) const {
  // Header names are compared without regard to case, and the first match wins when a header was
  // sent more than once.
  for (const auto& [key, value] : headers)
    if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return std::nullopt;
}

TestHttpClient::TestHttpClient(bool decodeContent) : session_(soup_session_new()) {
  if (!decodeContent) soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
}

TestHttpClient::~TestHttpClient() {
  // Aborting only cancels the requests; their callbacks are delivered by the loop, which is why it
  // is drained at the end.
  soup_session_abort(session_);
  g_object_unref(session_);
  drainLoop();
}

HttpResult TestHttpClient::send(const std::string& method, const std::string& url,
                                const std::vector<std::pair<std::string, std::string>>& headers,
                                const std::optional<std::string>& jsonBody) {
  const auto sending = start(method, url, headers, jsonBody);
  if (!runLoopUntil([&] { return sending->done; })) {
    // The watchdog fired: the request ends as failed.
    soup_session_abort(session_);
    // The cancellation also arrives through the callback, so the loop must run once more. The
    // result then carries status 0 and the error text.
    runLoopUntil([&] { return sending->done; }, std::chrono::seconds(5));
  }
  return sending->result;
}

std::shared_ptr<const TestHttpClient::Sending> TestHttpClient::start(
    const std::string& method, const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
    const std::optional<std::string>& jsonBody) {
  SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
  SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message);
  // Replacing means that a name given twice keeps its last value.
  for (const auto& [name, value] : headers) soup_message_headers_replace(requestHeaders, name.c_str(), value.c_str());
  // An empty string still counts as a body and sets the content type; only nullopt sends none. The
  // message holds its own reference to the bytes, so the local one is dropped.
  if (jsonBody) {
    GBytes* bytes = g_bytes_new(jsonBody->data(), jsonBody->size());
    soup_message_set_request_body_from_bytes(message, "application/json; charset=utf-8", bytes);
    g_bytes_unref(bytes);
  }

  // Held by the callback too, so that a caller that stopped waiting leaves it nothing dangling.
  struct Call {
    std::shared_ptr<Sending> sending = std::make_shared<Sending>();
    SoupMessage* message = nullptr;
  };
  // Owns the reference from soup_message_new until the callback has read the status and headers
  // from the message.
  auto* call = new Call{.message = message};
  // Copied before the request starts, because the callback deletes the Call.
  std::shared_ptr<const Sending> sending = call->sending;
  soup_session_send_and_read_async(
      session_, message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* done, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), done, &error);
        HttpResult& result = call->sending->result;
        if (error) {
          result.error = error->message;
          g_error_free(error);
        } else {
          // An HTTP refusal such as 404 is not a transport error and lands here too. After a real
          // transport failure the status stays 0.
          result.status = soup_message_get_status(call->message);
          SoupMessageHeadersIter iter;
          soup_message_headers_iter_init(&iter, soup_message_get_response_headers(call->message));
          const char* name = nullptr;
          const char* value = nullptr;
          while (soup_message_headers_iter_next(&iter, &name, &value)) result.headers.emplace_back(name, value);
        }
        if (body) {
          gsize size = 0;
          const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
          // GLib may return a null pointer for empty data, and a string must not be assigned from
          // null.
          result.body.assign(bytes ? bytes : "", size);
          g_bytes_unref(body);
        }
        g_object_unref(call->message);
        // Set last, because the waiting loops take this flag to mean that the result is complete.
        call->sending->done = true;
      },
      call);
  return sending;
}

TestSocket::~TestSocket() {
  if (connection_) {
    // The handlers hold a raw pointer to this object, so they go before the close below, whose
    // "closed" signal could otherwise reach a destroyed socket while the loop drains.
    g_signal_handlers_disconnect_by_data(connection_, this);
    if (soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
    g_object_unref(connection_);
  }
  if (session_) {
    soup_session_abort(session_);
    g_object_unref(session_);
  }
  drainLoop();
}

TestSocket::TestSocket(TestSocket&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)),
      messages_(std::move(other.messages_)),
      closed_(other.closed_),
      closeCode_(other.closeCode_),
      closeReason_(std::move(other.closeReason_)),
      refusedStatus_(other.refusedStatus_),
      error_(std::move(other.error_)) {
  // The signals were connected with the address of the old object, so they are disconnected there
  // and connected again for this one. The reference moves along without a new one being taken, and
  // the null left behind keeps the old destructor from closing the connection.
  if (SoupWebsocketConnection* connection = std::exchange(other.connection_, nullptr)) {
    g_signal_handlers_disconnect_by_data(connection, &other);
    adopt(connection);
  }
}

// Takes over the caller's reference; the destructor releases it.
void TestSocket::adopt(SoupWebsocketConnection* connection) {
  connection_ = connection;
  g_signal_connect(connection_, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes,
                                                          gpointer self) {
                     // Binary messages are dropped and so do not count in waitForMessages.
                     if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
                     gsize size = 0;
                     const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                     static_cast<TestSocket*>(self)->messages_.emplace_back(data ? data : "", size);
                   }),
                   this);
  g_signal_connect(connection_, "closed", G_CALLBACK(+[](SoupWebsocketConnection* c, gpointer self) {
                     auto* socket = static_cast<TestSocket*>(self);
                     socket->closed_ = true;
                     socket->closeCode_ = soup_websocket_connection_get_close_code(c);
                     const char* reason = soup_websocket_connection_get_close_data(c);
                     socket->closeReason_ = reason ? reason : "";
                   }),
                   this);
}

TestSocket TestSocket::open(const std::string& url) {
  TestSocket socket;
  socket.session_ = soup_session_new();
  SoupMessage* message = soup_message_new("GET", url.c_str());
  struct State {
    bool done = false;
    SoupWebsocketConnection* connection = nullptr;
    GError* error = nullptr;
  } state;
  soup_session_websocket_connect_async(
      socket.session_, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        s->connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &s->error);
        s->done = true;
      },
      &state);
  runLoopUntil([&] { return state.done; });
  // The callback writes into the state on this stack frame, so a connect that timed out is aborted
  // and waited for again.
  if (!state.done) {
    soup_session_abort(socket.session_);
    runLoopUntil([&] { return state.done; }, std::chrono::seconds(5));
  }
  if (state.connection) {
    socket.adopt(state.connection);
  } else {
    // A refused socket counts as closed, so later waits return at once. The status is what the
    // server answered instead of the upgrade, such as 401, or 0 when no answer came.
    socket.closed_ = true;
    socket.refusedStatus_ = soup_message_get_status(message);
    if (state.error) {
      socket.error_ = state.error->message;
      g_error_free(state.error);
    }
  }
  g_object_unref(message);
  return socket;
}

void TestSocket::send(const std::string& text) { soup_websocket_connection_send_text(connection_, text.c_str()); }

bool TestSocket::waitForMessages(size_t count) {
  // The wait also ends on a close, so the count is checked again: messages that arrived before the
  // close still give true.
  return runLoopUntil([&] { return messages_.size() >= count || closed_; }) && messages_.size() >= count;
}

bool TestSocket::waitForClose() { return runLoopUntil([&] { return closed_; }); }

}  // namespace zelvo::test
