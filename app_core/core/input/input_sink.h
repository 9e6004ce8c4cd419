#pragma once

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/api/gateway/stream_input.h"

namespace zelvo::input {

// The viewer's one road for input to the phone. Every message but touches is logged in one line; typed texts
// with characters beyond ASCII are remembered, so that the phone's clipboard echoing them back can be told apart.
class ViewerInputSink {
 public:
  static constexpr std::size_t kSentTexts = 20;
  // Hands a message to the media session; none while there is no session, and the message is dropped.
  using Deliver = std::function<void(const nlohmann::ordered_json&)>;

  explicit ViewerInputSink(Deliver deliver = nullptr) : deliver_(std::move(deliver)) {}

  void setDeliver(Deliver deliver) { deliver_ = std::move(deliver); }
  void send(const api::StreamInput& message);

  // Oldest first.
  const std::deque<std::string>& sentTexts() const { return sentTexts_; }

 private:
  Deliver deliver_;
  std::deque<std::string> sentTexts_;
};

}  // namespace zelvo::input
