#pragma once

// One viewer connected to the gateway: its socket, its phone and everything it said.

#include <libsoup/soup.h>

#include <cstdint>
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
class GatewayPeer;
// The earlier connection of the same ticket whose phone a resume may take over, or null.
using ResumeLookup = std::function<GatewayPeer*(const GatewayPeer& asking)>;

enum class TicketWay { none, address, message };

class GatewayPeer {
 public:
  // `ticket` is the percent-decoded ticket of the address, if it carried one.
  GatewayPeer(SoupWebsocketConnection* connection, std::optional<std::string> ticket, GatewayScript script,
              TicketCheck check, std::function<void(GatewayPeer&)> accepted);
  // A redial with "resume=1": once its ticket is accepted it answers "session_resume", taking over the phone (and
  // so the peer connection) of the connection `lookup` finds.
  void askResume(ResumeLookup lookup) { resumeLookup_ = std::move(lookup); }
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
  // The same messages as the text that arrived, keys in the order they were written.
  const std::vector<std::string>& receivedTexts() const { return receivedTexts_; }
  // The close code the viewer's socket ended with (0 while open).
  int closeCode() const { return closeCode_; }
  // None until the first offer.
  FakePhone* phone() { return phone_.get(); }
  // What the phone's clipboard holds from now on; `report` also tells the viewer unasked, as a phone does when
  // something is copied there.
  void setClipboard(std::string text, bool report = false);
  // An app on the phone opens or lets go of the host's microphone or camera: the gateway asks the viewer with
  // "mic_open" / "mic_close", or "camera_open" (its payload: "facing", "width", "height", "fps") / "camera_close".
  void openMic() { send("mic_open"); }
  void closeMic() { send("mic_close"); }
  void openCamera(nlohmann::json request) { send("camera_open", std::move(request)); }
  void closeCamera() { send("camera_close"); }
  // The payloads of the viewer's answers of one type ("mic_state" or "camera_state"), in order.
  std::vector<nlohmann::json> states(std::string_view type) const;
  // The ticket it was accepted with ("" before).
  const std::string& ticket() const { return ticket_; }
  bool askedResume() const { return static_cast<bool>(resumeLookup_); }
  // Whether its phone went to a later connection by a resume.
  bool handedOver() const { return handedOver_; }

 private:
  enum class State { awaitingAuth, accepted, closed };

  void checkTicket(std::string_view ticket, TicketWay way);
  void handle(const nlohmann::json& message, std::string text);
  void handleOffer(const nlohmann::json& payload);
  // Tells the script's open-step listener; `at` defaults to now.
  void noteStep(std::string_view step, std::optional<std::int64_t> at = std::nullopt);
  void onClosed();
  void answerResume();
  // Gives the phone and its voice to `next`; false without a phone.
  bool handPhoneTo(GatewayPeer& next);

  std::optional<std::string> addressTicket_;
  GPtr<SoupWebsocketConnection> connection_;
  GatewayScript script_;
  TicketCheck check_;
  std::function<void(GatewayPeer&)> accepted_;
  State state_ = State::awaitingAuth;
  TicketWay ticketWay_ = TicketWay::none;
  std::string deviceId_;
  std::vector<nlohmann::json> received_;
  std::vector<std::string> receivedTexts_;
  std::unique_ptr<FakePhone> phone_;
  // Where the phone's answers and candidates go; a resume points it at the new connection.
  std::shared_ptr<GatewayPeer*> voice_ = std::make_shared<GatewayPeer*>(this);
  ResumeLookup resumeLookup_;
  std::string ticket_;
  bool handedOver_ = false;
  int closeCode_ = 0;
  guint dropTimer_ = 0;
  guint phoneRelease_ = 0;
};

}  // namespace zelvo::fakecloud
