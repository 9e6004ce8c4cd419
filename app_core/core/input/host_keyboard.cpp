/*
 * Translates the phone field's input kind and action words into the host's keyboard type and
 * action key. Both lookups walk a small fixed table and compare exactly, so case matters. A
 * missing or unknown word falls back to a default instead of failing.
 */
#include "core/input/host_keyboard.h"

#include <array>
#include <string_view>
#include <utility>

namespace zelvo::input {

HostKeyboardType HostKeyboard::typeFor(const std::optional<std::string>& kind) {
  // Several words may share one type: "number" and "number_password" both give the number
  // keyboard. "Email" with a capital matches nothing and gives text.
  static constexpr std::array<std::pair<std::string_view, HostKeyboardType>, 9> kTypes{{
      {"email", HostKeyboardType::emailAddress},
      {"number", HostKeyboardType::number},
      {"number_password", HostKeyboardType::number},
      {"decimal", HostKeyboardType::decimal},
      {"phone", HostKeyboardType::phone},
      {"url", HostKeyboardType::url},
      {"datetime", HostKeyboardType::datetime},
      {"multiline", HostKeyboardType::multiline},
      {"password", HostKeyboardType::visiblePassword},
  }};
  if (!kind) return HostKeyboardType::text;
  for (const auto& [word, type] : kTypes) {
    if (word == *kind) return type;
  }
  return HostKeyboardType::text;
}

HostInputAction HostKeyboard::actionFor(const std::optional<std::string>& action) {
  static constexpr std::array<std::pair<std::string_view, HostInputAction>, 6> kActions{{
      {"go", HostInputAction::go},
      {"search", HostInputAction::search},
      {"send", HostInputAction::send},
      {"next", HostInputAction::next},
      {"previous", HostInputAction::previous},
      {"none", HostInputAction::none},
  }};
  // Done has no row in the table; it is the answer for an absent action as well as an unknown one.
  if (!action) return HostInputAction::done;
  for (const auto& [word, value] : kActions) {
    if (word == *action) return value;
  }
  return HostInputAction::done;
}

}  // namespace zelvo::input
