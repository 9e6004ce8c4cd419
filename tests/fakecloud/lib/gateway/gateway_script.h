#pragma once

// What a gateway announces and which faults it plays, set by a test before the viewer connects.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "phone/fake_phone.h"

namespace zelvo::fakecloud {

class PhoneRelay;

enum class CloseMoment {
  accepted,  // as soon as the ticket is accepted
  offer,     // when the first offer arrives, instead of answering it
};

struct GatewayClose {
  int code = 1001;  // 4401 ticket refused, 4409 replaced, 4429 in use, 1001 going away, …
  std::string reason;
  CloseMoment when = CloseMoment::offer;
};

struct GatewayScript {
  // Sent with every answer; "auth_message" says the ticket may come as the first message.
  std::vector<std::string> capabilities = {"auth_message", "multi_touch", "set_rotation",
                                           "resume",       "paste_text",  "background_sessions"};
  // Never sends anything once the socket is open: no auth_ok, answer, pong or candidate.
  bool silent = false;
  std::optional<GatewayClose> close;
  // Answers the offer with this "error" code and "retrying" true ("phone_busy", "phone_starting", "busy", …).
  std::optional<std::string> busyCode;
  // Cuts the connection without a closing handshake this long after the socket opened.
  std::optional<std::chrono::milliseconds> dropAfter;
  // Closes with 4401 when the ticket comes as the first message instead of in the address.
  bool refuseAuthMessage = false;
  // Answers the upgrade with this HTTP status instead (429: too busy), counted in `refusedUpgrades`.
  std::optional<int> refuseUpgrade;
  // Message types answered with "unknown_type", beside those the gateway never knows.
  std::set<std::string> unsupported;
  // Sent as "viewers" after each answer; none sends nothing.
  std::optional<int> viewers = 1;
  // Leaves every offer after the first unanswered, as a gateway that cannot take the host's microphone or camera.
  bool ignoreReoffers = false;
  // A redial with "resume=1": answered "session_resume" resumed false with this reason instead of handing over the
  // phone of the ticket's earlier connection.
  std::optional<std::string> refuseResume;
  // How long the phone of a connection that ended stays for a resume before it is let go.
  std::chrono::milliseconds resumeHold{10000};
  // The phone's clipboard, answered to "clipboard_get" (`GatewayPeer::setClipboard` changes one connection's).
  std::string clipboardText;
  // The first this many "clipboard_get" of a connection are refused with the error "clipboard_failed".
  int clipboardRefusals = 0;
  PhoneOptions phone;
  // Screens running ahead of any viewer, by phone id (`GatewayServer::runScreen`): that phone's connections take
  // their pictures from it instead of starting a screen at the first offer.
  std::map<std::string, std::shared_ptr<PhoneScreen>> screens;
  // Hears each text message the built-in phone receives on "input", with the phone's id.
  std::function<void(const std::string& deviceId, const std::string& message)> onInput;
  // Hears each step of an open as the double sees it ("ticket", "offer", "answer" and the phone's own), with the
  // monotonic time it happened at, in microseconds: the benchmark lines them up with the viewer's steps.
  std::function<void(const std::string& deviceId, std::string_view step, std::int64_t atMicros)> onOpenStep;
  // Offers and candidates go to this outside phone instead of the built-in one; it must outlive the connections.
  PhoneRelay* relay = nullptr;
};

}  // namespace zelvo::fakecloud
