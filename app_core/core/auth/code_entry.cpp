/*
 * Filters typed and pasted text down to the digits of a code and reports when the code is full.
 * The filters only return text; the caller applies it and then passes the whole new text to
 * CodeCompletion.
 */
#include "core/auth/code_entry.h"

namespace zelvo::auth {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string acceptedDigits(std::string_view current, std::string_view inserted) {
  std::string kept;
  // The test keeps the unsigned subtraction from wrapping when the code is already full. With four
  // digits entered, inserting "12-34" keeps "12".
  const std::size_t room = current.size() < kCodeLength ? kCodeLength - current.size() : 0;
  for (char c : inserted) {
    if (kept.size() == room) break;
    if (isDigit(c)) kept += c;
  }
  return kept;
}

std::optional<std::string> pastedCode(std::string_view clipboard) {
  std::string digits;
  for (char c : clipboard) {
    if (!isDigit(c)) continue;
    digits += c;
    if (digits.size() == kCodeLength) break;
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

std::optional<std::size_t> activeBox(std::size_t digits, bool focused) {
  if (!focused) return std::nullopt;
  return digits < kCodeLength ? digits : kCodeLength - 1;
}

std::optional<std::string> CodeCompletion::changed(const std::string& text) {
  // Comparing with the previous length makes this fire on the step to six only; swapping one
  // six-character text for another reports nothing.
  const bool completes = text.size() == kCodeLength && lastLength_ != kCodeLength;
  lastLength_ = text.size();
  if (completes) return text;
  return std::nullopt;
}

std::optional<std::string> CodeCompletion::submitted(const std::string& text) {
  if (text.size() == kCodeLength) return text;
  return std::nullopt;
}

}  // namespace zelvo::auth
