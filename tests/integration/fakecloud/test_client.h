#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvo::test {

struct HttpResult {
  guint status = 0;  // 0 when no answer arrived
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;  // the transport's failure, when there was one

  std::optional<std::string> header(const std::string& name) const;
};

// A plain libsoup client for tests of the service double. Only the asynchronous API: the synchronous one would wait
// for a server that runs on the same thread.
class TestHttpClient {
 public:
  // `decodeContent` false keeps compressed bodies as they came.
  explicit TestHttpClient(bool decodeContent = true);
  ~TestHttpClient();
  TestHttpClient(const TestHttpClient&) = delete;
  TestHttpClient& operator=(const TestHttpClient&) = delete;

  HttpResult send(const std::string& method, const std::string& url,
                  const std::vector<std::pair<std::string, std::string>>& headers = {},
                  const std::optional<std::string>& jsonBody = std::nullopt);
  // A request on its way, for a test that acts while it waits: `done` once its answer or failure came.
  struct Sending {
    bool done = false;
    HttpResult result;
  };
  std::shared_ptr<const Sending> start(const std::string& method, const std::string& url,
                                       const std::vector<std::pair<std::string, std::string>>& headers = {},
                                       const std::optional<std::string>& jsonBody = std::nullopt);

 private:
  SoupSession* session_;
};

// A WebSocket client that collects what it receives.
class TestSocket {
 public:
  ~TestSocket();
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;

  // Opens the socket, running the main loop until it opened or failed.
  static TestSocket open(const std::string& url);
  TestSocket(TestSocket&& other) noexcept;

  bool isOpen() const { return connection_ && !closed_; }
  void send(const std::string& text);
  // Runs the loop until `count` text messages arrived in all (or the socket closed).
  bool waitForMessages(size_t count);
  bool waitForClose();

  const std::vector<std::string>& messages() const { return messages_; }
  bool closed() const { return closed_; }
  gushort closeCode() const { return closeCode_; }
  const std::string& closeReason() const { return closeReason_; }
  guint refusedStatus() const { return refusedStatus_; }  // the HTTP status of a refused upgrade
  const std::string& error() const { return error_; }

 private:
  TestSocket() = default;
  void adopt(SoupWebsocketConnection* connection);

  SoupSession* session_ = nullptr;
  SoupWebsocketConnection* connection_ = nullptr;
  std::vector<std::string> messages_;
  bool closed_ = false;
  gushort closeCode_ = 0;
  std::string closeReason_;
  guint refusedStatus_ = 0;
  std::string error_;
};

}  // namespace zelvo::test
