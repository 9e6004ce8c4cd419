#pragma once

#include <charconv>
#include <string>

namespace zelvo::ui {

// Appends a number to a kept look's key, exactly (two looks differing in any bit of it are two looks): the shortest
// text that reads back as the same double, without printf's cost on every cell of every frame.
inline void appendLookKey(std::string& key, double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  key.append(text, end.ptr);
  key.push_back('|');
}

}  // namespace zelvo::ui
