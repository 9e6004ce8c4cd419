/*
 * Builds the sentences the viewer shows for a busy phone, a failed opening step, an error's cause
 * and coming maintenance. The text functions keep nothing between calls. MaintenanceWarnings does:
 * it remembers each pair of window start and mark it has warned about, so its caller can ask again
 * and again and get each text once.
 */
#include "core/viewer/viewer_texts.h"

#include <chrono>
#include <algorithm>
#include <cmath>

#include "core/util/failure_text.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::viewer {

namespace {
constexpr std::size_t kCauseLimit = 120;

// Code points of UTF-8 text, so a cut never splits a character.
std::string firstCodePoints(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    // Takes one lead byte, then the continuation bytes (10xxxxxx) that belong to it, so `at` stops
    // on a character boundary; "é" advances it by two but counts as one.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

std::size_t codePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}
}  // namespace

BusyTexts busyTexts(const std::string& code) {
  if (code == "phone_busy") return {"Phone is busy, retrying…", "The phone is still busy. Try again in a moment"};
  if (code == "phone_starting") {
    return {"Phone is starting, retrying…", "The phone is still starting. Try again in a moment"};
  }
  return {"Phone isn't ready, retrying…", "The phone still isn't ready. Try again in a moment"};
}

std::string stepSentence(StreamStep step, const std::string& gatewayHost) {
  switch (step) {
    case StreamStep::session: return "Could not start a stream session";
    case StreamStep::dial: return "Could not reach " + (gatewayHost.empty() ? std::string("the gateway") : gatewayHost);
    case StreamStep::webrtc: return "Stream handshake failed";
  }
  return "Stream handshake failed";
}

std::string causeOf(const std::string& text) {
  // Without a newline, find gives npos and substr keeps the whole text.
  std::string line(trimWhitespace(std::string_view(text).substr(0, text.find('\n'))));
  if (codePoints(line) <= kCauseLimit) return line;
  // 119 code points and the ellipsis make 120, so a cut line is never longer than an uncut one may
  // be.
  return firstCodePoints(line, kCauseLimit - 1) + "…";
}

std::string causeOf(std::exception_ptr error) { return causeOf(failureText(error)); }

std::optional<std::string> MaintenanceWarnings::due(const models::MaintenanceWindow& window,
                                                    const std::string& phoneName, Instant now) {
  const auto wait = window.startsAt - now;
  if (wait < std::chrono::seconds(0)) return std::nullopt;
  int mark = 0;
  if (wait <= std::chrono::seconds(60)) {
    mark = 1;
  } else if (wait <= std::chrono::seconds(300)) {
    mark = 5;
  } else {
    return std::nullopt;
  }
  // The insert fails when this start and mark were there already, which means the warning was
  // given. A window moved to another start counts as new.
  if (!warned_.insert({window.startsAt, mark}).second) return std::nullopt;
  // The last-minute warning uses up the five-minute one as well, so a clock set back can't bring
  // the earlier text after the later one.
  warned_.insert({window.startsAt, 5});
  const double seconds = std::chrono::duration<double>(wait).count();
  // Rounds up, so 61 s reads "2 minutes" and 290 s "5 minutes"; the lower bound turns a wait of
  // exactly 0 into "1 minute".
  const int minutes = std::clamp(static_cast<int>(std::ceil(seconds / 60)), 1, 5);
  const std::string prefix = window.message.empty() ? "Maintenance" : "Maintenance: " + window.message;
  return prefix + ". " + phoneName + " closes in " + (minutes == 1 ? "1 minute" : std::to_string(minutes) + " minutes") +
         ", at " + Fmt::clock(window.startsAt) + ".";
}

}  // namespace zelvo::viewer
