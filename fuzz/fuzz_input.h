#pragma once

// What every fuzzing driver shares: the input as text, and a way to split it into a selector and the rest.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvo::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The first byte picks one of `count` readers; the rest is that reader's input.
inline std::size_t takeSelector(std::string_view& text, std::size_t count) {
  if (text.empty()) return 0;
  const auto selector = static_cast<unsigned char>(text.front()) % count;
  text.remove_prefix(1);
  return selector;
}

}  // namespace zelvo::fuzz
