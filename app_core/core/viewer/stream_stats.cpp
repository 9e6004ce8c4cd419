/*
 * Turns the stream's measurements into what is sent and shown: a JSON report for the service, the
 * lines of the statistics overlay, the sync line, the stream label and the ping indicator. The
 * functions work on the values they are given; only LatencyMedian keeps state, its recent samples.
 * A value that was not measured stays apart from zero throughout: it is null in the report, left
 * out of the overlay and a dash in the sync line.
 */
#include "core/viewer/stream_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zelvo::viewer {

namespace {

std::optional<long long> msOf(const std::optional<api::Micros>& duration) {
  if (!duration) return std::nullopt;
  return wholeMs(*duration);
}

nlohmann::ordered_json orNull(const std::optional<long long>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::optional<long long> rounded(const std::optional<double>& value) {
  // llround has no defined result for NaN or infinity, so such values count as not measured.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return std::llround(*value);
}

// Negative numbers bring their own sign: 12 gives "+12", 0 gives "+0" and -7 gives "-7".
std::string signedMs(long long ms) { return (ms >= 0 ? "+" : "") + std::to_string(ms); }

std::string joined(const std::vector<std::string>& items) {
  std::string line;
  for (const std::string& item : items) {
    if (!line.empty()) line += kItemJoin;
    line += item;
  }
  return line;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because tolower is undefined for the negative values a plain char can
  // hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

models::ConnectionQuality latencyGrade(int ms) {
  // A latency that gets no quality counts as bad.
  return models::RegionLatency{.ms = ms}.quality().value_or(models::ConnectionQuality::bad);
}

int LatencyMedian::add(MonotonicTime now, int ms) {
  // The new sample goes in before the old ones are dropped; its own age is zero, so the list is
  // never empty at the median below. Dropping stops at the first sample still inside the window,
  // which relies on `now` not running backwards.
  samples_.emplace_back(now, ms);
  while (!samples_.empty() && now - samples_.front().first > kWindow) samples_.pop_front();
  std::vector<int> values;
  values.reserve(samples_.size());
  for (const auto& [at, value] : samples_) values.push_back(value);
  std::sort(values.begin(), values.end());
  // With an even count this is the upper of the two middle values: 40, 50, 90 and 200 give 90.
  return values[values.size() / 2];
}

long long wholeMs(api::Micros duration) {
  // The cast cuts toward zero and does not round, so 1999 microseconds are 1 ms.
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

nlohmann::ordered_json clientStatsPayload(const ClientStatsFacts& facts) {
  // Stands in when there is no timing yet, so each key below is still written, with null for
  // whatever has no value.
  static const api::StreamTiming kNone;
  const api::StreamTiming& timing = facts.timing ? *facts.timing : kNone;
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["t"] = facts.sentAtMs;
  payload["rtt_ms"] = orNull(msOf(timing.roundTrip));
  payload["rtt_source"] = facts.rttSource.value_or("ws ping");
  payload["pill_ms"] = facts.pillMs;
  payload["buf_ms"] = orNull(msOf(timing.videoBuffer));
  payload["abuf_ms"] = orNull(msOf(timing.audioBuffer));
  payload["vtarget_ms"] = orNull(msOf(timing.videoTarget));
  payload["atarget_ms"] = orNull(msOf(timing.audioTarget));
  payload["dec_ms"] = orNull(msOf(timing.decode));
  payload["fps"] = orNull(rounded(timing.fps));
  payload["kbps"] = orNull(rounded(timing.kbps));
  payload["lost"] = timing.lost;
  payload["moves_per_s"] = std::llround(facts.movesPerSecond);
  payload["path"] = timing.path ? nlohmann::ordered_json(*timing.path) : nlohmann::ordered_json(nullptr);
  if (facts.reconnectWhy) payload["reconnect_why"] = *facts.reconnectWhy;
  // The opening's facts go into each report until the caller marks them as sent. Platform, version
  // and kind of opening come only with the report that carries the first render time.
  if (!facts.firstRenderSent) {
    payload["picture_rendered"] = facts.pictureRendered || facts.firstRenderMs.has_value();
    if (facts.firstRenderMs) payload["first_render_ms"] = *facts.firstRenderMs;
    if (facts.openSteps) {
      nlohmann::ordered_json steps = nlohmann::ordered_json::object();
      for (const auto& [name, ms] : *facts.openSteps) steps[name] = ms;
      payload["open_steps_ms"] = std::move(steps);
    }
    if (facts.firstRenderMs) {
      payload["platform"] = "linux";
      payload["client_version"] = facts.clientVersion;
      payload["open_kind"] = facts.openKind;
    }
  }
  return payload;
}

std::string openKindOf(bool reopening, const std::optional<OpenSteps>& report) {
  if (!reopening) return "open";
  // A resume keeps the peer connection and so has no "ice" step. An empty list of steps also
  // counts as a resume, while a missing one counts as a reconnect.
  if (report && std::none_of(report->begin(), report->end(), [](const auto& step) { return step.first == "ice"; })) {
    return "resume";
  }
  return "reconnect";
}

std::optional<std::string> syncLine(const api::StreamTiming& timing) {
  if (!timing.avOffset) return std::nullopt;
  auto msOrDash = [](const std::optional<api::Micros>& value) {
    return value ? std::to_string(wholeMs(*value)) : std::string("-");
  };
  std::string line = "a/v " + std::to_string(wholeMs(*timing.avOffset)) + " ms";
  if (auto drift = rounded(timing.avDrift)) line += ", drift " + std::to_string(*drift) + " ms/min";
  line += ", buffers video " + msOrDash(timing.videoBuffer) + " ms / audio " + msOrDash(timing.audioBuffer) +
          " ms, audio arrival jitter " + msOrDash(timing.audioJitter) + " ms";
  return line;
}

std::string stepsText(const OpenSteps& steps) {
  std::string text;
  for (const auto& [name, ms] : steps) text += (text.empty() ? "" : ", ") + name + ": " + std::to_string(ms);
  return "{" + text + "}";
}

std::vector<std::string> statsLines(const StatsLinesInput& input) {
  // Opening wins over any timing still at hand; without timing only the pill's latency can be
  // shown.
  if (input.opening) return {"connecting\u2026"};
  if (!input.timing) return {std::to_string(input.pillMs) + " ms"};
  const api::StreamTiming& timing = *input.timing;
  std::vector<std::string> lines;

  std::vector<std::string> first;
  if (auto visible = timing.visible()) first.push_back("~" + std::to_string(wholeMs(*visible)) + " ms");
  first.push_back("rtt " + std::to_string(input.rttMs));
  if (timing.videoBuffer) first.push_back("buf " + std::to_string(wholeMs(*timing.videoBuffer)));
  if (timing.decode) first.push_back("dec " + std::to_string(wholeMs(*timing.decode)));
  if (timing.audioBuffer) first.push_back("abuf " + std::to_string(wholeMs(*timing.audioBuffer)));
  if (timing.audioJitter) first.push_back("ajit " + std::to_string(wholeMs(*timing.audioJitter)));
  if (timing.avOffset) first.push_back("a/v " + signedMs(wholeMs(*timing.avOffset)));
  // The limit is tested before rounding: 4.6 is left out although it would round to 5, and -5.2
  // shows as "drift -5/min".
  if (timing.avDrift && std::abs(*timing.avDrift) >= 5) {
    first.push_back("drift " + signedMs(std::llround(*timing.avDrift)) + "/min");
  }
  if (timing.path) first.push_back(*timing.path);
  if (auto codec = timing.codecLabel()) first.push_back(*codec);
  // An unknown state shows nothing; only a channel known to be closed is named.
  if (input.inputOpen && !*input.inputOpen) first.push_back("input: closed");
  if (input.multiTouch) first.push_back("multi-touch");
  if (input.droppedMoves > 0) first.push_back(std::to_string(input.droppedMoves) + " stale");
  lines.push_back(joined(first));

  std::vector<std::string> second;
  const auto fps = rounded(timing.fps);
  // "got" sets the rate that arrived here apart from the "made" item, so it is added only when
  // that item follows.
  if (fps) second.push_back((input.diagnosis ? "got " : "") + std::to_string(*fps) + " fps");
  std::optional<models::FrameDiagnosis> diagnosis;
  if (input.diagnosis) {
    // Kept beyond this block, because the explanation at the end must judge by the same decoded
    // rate as the label.
    diagnosis = input.diagnosis->withDecoded(timing.fps);
    second.push_back("made " + diagnosis->label());
  }
  if (auto kbps = rounded(timing.kbps)) second.push_back(std::to_string(*kbps) + " kbps");
  // Reads on from the kbps item before it, so the order of the two matters.
  if (auto available = rounded(timing.availableKbps)) second.push_back("of " + std::to_string(*available));
  if (input.movesPerSecond > 0) {
    second.push_back(std::to_string(std::llround(input.movesPerSecond)) + " moves/s");
  }
  if (!input.videoShown) second.push_back("png frames");
  if (timing.freezes > 0) {
    char frozen[32];
    // The count is in microseconds: 2345678 becomes "2.3".
    std::snprintf(frozen, sizeof frozen, "%.1f", static_cast<double>(timing.frozenFor.count()) / 1e6);
    second.push_back(std::to_string(timing.freezes) + " froze " + frozen + "s");
  }
  if (timing.keyframeRequests > 0) second.push_back(std::to_string(timing.keyframeRequests) + " keyframe");
  if (timing.lost > 0) second.push_back(std::to_string(timing.lost) + " lost");
  if (!second.empty()) lines.push_back(joined(second));

  if (diagnosis && diagnosis->isNotable()) lines.push_back(diagnosis->explanation());
  return lines;
}

// Spaces inside an item become no-break spaces while the separators are copied as they are, so a
// wrapped line breaks between items and "rtt 40" stays whole.
std::string statsLineForWrap(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 16);
  std::size_t start = 0;
  // Equality is let in so that a line ending in a separator still gets its empty last item, and
  // with it that separator.
  while (start <= line.size()) {
    // The last item has no separator after it; find() then returns npos, which min() turns into
    // the line's end.
    const std::size_t end = std::min(line.find(kItemJoin, start), line.size());
    // `start` tells that an item came before even if it was empty and left `out` empty.
    if (!out.empty() || start > 0) out += kItemJoin;
    for (char c : line.substr(start, end - start)) {
      if (c == ' ') {
        out += "\u00a0";
      } else {
        out += c;
      }
    }
    if (end == line.size()) break;
    start = end + kItemJoin.size();
  }
  return out;
}

std::string streamLabel(int width, int height, std::optional<double> fps) {
  std::vector<std::string> parts;
  if (width > 0 && height > 0) parts.push_back(std::to_string(width) + "\u00d7" + std::to_string(height));
  // A rate that rounds to 0, such as 0.4, is left out, as is a size with a zero side. With neither
  // known the label is empty.
  if (auto whole = rounded(fps); whole && *whole > 0) parts.push_back(std::to_string(*whole) + " FPS");
  return joined(parts);
}

PingLook pingLook(int ms, models::ConnectionQuality grade, const std::optional<std::string>& path, bool slow) {
  PingLook look;
  look.bars = grade.bars();
  look.slow = slow;
  // An unknown path equals no text, so it never counts as a relay.
  look.relayTcp = path == "relay TCP";
  if (grade == models::ConnectionQuality::reconnecting) {
    look.text = "Reconnecting";
  } else {
    // Any path other than "direct" adds the relay mark here, while the label below names the relay
    // only for "relay TCP".
    look.text = std::to_string(ms) + " ms" + (!path || *path == "direct" ? "" : " \u00b7 relay");
  }
  // The label keeps the latency even while reconnecting, when the visible text drops it.
  look.label = "Connection " + lowered(grade.name()) + ", " + std::to_string(ms) + " ms" +
               (look.relayTcp ? ", via relay" : "") + (slow ? ". " + std::string(kSlowText) : "");
  return look;
}

}  // namespace zelvo::viewer
