#pragma once

#include <optional>
#include <string>

namespace zelvo::input {

// The host field's keyboard, following the phone's own field.
enum class HostKeyboardType { text, emailAddress, number, decimal, phone, url, datetime, multiline, visiblePassword };
enum class HostInputAction { done, go, search, send, next, previous, none };

struct HostKeyboard {
  static HostKeyboardType typeFor(const std::optional<std::string>& kind);
  static HostInputAction actionFor(const std::optional<std::string>& action);
};

}  // namespace zelvo::input
