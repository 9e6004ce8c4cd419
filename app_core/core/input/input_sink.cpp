/*
 * Passes each message on to the current deliverer, after logging it and remembering certain typed
 * texts on the way. Logging and remembering happen even when no deliverer is set.
 */
#include "core/input/input_sink.h"

#include <algorithm>

#include "core/util/debug_log.h"

namespace zelvo::input {

void ViewerInputSink::send(const api::StreamInput& message) {
  const auto& json = message.json();
  const auto type = json.find("type");
  if (type != json.end() && type->is_string()) {
    const std::string& name = type->get_ref<const std::string&>();
    // Touches are many and say where the user's fingers went: never logged.
    if (!name.starts_with("touch_")) {
      const auto key = json.find("key");
      // Only the type and key are logged, never the typed text. Without a key the line ends in a
      // space, trimmed below.
      std::string line = name + " " + (key != json.end() && key->is_string() ? key->get<std::string>() : "");
      while (!line.empty() && line.back() == ' ') line.pop_back();
      debugLog("viewer[input]", line);
    }
    const auto text = json.find("text");
    if (name == "text" && text != json.end() && text->is_string()) {
      const std::string& typed = text->get_ref<const std::string&>();
      if (std::any_of(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) > 126; })) {
        // A repeated text moves to the newest place, so it takes one slot and is dropped last.
        std::erase(sentTexts_, typed);
        sentTexts_.push_back(typed);
        if (sentTexts_.size() > kSentTexts) sentTexts_.pop_front();
      }
    }
  }
  if (deliver_) deliver_(json);
}

}  // namespace zelvo::input
