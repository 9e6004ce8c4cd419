#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::api {

// One input event for the phone, sent as compact JSON on the "input" data channel. Immutable; keys are written
// in the order the phone side expects ("type" first).
class StreamInput {
 public:
  // Positions are fractions of the phone picture (0..1 from its top-left), `t` the event time in milliseconds.
  static StreamInput touchDown(std::optional<int> pointerId, double x, double y, double t);
  static StreamInput touchMove(std::optional<int> pointerId, double x, double y, double t);
  static StreamInput touchUp(std::optional<int> pointerId, double x, double y, double t);
  // A key name ("enter", "back", …) or an Android key code as decimal text; "modifiers" only when not empty.
  static StreamInput key(std::string key, std::vector<std::string> modifiers = {});
  // "paste" is written only for a paste, never as false.
  static StreamInput text(std::string text, bool paste = false);
  // One step of rotation.
  static StreamInput rotate();
  // A target orientation in quarter turns, taken modulo 4 (its two lowest bits, so -1 gives 3).
  static StreamInput orientation(int quarterTurns);

  const nlohmann::ordered_json& json() const { return json_; }
  std::string toString() const;
  bool operator==(const StreamInput& other) const { return json_ == other.json_; }

 private:
  explicit StreamInput(nlohmann::ordered_json json) : json_(std::move(json)) {}
  static StreamInput touch(const char* type, std::optional<int> pointerId, double x, double y, double t);

  nlohmann::ordered_json json_;
};

// A clipboard text as messages for the phone.
struct PastePlan {
  std::vector<StreamInput> messages;
  bool cut = false;  // the text was longer than kPasteCharacters: tell the user only the start went
};

inline constexpr std::size_t kPasteCharacters = 20000;
inline constexpr std::size_t kPasteMessageBytes = 60000;
inline constexpr std::size_t kTypedPieceCharacters = 500;
inline constexpr std::string_view kPasteCutNotice = "Pasted the first 20k characters";

// Line breaks become line feeds and the text is cut to its first 20000 characters. A gateway that pastes text
// ("paste_text") gets one "text" message with "paste" true when it is at most 60000 bytes of JSON; otherwise the
// text is typed: line by line with "enter" between lines, each line in "text" pieces of at most 500 characters.
// Lengths are UTF-16 code units, as the phone counts them; no piece ends inside a character.
PastePlan planPaste(std::string_view clipboard, bool gatewayPastesText);

// The rotation input for one step on from `current` quarter turns: the target orientation where the gateway can
// set it ("set_rotation"), else a plain step.
StreamInput rotationStep(bool canSetRotation, int current);

}  // namespace zelvo::api
