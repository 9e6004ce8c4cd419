#pragma once

#include <cstdio>
#include <string>

namespace zelvo::ui {

// Appends a number to a kept look's key, exactly (two looks differing in any bit of it are two looks).
inline void appendLookKey(std::string& key, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g|", value);
  key += text;
}

}  // namespace zelvo::ui
