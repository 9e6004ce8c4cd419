#pragma once

// An outside phone for the gateway: a WebRTC peer of another stack (a browser page) that connects to the WebSocket
// "/v1/phone-relay" on the same server and answers the viewers' offers in place of the built-in phone. Messages both
// ways are the gateway's own shape, {"type", "payload"}: the phone gets "offer" and "ice" from the viewer and "bye"
// when the viewer leaves; it sends "answer" ({"sdp"}), "ice" and "log" ({"text"}, printed by the program).
// Candidates pass both ways only when they name a loopback address (or, when told, one of the private network of
// isolateOnPrivateNetwork), so that nothing is sent out of the machine, nor to its other interfaces.

#include <libsoup/soup.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "phone/glib_handles.h"
#include "phone/loopback_ice.h"

namespace zelvo::fakecloud {

class GatewayPeer;

class PhoneRelay {
 public:
  // The server must outlive this.
  explicit PhoneRelay(SoupServer* server);
  ~PhoneRelay();
  PhoneRelay(const PhoneRelay&) = delete;
  PhoneRelay& operator=(const PhoneRelay&) = delete;

  static constexpr const char* kPath = "/v1/phone-relay";

  // Whether an outside phone is connected now.
  bool isConnected() const;
  // Times an outside phone connected.
  int connections() const { return connections_; }

  // From the gateway: the viewer's messages for the phone. The viewer named last is the one the phone's answers
  // and candidates go to; what comes before the phone connects waits for it.
  void fromViewer(GatewayPeer& viewer, std::string_view type, const nlohmann::json& payload);
  // The viewer's socket ended: the phone is told, and nothing goes to that viewer any more.
  void viewerGone(GatewayPeer& viewer);

  // The network whose candidates pass (loopback unless set).
  CandidateNetwork candidates = CandidateNetwork::loopback;

  // Every "log" text of the phone, in order; also handed to `onLog`.
  const std::vector<std::string>& logs() const { return logs_; }
  std::function<void(const std::string&)> onLog;

 private:
  static void onConnect(SoupServer* server, SoupServerMessage* message, const char* path,
                        SoupWebsocketConnection* connection, gpointer self);
  void toPhone(std::string_view type, const nlohmann::json& payload);
  void fromPhone(const nlohmann::json& message);
  void dropPhone();
  // Whether a candidate message may pass: nothing the double relays may point a peer outside its network.
  bool passes(const nlohmann::json& payload) const;

  SoupServer* server_;
  GPtr<SoupWebsocketConnection> phone_;
  GatewayPeer* viewer_ = nullptr;
  std::vector<std::string> waiting_;
  std::vector<std::string> logs_;
  int connections_ = 0;
};

}  // namespace zelvo::fakecloud
