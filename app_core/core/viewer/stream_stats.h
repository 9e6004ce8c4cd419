#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/webrtc/stream_timing.h"
#include "core/models/phone_condition.h"
#include "core/models/region.h"
#include "core/util/clock.h"

namespace zelvo::viewer {

// An attempt's open steps in ms from its start, in order.
using OpenSteps = std::vector<std::pair<std::string, long long>>;

// The link grade of the latency the pill shows.
models::ConnectionQuality latencyGrade(int ms);

// The pill's latency: the median of the round trips of the last 10 s (the higher middle one for an even count).
class LatencyMedian {
 public:
  static constexpr std::chrono::seconds kWindow{10};
  int add(MonotonicTime now, int ms);
  void clear() { samples_.clear(); }
  std::size_t size() const { return samples_.size(); }

 private:
  std::deque<std::pair<MonotonicTime, int>> samples_;
};

// Whole milliseconds, truncated toward zero.
long long wholeMs(api::Micros duration);

// What one "client_stats" report says.
struct ClientStatsFacts {
  long long sentAtMs = 0;  // since the Unix epoch
  const api::StreamTiming* timing = nullptr;
  std::optional<std::string> rttSource;  // none: "ws ping"
  int pillMs = 0;
  double movesPerSecond = 0;
  std::optional<std::string> reconnectWhy;
  bool firstRenderSent = false;
  bool pictureRendered = false;            // the attempt drew its first picture, timed or not
  std::optional<long long> firstRenderMs;  // only for a timed attempt
  std::optional<OpenSteps> openSteps;
  std::string clientVersion;
  std::string openKind;
};
// The report's payload with its keys in the gateway's order; nulls written where the key is always present.
nlohmann::ordered_json clientStatsPayload(const ClientStatsFacts& facts);

// "open" for an attempt the user asked for; for an automatic one "resume" when the peer connection was kept (the
// reported steps have no "ice"), else "reconnect".
std::string openKindOf(bool reopening, const std::optional<OpenSteps>& report);

// The audio/video sync line (without its area), when the reading has an offset.
std::optional<std::string> syncLine(const api::StreamTiming& timing);

// "{session: 412, socket: 655}".
std::string stepsText(const OpenSteps& steps);

// What the statistics lines are drawn from.
struct StatsLinesInput {
  bool opening = false;
  const api::StreamTiming* timing = nullptr;
  int pillMs = 0;
  int rttMs = 0;
  double movesPerSecond = 0;
  bool videoShown = true;
  std::optional<bool> inputOpen;  // none without a media session
  bool multiTouch = false;
  int droppedMoves = 0;
  std::optional<models::FrameDiagnosis> diagnosis;
};
std::vector<std::string> statsLines(const StatsLinesInput& input);
// A line that wraps only between its items: blanks inside an item become no-break spaces.
std::string statsLineForWrap(std::string_view line);

// "360×640 · 30 FPS", either part alone, or "".
std::string streamLabel(int width, int height, std::optional<double> fps);

// The tray's latency pill.
struct PingLook {
  int bars = 0;
  std::string text;
  std::string label;  // its one accessibility label
  bool relayTcp = false;  // the text turns orange
  bool slow = false;
};
PingLook pingLook(int ms, models::ConnectionQuality grade, const std::optional<std::string>& path, bool slow);

inline constexpr std::string_view kItemJoin = " \u00b7 ";
inline constexpr std::string_view kSlowText = "Your internet is slow";

}  // namespace zelvo::viewer
