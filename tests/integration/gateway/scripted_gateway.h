#pragma once

// A small stream gateway for the link's tests: a WebSocket "/v1/connect" on 127.0.0.1 that records what each
// connection asked for and received, and sends only what the test says.

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::test {

struct GatewayPeerRecord {
  std::string rawQuery;                        // as it came, still encoded
  std::map<std::string, std::string> params;   // percent-decoded
  std::map<std::string, std::string> headers;  // the request headers we look at
  std::vector<nlohmann::json> received;
  SoupWebsocketConnection* connection = nullptr;
  bool closed = false;
  int closeCode = 0;  // what the client sent, when it closed first
  std::string closeReason;

  std::vector<std::string> receivedTypes(bool withPings = false) const;
};

class ScriptedGateway {
 public:
  ScriptedGateway();
  ~ScriptedGateway();
  ScriptedGateway(const ScriptedGateway&) = delete;
  ScriptedGateway& operator=(const ScriptedGateway&) = delete;

  // "ws://127.0.0.1:<port>"
  std::string base() const { return base_; }

  const std::vector<std::unique_ptr<GatewayPeerRecord>>& peers() const { return peers_; }
  GatewayPeerRecord& last() { return *peers_.back(); }
  bool waitForPeers(std::size_t count);
  bool waitForReceived(std::size_t count, bool withPings = false);

  void send(const std::string& type, const nlohmann::json& payload = nlohmann::json::object());
  void sendRaw(const std::string& text);

 private:
  static void onSocket(SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* connection,
                       gpointer self);

  SoupServer* server_ = nullptr;
  std::string base_;
  std::vector<std::unique_ptr<GatewayPeerRecord>> peers_;
};

}  // namespace zelvo::test
