#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::auth {

// Every code the service sends is six digits.
inline constexpr std::size_t kCodeLength = 6;

// What a typed insertion into a code of `current` keeps: its digits, as many as still fit.
std::string acceptedDigits(std::string_view current, std::string_view inserted);

// What a paste makes of the whole code: the first six digits of the clipboard's text, separators dropped; none when
// it holds no digit (the code then stays as it is).
std::optional<std::string> pastedCode(std::string_view clipboard);

// The box at the caret: the one after the last digit while the entry has the focus, the last one once the code is
// complete; none without the focus.
std::optional<std::size_t> activeBox(std::size_t digits, bool focused);

// Tells when a code becomes complete: once when the sixth digit arrives, again only after it was shortened (or
// cleared by its owner) and completed again.
class CodeCompletion {
 public:
  explicit CodeCompletion(std::size_t initialLength = 0) : lastLength_(initialLength) {}

  // The code when this change completed it.
  std::optional<std::string> changed(const std::string& text);
  // Enter or "done": the code whenever it has six characters, whether or not completion fired already.
  static std::optional<std::string> submitted(const std::string& text);

 private:
  std::size_t lastLength_;
};

}  // namespace zelvo::auth
