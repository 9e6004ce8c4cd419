/*
 * Counts and cuts UTF-8 text by code points, and uses that to hold an edited field to a limit.
 * formatEditUpdate compares the old and new text from both ends to find what was inserted, then
 * shortens the insertion rather than the text around it.
 */
#include "core/text/rune_limit.h"

#include <glib.h>

#include <algorithm>

namespace zelvo {

int runeLength(std::string_view text) {
  return static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::string_view runePrefix(std::string_view text, int count) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < count && at < end; ++i) {
    const char* next = g_utf8_find_next_char(at, end);
    // GLib gives null when no further character starts before end, so the last character takes the
    // step to end itself.
    at = next ? next : end;
  }
  return text.substr(0, static_cast<std::size_t>(at - text.data()));
}

std::string_view runeSlice(std::string_view text, int start, int end) {
  // A negative start counts as 0, and an end before the start gives an empty slice. From 2 to 5,
  // two characters are skipped and three taken.
  const std::string_view head = runePrefix(text, std::max(0, start));
  return runePrefix(text.substr(head.size()), std::max(0, end - std::max(0, start)));
}

namespace {

// Code points that `a` and `b` share at their start, and then at their end (not overlapping the start).
int commonPrefix(std::string_view a, std::string_view b) {
  int count = 0;
  const char* pa = a.data();
  const char* pb = b.data();
  const char* ea = a.data() + a.size();
  const char* eb = b.data() + b.size();
  while (pa < ea && pb < eb) {
    const char* na = g_utf8_find_next_char(pa, ea);
    const char* nb = g_utf8_find_next_char(pb, eb);
    if (!na) na = ea;
    if (!nb) nb = eb;
    // Whole characters are compared, not single bytes, because two different characters can share
    // their first bytes.
    if (std::string_view(pa, na - pa) != std::string_view(pb, nb - pb)) break;
    pa = na;
    pb = nb;
    ++count;
  }
  return count;
}

int commonSuffix(std::string_view a, std::string_view b, int limit) {
  int count = 0;
  const char* ea = a.data() + a.size();
  const char* eb = b.data() + b.size();
  while (count < limit && ea > a.data() && eb > b.data()) {
    const char* pa = g_utf8_find_prev_char(a.data(), ea);
    const char* pb = g_utf8_find_prev_char(b.data(), eb);
    if (!pa) pa = a.data();
    if (!pb) pb = b.data();
    if (std::string_view(pa, ea - pa) != std::string_view(pb, eb - pb)) break;
    ea = pa;
    eb = pb;
    ++count;
  }
  return count;
}

}  // namespace

TextEditValue RuneLimit::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const {
  const int length = runeLength(newValue.text);
  // A text within the limit passes untouched, its selection included.
  if (length <= limit) return newValue;

  const int prefix = commonPrefix(oldValue.text, newValue.text);
  const int oldLength = runeLength(oldValue.text);
  // The cap keeps the suffix from counting characters the prefix already holds: from "aa" to "aaa"
  // the prefix is 2, so the suffix may be at most 2 - 2 = 0.
  const int suffix = commonSuffix(oldValue.text, newValue.text, std::min(oldLength, length) - prefix);
  const int kept = prefix + suffix;
  if (kept <= limit) {
    // With a limit of 5, "abcd" edited to "abXYZcd" has prefix 2 and suffix 2, so one inserted
    // character fits: the text becomes "abXcd", with both selection ends at 3, just after the X.
    const int room = limit - kept;
    std::string text(runePrefix(newValue.text, prefix + room));
    text += runeSlice(newValue.text, length - suffix, length);
    return {std::move(text), {prefix + room, prefix + room}, std::nullopt};
  }
  // The shared parts alone exceed the limit, as when the old text was already too long, so the new
  // text is cut from its end. A negative limit also lands here and gives an empty text.
  const int cut = std::max(0, limit);
  return {std::string(runePrefix(newValue.text, cut)), {cut, cut}, std::nullopt};
}

}  // namespace zelvo
