#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/util/async/task.h"

namespace zelvo::api {

class SocketWarmups;

// The upgrade request was answered with an ordinary HTTP status.
class SocketRefused : public std::runtime_error {
 public:
  explicit SocketRefused(int status);
  int status() const { return status_; }

 private:
  int status_;
};

// One incoming frame: a text frame's text, or a binary frame's bytes (`binary` true).
struct SocketFrame {
  bool binary = false;
  std::string data;
};

// What a socket tells its one listener. After `onError` the listener hears nothing more from that socket (the
// socket ends anyway); `onDone` comes once, when the socket has closed.
struct SocketListener {
  std::function<void(const SocketFrame&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

// A WebSocket client connection as the realtime channel and the gateway link use it.
class AppSocket {
 public:
  virtual ~AppSocket() = default;

  // Sends one text frame; nothing happens once the socket is closing.
  virtual void add(const std::string& text) = 0;
  // Starts the closing handshake (no code when none; the reason is cut to what a close frame holds) and resolves
  // once the socket has closed.
  virtual Task<void> close(std::optional<int> code = std::nullopt, std::string reason = {}) = 0;
  // Replaces the listener. What arrived before the first listener is delivered to it at once, in order.
  virtual void listen(SocketListener listener) = 0;

  // Read after the socket ended; none / "" when the closing handshake carried none.
  virtual std::optional<int> closeCode() const = 0;
  virtual std::string closeReason() const = 0;

  // Warms a connection to the socket's host in `warmups` for a socket opened soon after; nothing under test.
  static void prewarm(SocketWarmups& warmups, std::string uri);
};

using SocketHeaders = std::map<std::string, std::string>;

// Opens a WebSocket to `url` (ws or wss) with the given request headers, through the connection a recent warm-up of
// its host in `warmups` left open when there is one. Fails with SocketRefused when the server
// answered the upgrade with an HTTP status, otherwise with the transport's error (its text names the address
// after the redaction of debug lines; callers holding further secrets scrub it themselves).
Task<std::shared_ptr<AppSocket>> connectSocket(std::string url, SocketHeaders headers = {},
                                               SocketWarmups* warmups = nullptr);

}  // namespace zelvo::api
