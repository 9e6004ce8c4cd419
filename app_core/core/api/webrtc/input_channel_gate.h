#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace zelvo::api {

// Decides whether an input message may go out on the "input" channel. A touch whose touch_down could not be
// delivered is suppressed to its end, so the phone never sees moves or a lift without their press.
class InputChannelGate {
 public:
  // `message` is a StreamInput's JSON; `channelOpen` whether the channel is open now.
  bool admit(const nlohmann::ordered_json& message, bool channelOpen);

 private:
  // Pointer ids whose touch_down was dropped; none stands for a touch without "pointer_id".
  std::set<std::optional<std::int64_t>> lostPointers_;
};

}  // namespace zelvo::api
