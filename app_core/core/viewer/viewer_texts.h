#pragma once

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/models/phone_parts.h"
#include "core/stream/phone_stream.h"
#include "core/util/time.h"

namespace zelvo::viewer {

// What the viewer says while the gateway reports the phone busy, and once the 135 s wait ran out.
struct BusyTexts {
  std::string loaderNote;
  std::string problem;
};
BusyTexts busyTexts(const std::string& code);

// The problem sentence of a failed opening step.
std::string stepSentence(StreamStep step, const std::string& gatewayHost);

// The first line of an error's text, trimmed; past 120 characters its first 119 and "…".
std::string causeOf(const std::string& text);
std::string causeOf(std::exception_ptr error);

// The maintenance warnings one window gives: one in its last five minutes, one in its last minute, never more.
class MaintenanceWarnings {
 public:
  // The toast text due at `now` for `window` of the phone named `phoneName`, once; none when nothing is due.
  std::optional<std::string> due(const models::MaintenanceWindow& window, const std::string& phoneName,
                                 Instant now);

 private:
  std::set<std::pair<Instant, int>> warned_;
};

}  // namespace zelvo::viewer
