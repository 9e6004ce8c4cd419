#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace zelvo {

// How deep arrays and objects from outside (the network, files on disk) may nest. Service answers stay under ten
// levels; copying, writing or comparing a JSON value recurses once per level, so tens of thousands of levels would
// overflow the stack far from where the text came in.
inline constexpr std::size_t kMaxJsonDepth = 64;

// True when the arrays and objects of `text` nest no deeper than `limit`, counting brackets outside strings.
// Says nothing about whether the text is valid JSON.
bool jsonDepthWithin(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Parses JSON from outside. Invalid JSON, and JSON nested deeper than `kMaxJsonDepth`, give a discarded value
// (`is_discarded()`), as `parse(text, nullptr, false)` does for invalid JSON. Never throws.
template <class J = nlohmann::json>
J parseBoundedJson(std::string_view text) {
  if (!jsonDepthWithin(text)) return J(J::value_t::discarded);
  return J::parse(text, nullptr, false);
}

// The same, for callers that take failures as exceptions: throws `JsonTooDeep` or nlohmann's parse error.
struct JsonTooDeep : std::runtime_error {
  JsonTooDeep() : std::runtime_error("JSON nested too deep") {}
};
template <class J = nlohmann::json>
J parseBoundedJsonOrThrow(std::string_view text) {
  if (!jsonDepthWithin(text)) throw JsonTooDeep();
  return J::parse(text);
}

}  // namespace zelvo
