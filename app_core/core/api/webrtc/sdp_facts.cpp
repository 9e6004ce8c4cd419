#include "core/api/webrtc/sdp_facts.h"

#include <array>
#include <charconv>
#include <utility>

#include "core/util/ascii_text.h"

namespace zelvo::api {
namespace {

// Each line without its line break ("\r\n" or "\n").
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::string congestionFeedbackSummary(std::string_view sdp) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kFeedback = {{
      {"goog-remb", "remb"},
      {"ccm fir", "fir"},
      {"nack", "nack"},
  }};
  const std::string lower = asciiLower(sdp);
  // Transport-wide feedback works only with both halves: the feedback line and the sequence number extension.
  bool feedback = false;
  bool extension = false;
  forEachLine(lower, [&](std::string_view line) {
    if (line.starts_with("a=rtcp-fb:") && line.find("transport-cc") != std::string_view::npos) feedback = true;
    if (line.starts_with("a=extmap:") && line.find("transport-wide-cc") != std::string_view::npos) extension = true;
    return true;
  });
  std::string summary = feedback && extension ? "transport-cc"
                        : feedback            ? "transport-cc(feedback only, no extension)"
                        : extension           ? "transport-cc(extension only, no feedback)"
                                              : "";
  for (const auto& [marker, name] : kFeedback) {
    if (lower.find(marker) == std::string::npos) continue;
    if (!summary.empty()) summary += '+';
    summary += name;
  }
  return summary.empty() ? "NONE" : summary;
}

bool mentionsPlayoutDelay(std::string_view sdp) { return asciiLower(sdp).find("playout-delay") != std::string::npos; }

bool hasAudio(std::string_view sdp) {
  bool found = false;
  forEachLine(sdp, [&](std::string_view line) {
    if (!line.starts_with("m=audio ")) return true;
    std::string_view rest = line.substr(8);
    rest = rest.substr(0, rest.find(' '));
    unsigned port = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    found = error == std::errc() && end == rest.data() + rest.size() && !rest.empty() && port != 0;
    return false;
  });
  return found;
}

int candidateLines(std::string_view sdp) {
  int count = 0;
  forEachLine(sdp, [&](std::string_view line) {
    if (line.starts_with("a=candidate:")) ++count;
    return true;
  });
  return count;
}

std::string candidateType(std::string_view candidate) {
  const auto at = candidate.find(" typ ");
  if (at == std::string_view::npos) return "?";
  std::string_view rest = candidate.substr(at + 5);
  rest = rest.substr(0, rest.find(' '));
  return rest.empty() ? "?" : std::string(rest);
}

}  // namespace zelvo::api
