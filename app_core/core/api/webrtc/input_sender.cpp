#include "core/api/webrtc/input_sender.h"

#include <utility>

namespace zelvo::api {

void InputSender::send(const nlohmann::ordered_json& message, InputChannel* channel, bool parked) {
  if (parked) return;
  const bool open = channel != nullptr && channel->isOpen();
  if (!gate_.admit(message, open)) return;

  const auto type = message.find("type");
  const bool move = type != message.end() && *type == "touch_move";
  if (move && channel->bufferedAmount() > kMaxBufferedForMoves) {
    ++staleMoves_;
    return;
  }
  if (move) ++sentMoves_;
  channel->sendText(message.dump());
}

int InputSender::takeSentMoves() { return std::exchange(sentMoves_, 0); }

}  // namespace zelvo::api
