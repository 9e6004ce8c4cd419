#include "core/api/webrtc/input_channel_gate.h"

#include <string>

namespace zelvo::api {

namespace {

std::string typeOf(const nlohmann::ordered_json& message) {
  const auto type = message.find("type");
  return type != message.end() && type->is_string() ? type->get<std::string>() : std::string();
}

std::optional<std::int64_t> pointerOf(const nlohmann::ordered_json& message) {
  const auto pointer = message.find("pointer_id");
  if (pointer == message.end() || !pointer->is_number_integer()) return std::nullopt;
  return pointer->get<std::int64_t>();
}

}  // namespace

bool InputChannelGate::admit(const nlohmann::ordered_json& message, bool channelOpen) {
  const std::string type = typeOf(message);
  if (type != "touch_down" && type != "touch_move" && type != "touch_up") return channelOpen;

  const auto pointer = pointerOf(message);
  if (type == "touch_down") {
    if (channelOpen) {
      lostPointers_.erase(pointer);
    } else {
      lostPointers_.insert(pointer);
    }
    return channelOpen;
  }
  if (lostPointers_.contains(pointer)) {
    if (type == "touch_up") lostPointers_.erase(pointer);
    return false;
  }
  return channelOpen;
}

}  // namespace zelvo::api
