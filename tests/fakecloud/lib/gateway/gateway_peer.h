#pragma once

// One viewer connected to the gateway: its socket, its phone and everything it said.

#include <libsoup/soup.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/gateway_script.h"
#include "phone/fake_phone.h"
#include "phone/glib_handles.h"

namespace zelvo::fakecloud {

using TicketCheck = std::function<std::optional<std::string>(std::string_view ticket)>;

enum class TicketWay { none, address, message };

class GatewayPeer {
 public:
  // `ticket` is the percent-decoded ticket of the address, if it carried one.
  GatewayPeer(SoupWebsocketConnection* connection, std::optional<std::string> ticket, GatewayScript script,
              TicketCheck check, std::function<void(GatewayPeer&)> accepted);
  ~GatewayPeer();
  GatewayPeer(const GatewayPeer&) = delete;
  GatewayPeer& operator=(const GatewayPeer&) = delete;

  // Checks a ticket from the address at once, or waits for the first message. Separate from the constructor so
  // that the owner has stored the peer before `accepted` can run.
  void start();

  // Sends {"type", "payload"} unless the script keeps the gateway silent or the socket is gone.
  void send(std::string_view type, nlohmann::json payload = nlohmann::json::object());
  // Closes with a closing handshake.
  void close(int code, const std::string& reason);
  // Cuts the connection without a closing handshake: the viewer sees an abnormal end.
  void drop();
  // Sends the phone's answer with the announced capabilities (and "viewers" when scripted).
  void answer(const std::string& sdp);

  bool isOpen() const { return state_ != State::closed; }
  bool isAccepted() const { return state_ == State::accepted; }
  const std::string& deviceId() const { return deviceId_; }
  TicketWay ticketWay() const { return ticketWay_; }
  // Every message received, whole, in order (the auth message included).
  const std::vector<nlohmann::json>& received() const { return received_; }
  // The close code the viewer's socket ended with (0 while open).
  int closeCode() const { return closeCode_; }
  // None until the first offer.
  FakePhone* phone() { return phone_.get(); }

 private:
  enum class State { awaitingAuth, accepted, closed };

  void checkTicket(std::string_view ticket, TicketWay way);
  void handle(const nlohmann::json& message);
  void handleOffer(const nlohmann::json& payload);
  void onClosed();

  std::optional<std::string> addressTicket_;
  GPtr<SoupWebsocketConnection> connection_;
  GatewayScript script_;
  TicketCheck check_;
  std::function<void(GatewayPeer&)> accepted_;
  State state_ = State::awaitingAuth;
  TicketWay ticketWay_ = TicketWay::none;
  std::string deviceId_;
  std::vector<nlohmann::json> received_;
  std::unique_ptr<FakePhone> phone_;
  int closeCode_ = 0;
  guint dropTimer_ = 0;
  guint phoneRelease_ = 0;
};

}  // namespace zelvo::fakecloud
