/*
 * Builds the JSON messages for touches, keys, text and rotation, and plans how a clipboard reaches
 * the phone. Optional keys are left out rather than sent empty. planPaste normalises the text,
 * cuts it to the limit, then sends one paste message if the gateway takes it and it fits, or else
 * types it line by line. Text limits count UTF-16 units, the message limit counts bytes.
 */
#include "core/api/gateway/stream_input.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace zelvo::api {
namespace {

// Valid UTF-8 with CR LF and lone CR turned into LF.
std::string normalisedLines(std::string_view text) {
  std::string raw(text);
  // GLib allocates the repaired copy, so it must be released with g_free.
  std::unique_ptr<char, decltype(&g_free)> valid(g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size())),
                                                 &g_free);
  std::string in(valid.get());
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair so that it gives one line end: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}

// The byte offset after the first `count` code points of valid UTF-8 `text` (its size when it has fewer).
// Bytes of `text` that hold at most `count` UTF-16 code units (the phone's own measure of text), never ending
// inside a character: a character beyond the basic plane counts two.
std::size_t afterCharacters(std::string_view text, std::size_t count) {
  const char* start = text.data();
  const char* end = start + text.size();
  const char* at = start;
  for (std::size_t units = 0; at < end;) {
    const std::size_t width = g_utf8_get_char(at) > 0xFFFF ? 2 : 1;
    // Stops before a character that would pass the limit. For "a" followed by an emoji, a count of
    // 2 keeps only the "a", and a count of 3 keeps both, 5 bytes in all. The text must be valid
    // UTF-8, as the GLib steps do not check it.
    if (units + width > count) break;
    units += width;
    at = g_utf8_next_char(at);
  }
  return static_cast<std::size_t>(std::min(at, end) - start);
}

}  // namespace

StreamInput StreamInput::touch(const char* type, std::optional<int> pointerId, double x, double y, double t) {
  nlohmann::ordered_json json;
  json["type"] = type;
  json["x"] = x;
  json["y"] = y;
  json["t"] = t;
  if (pointerId) json["pointer_id"] = *pointerId;
  return StreamInput(std::move(json));
}

StreamInput StreamInput::touchDown(std::optional<int> pointerId, double x, double y, double t) {
  return touch("touch_down", pointerId, x, y, t);
}
StreamInput StreamInput::touchMove(std::optional<int> pointerId, double x, double y, double t) {
  return touch("touch_move", pointerId, x, y, t);
}
StreamInput StreamInput::touchUp(std::optional<int> pointerId, double x, double y, double t) {
  return touch("touch_up", pointerId, x, y, t);
}

StreamInput StreamInput::key(std::string key, std::vector<std::string> modifiers) {
  nlohmann::ordered_json json;
  json["type"] = "key";
  json["key"] = std::move(key);
  if (!modifiers.empty()) json["modifiers"] = std::move(modifiers);
  return StreamInput(std::move(json));
}

StreamInput StreamInput::text(std::string text, bool paste) {
  nlohmann::ordered_json json;
  json["type"] = "text";
  json["text"] = std::move(text);
  if (paste) json["paste"] = true;
  return StreamInput(std::move(json));
}

StreamInput StreamInput::rotate() { return StreamInput(nlohmann::ordered_json{{"type", "rotate"}}); }

StreamInput StreamInput::orientation(int quarterTurns) {
  nlohmann::ordered_json json;
  json["type"] = "rotate";
  // The mask wraps any turn into 0 to 3: 4 becomes 0 and -1 becomes 3.
  json["rotation"] = quarterTurns & 3;
  return StreamInput(std::move(json));
}

std::string StreamInput::toString() const {
  // Broken UTF-8 is written as replacement characters; the default handler would throw, and text()
  // takes strings unchecked.
  return json_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Returns the messages in the order they must be sent, and sets cut when the end of the text was
// left out. An empty clipboard gives no messages.
PastePlan planPaste(std::string_view clipboard, bool gatewayPastesText) {
  PastePlan plan;
  std::string text = normalisedLines(clipboard);
  std::size_t kept = afterCharacters(text, kPasteCharacters);
  plan.cut = kept < text.size();
  text.resize(kept);
  if (text.empty()) return plan;

  if (gatewayPastesText) {
    auto whole = StreamInput::text(text, true);
    // The serialised size is what counts, as escaping makes it longer than the text: a line end
    // takes two bytes. A message that is too big falls through to typing.
    if (whole.toString().size() <= kPasteMessageBytes) {
      plan.messages.push_back(std::move(whole));
      return plan;
    }
  }
  std::string_view rest = text;
  for (bool first = true;; first = false) {
    std::size_t lineEnd = rest.find('\n');
    std::string_view line = rest.substr(0, lineEnd);
    // Enter goes between lines, so "a\n\nb" gives a, enter, enter, b, and a trailing line end
    // still gives its enter.
    if (!first) plan.messages.push_back(StreamInput::key("enter"));
    while (!line.empty()) {
      // The piece limit must be at least 2: with 1, a character of two units would give an empty
      // piece and the loop would not end.
      std::size_t piece = afterCharacters(line, kTypedPieceCharacters);
      plan.messages.push_back(StreamInput::text(std::string(line.substr(0, piece))));
      line.remove_prefix(piece);
    }
    if (lineEnd == std::string_view::npos) break;
    rest.remove_prefix(lineEnd + 1);
  }
  return plan;
}

StreamInput rotationStep(bool canSetRotation, int current) {
  // The step after 3 wraps to 0 inside orientation(). Without support for a set rotation, the
  // message names no target and current is unused.
  return canSetRotation ? StreamInput::orientation(current + 1) : StreamInput::rotate();
}

}  // namespace zelvo::api
