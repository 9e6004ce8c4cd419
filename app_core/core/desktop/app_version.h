#pragma once

#include <string_view>

namespace zelvo {

// The dotted version comparison the release check uses.
class AppVersion {
 public:
  AppVersion() = delete;

  // This build's version.
  static std::string_view current();

  // True when this build's version is lower than `other`.
  static bool isBelow(std::string_view other);

  // True when `own` is lower than `other`: both must begin (after white space) with a digit; parts split on "." count
  // as their leading digits (0 without any), a missing part as 0. Digit runs compare as text, so any length works.
  static bool isBelow(std::string_view own, std::string_view other);
};

}  // namespace zelvo
