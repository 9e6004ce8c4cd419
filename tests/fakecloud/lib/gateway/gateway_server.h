#pragma once

// The stream gateway: the WebSocket "/v1/connect" on any SoupServer. The ticket comes in the address
// ("?ticket=…", percent-decoded) or as a first "auth" message; every accepted connection drives one phone.

#include <libsoup/soup.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/gateway_peer.h"
#include "gateway/gateway_script.h"

namespace zelvo::fakecloud {

class GatewayServer {
 public:
  // `check` answers the device id of a valid ticket, none for a refused one. The server must outlive this.
  GatewayServer(SoupServer* server, TicketCheck check);
  ~GatewayServer();
  GatewayServer(const GatewayServer&) = delete;
  GatewayServer& operator=(const GatewayServer&) = delete;

  // Applies to connections opened from now on.
  GatewayScript& script() { return script_; }

  // Every connection so far, open or closed, in the order they came.
  const std::vector<std::unique_ptr<GatewayPeer>>& peers() const { return peers_; }
  GatewayPeer* lastPeer() { return peers_.empty() ? nullptr : peers_.back().get(); }
  // Sends a message to every accepted connection that is still open.
  void broadcast(std::string_view type, const nlohmann::json& payload);

  // Upgrades answered with the scripted HTTP status.
  int refusedUpgrades() const { return refusedUpgrades_; }

  // Starts the phone's screen now, as a real phone's is produced whether anyone watches or not: its connections'
  // offers are then answered without building a capture and an encoder first. Throws when it does not start.
  void runScreen(const std::string& deviceId);

  // Called when a connection's ticket was accepted.
  std::function<void(GatewayPeer&)> onAccepted;

 private:
  static void onConnect(SoupServer* server, SoupServerMessage* message, const char* path,
                        SoupWebsocketConnection* connection, gpointer self);

  static void onEarly(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                      gpointer self);

  SoupServer* server_;
  int refusedUpgrades_ = 0;
  TicketCheck check_;
  GatewayScript script_;
  std::vector<std::unique_ptr<GatewayPeer>> peers_;
};

}  // namespace zelvo::fakecloud
