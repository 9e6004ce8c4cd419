#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/api/webrtc/input_channel_gate.h"

namespace zelvo::api {

// The "input" data channel as the sender sees it; the WebRTC adapter implements it over its data channel.
class InputChannel {
 public:
  virtual ~InputChannel() = default;
  virtual bool isOpen() const = 0;
  virtual std::uint64_t bufferedAmount() const = 0;
  // One text message (never binary).
  virtual void sendText(const std::string& text) = 0;
};

// The media session's input road: what `sendInput` sends, drops and counts. Moves are shed while the channel is
// backed up; presses, lifts, keys and text never are.
class InputSender {
 public:
  // More buffered than this and a touch_move is dropped (exactly this much still sends).
  static constexpr std::uint64_t kMaxBufferedForMoves = 4096;

  // `channel` is null while the "input" channel does not exist; nothing goes out while `parked`.
  void send(const nlohmann::ordered_json& message, InputChannel* channel, bool parked);

  // touch_move messages dropped because the channel was backed up.
  int staleMoves() const { return staleMoves_; }
  // touch_move messages sent since the last call, then 0.
  int takeSentMoves();

 private:
  InputChannelGate gate_;
  int staleMoves_ = 0;
  int sentMoves_ = 0;
};

}  // namespace zelvo::api
