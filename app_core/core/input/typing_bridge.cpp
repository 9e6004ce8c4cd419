/*
 * Compares each new field value with the remembered text on both sides of the cursor and emits the
 * keys and text that make the same change on the phone. edit() picks the case: unchanged text goes
 * to moveTo(), a changed left side to update(), and other changes become deletes or a retype. New
 * text passes through send(), which splits it at line breaks and filters it. before_ and after_
 * must match the field, so a field put back to fresh() needs reset() as well, or the next edit is
 * compared with stale text.
 */
#include "core/input/typing_bridge.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace zelvo::input {

namespace {

bool isBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

std::u32string withoutPadding(const std::u32string& text) {
  std::u32string kept;
  kept.reserve(text.size());
  for (char32_t c : text) {
    if (c != TypingBridge::kPad) kept.push_back(c);
  }
  return kept;
}

std::size_t unpadded(const std::u32string& text, std::size_t from) {
  return static_cast<std::size_t>(
      std::count_if(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                    [](char32_t c) { return c != TypingBridge::kPad; }));
}

bool startsWith(const std::u32string& text, const std::u32string& head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

bool endsWith(const std::u32string& text, const std::u32string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string toUtf8(const std::u32string& text) {
  if (text.empty()) return {};
  std::unique_ptr<gchar, decltype(&g_free)> bytes(
      g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text.data()), static_cast<glong>(text.size()), nullptr,
                     nullptr, nullptr),
      &g_free);
  // GLib returns null for text it cannot convert, which gives an empty string here.
  return bytes ? std::string(bytes.get()) : std::string();
}

std::u32string toCodePoints(const std::string& text) {
  if (text.empty()) return {};
  glong length = 0;
  // Invalid bytes end the text where they start rather than throwing: the field only ever holds valid UTF-8.
  const gchar* end = nullptr;
  g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
  // The fast conversion does no checking of its own, so it gets only the bytes validated above.
  std::unique_ptr<gunichar, decltype(&g_free)> chars(
      g_utf8_to_ucs4_fast(text.data(), static_cast<glong>(end - text.data()), &length), &g_free);
  return chars ? std::u32string(reinterpret_cast<const char32_t*>(chars.get()), static_cast<std::size_t>(length))
               : std::u32string();
}

const std::u32string& TypingBridge::padding() {
  // Parentheses matter: braces would build a string of two characters instead of 32 pads.
  static const std::u32string kPadding(kPadLength, kPad);
  return kPadding;
}

FieldValue TypingBridge::fresh() {
  return FieldValue{.text = padding() + padding(),
                    .base = static_cast<int>(kPadLength),
                    .extent = static_cast<int>(kPadLength)};
}

bool TypingBridge::sendable(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) return true;
  return std::u32string_view(U" .,:;@_/+-").find(c) != std::u32string_view::npos;
}

TypingBridge::TypingBridge() { reset(); }

void TypingBridge::reset() {
  before_ = padding();
  after_ = padding();
  selectionLost_ = false;
}

bool TypingBridge::needsReset() const {
  // Padding counts too: from 32 on each side, 25 backspaces leave 7 and ask for a reset, as do 241
  // typed characters.
  return before_.size() < kResetSide || after_.size() < kResetSide || before_.size() + after_.size() > kResetWhole;
}

void TypingBridge::key(const std::string& name, std::size_t times) {
  for (std::size_t i = 0; i < times; ++i) {
    if (onKey) onKey(name);
  }
}

void TypingBridge::edit(const FieldValue& value) {
  const std::u32string& text = value.text;
  if (text == before_ + after_) {
    moveTo(value);
    return;
  }
  const std::size_t cursor =
      value.selectionValid() ? static_cast<std::size_t>(std::clamp<int>(value.extent, 0, static_cast<int>(text.size())))
                             : text.size();
  const std::u32string head = text.substr(0, cursor);
  const std::u32string tail = text.substr(cursor);
  if (tail == after_) {
    update(head);
    return;
  }
  if (head == before_ && endsWith(after_, tail)) {
    // Characters after the cursor went: one forward delete each.
    key("112", after_.size() - tail.size());
  } else if (endsWith(text, after_)) {
    // The cursor is not at the old boundary, but the right side is intact: when "ab|cd" turns into
    // "a|bXcd", this types X and moveTo() then steps back twice.
    update(text.substr(0, text.size() - after_.size()));
    moveTo(value);
    return;
  } else {
    if (startsWith(before_, head)) {
      // Padding that vanished with the text is not counted, but at least one backspace goes out.
      key("backspace", std::max<std::size_t>(1, unpadded(before_, head.size())));
    } else {
      retype(before_, head);
    }
    before_ = head;
  }
  after_ = tail;
}

void TypingBridge::update(const std::u32string& now) {
  if (now == before_) return;
  if (startsWith(now, before_)) {
    const std::u32string added = now.substr(before_.size());
    // Stored before sending, so a callback that reads before() sees the new text.
    before_ = now;
    send(added);
    return;
  }
  if (startsWith(before_, now)) {
    // Lost padding counts here: a backspace on an empty field shortens 32 pads to 31 and sends one
    // key.
    key("backspace", before_.size() - now.size());
  } else {
    retype(before_, now);
  }
  before_ = now;
}

void TypingBridge::retype(const std::u32string& old, const std::u32string& now) {
  std::size_t common = 0;
  while (common < old.size() && common < now.size() && old[common] == now[common]) ++common;
  // Going from "teh" to "the" shares one character, so two backspaces go out and then "he".
  key("backspace", unpadded(old, common));
  send(now.substr(common));
}

void TypingBridge::moveTo(const FieldValue& value) {
  if (value.composing) return;
  if (!value.selectionValid()) {
    selectionLost_ = true;
    return;
  }
  if (!value.collapsed()) return;
  const std::u32string full = before_ + after_;
  const std::size_t pos = static_cast<std::size_t>(std::clamp<int>(value.base, 0, static_cast<int>(full.size())));
  if (selectionLost_) {
    // After a lost selection the new position is adopted without cursor keys.
    selectionLost_ = false;
  } else {
    if (pos == before_.size()) return;
    if (pos < before_.size()) {
      key("21", before_.size() - pos);
    } else {
      key("22", pos - before_.size());
    }
  }
  before_ = full.substr(0, pos);
  after_ = full.substr(pos);
}

void TypingBridge::send(const std::u32string& text) {
  const bool hasBreak = std::any_of(text.begin(), text.end(), isBreak);
  // A lone break is typed as an enter key; if the paste is not taken, the text is typed line by
  // line below.
  if (text.size() > 1 && hasBreak && onWholePaste && onWholePaste(toUtf8(withoutPadding(text)))) return;
  bool firstLine = true;
  // The <= gives a text that ends in a break one more pass, which sends its enter key.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = start;
    while (end < text.size() && !isBreak(text[end])) ++end;
    if (!firstLine) key("enter");
    firstLine = false;
    std::u32string typed;
    std::u32string dropped;
    for (std::size_t i = start; i < end; ++i) {
      const char32_t c = text[i];
      if (c == kPad) continue;
      (!plainOnly || sendable(c) ? typed : dropped).push_back(c);
    }
    // Each line makes at most one call of each kind: with plainOnly set, "aéb" types "ab" and
    // reports "é".
    if (!typed.empty() && onText) onText(toUtf8(typed));
    if (!dropped.empty() && onDropped) onDropped(toUtf8(dropped));
    if (end >= text.size()) break;
    // CR LF is one break.
    start = end + ((text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n') ? 2 : 1);
  }
}

}  // namespace zelvo::input
