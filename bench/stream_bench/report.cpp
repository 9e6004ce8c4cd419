/*
 * Turns the rounds gathered per receiver into two stdout tables: medians with their spread, then
 * the timing of the steps inside an open. printReport walks the rows of measures(), draws each
 * row's values through spreadIn and formats them with spreadCell and ratioCell. It ends by calling
 * printOpenSteps, which reads each round's steps map instead. A receiver without rounds shows as
 * "-" or is left out.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace zelvo::bench {
namespace {

// Named, unlike the lambdas in measures(), because the warmed rows of printReport read the same
// value.
double openMs(const RoundResult& r) { return r.openMs; }

Spread spreadFor(const Rounds& rounds, double (*measure)(const RoundResult&)) {
  std::vector<double> values;
  for (const auto& round : rounds) values.push_back(measure(round));
  return spreadOf(std::move(values));
}

}  // namespace

std::string spreadCell(const std::optional<Spread>& spread) {
  if (!spread) return "-";
  char text[64];
  // CPU seconds per second are small numbers: a third decimal keeps them apart.
  const char* format = spread->high < 1 ? "%8.3f [%.3f-%.3f]" : "%8.2f [%.2f-%.2f]";
  // The high end picks the format for all three numbers: a high of 0.431 prints the cell with
  // three decimals, a high of 1.02 prints even a low of 0.981 as 0.98.
  std::snprintf(text, sizeof text, format, spread->median, spread->low, spread->high);
  return text;
}

std::string ratioCell(const std::optional<Spread>& mine, const std::optional<Spread>& theirs) {
  // A baseline median of zero would divide by zero, so it counts as no ratio.
  if (!mine || !theirs || theirs->median <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", mine->median / theirs->median);
  return text;
}

const std::vector<Measure>& measures() {
  // Built on the first call and kept. The lambdas capture nothing, which lets them convert to the
  // plain function pointer in Measure. The goals are text for the last column and are not checked
  // against the ratio.
  static const std::vector<Measure> all = {
      {"latency p50 (ms)", [](const RoundResult& r) { return r.latencyP50Ms; }, "<= 1.05"},
      {"latency p95 (ms)", [](const RoundResult& r) { return r.latencyP95Ms; }, ""},
      {"cold open (ms)", &openMs, "<= 0.85"},
      {"CPU s per video s", [](const RoundResult& r) { return r.cpuPerVideoSecond; }, "<= 1.00"},
      {"CPU main thread", [](const RoundResult& r) { return r.mainThreadCpuPerVideoSecond; }, ""},
      {"peak RSS (MB)", [](const RoundResult& r) { return r.peakRssMb; }, ""},
      {"pictures per s", [](const RoundResult& r) { return r.fps; }, ""},
  };
  return all;
}

std::optional<Spread> spreadIn(const std::map<std::string, Rounds>& results, const std::string& name,
                               const Measure& measure) {
  const auto found = results.find(name);
  // Without this, spreadOf would answer zeros for an empty list and the table would show them as
  // measured.
  if (found == results.end() || found->second.empty()) return std::nullopt;
  return spreadFor(found->second, measure.value);
}

Spread spreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // For 4, 1, 3, 2 the sorted middle is index 2, so the median is (2 + 3) / 2 = 2.5; an odd count
  // takes the middle value itself.
  const double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back()};
}

void printReport(const std::map<std::string, Rounds>& results) {
  std::printf("\n%-18s  %-28s  %-28s  %-13s  %s\n", "median [min-max]", "ours", "baseline", "ours/baseline", "goal");
  for (const Measure& row : measures()) {
    const auto mine = spreadIn(results, "ours", row);
    const auto theirs = spreadIn(results, "baseline", row);
    std::printf("%-18s  %-28s  %-28s  %-13s  %s\n", row.label, spreadCell(mine).c_str(), spreadCell(theirs).c_str(),
                ratioCell(mine, theirs).c_str(), row.goal);
  }
  // Warmed opens are measured on our side only; their goal is absolute.
  const Measure open{"", &openMs, ""};
  for (const auto& [name, label] :
       {std::pair{"ours-warmed", "warmed open (ms)"}, std::pair{"ours-promoted", "promoted open (ms)"}}) {
    if (const auto spread = spreadIn(results, name, open)) {
      std::printf("%-18s  %-28s  %-28s  %-13s  %s\n", label, spreadCell(spread).c_str(), "-", "-", "<= 150 ms");
    }
  }
  printOpenSteps(results);
}

void printOpenSteps(const std::map<std::string, Rounds>& results) {
  // In the order an open reaches them; "double ..." are the service double's own, from its log.
  static const std::pair<const char*, const char*> steps[] = {
      {"session", "stream session"},
      {"double ticket", "  double: ticket taken"},
      {"socket", "gateway dial"},
      {"double offer", "  double: offer in"},
      {"double built", "  double: phone built"},
      {"double answer", "  double: answer out"},
      {"answer", "answer in"},
      {"applied", "answer applied"},
      {"ice", "ICE connected"},
      {"dtls", "DTLS (peer connected)"},
      {"double sent", "  double: 1st picture out"},
      {"rtp", "first video RTP out"},
      {"track", "  video track (main thread)"},
      {"decoded", "first decoded picture"},
      {"frame", "first picture handed over"},
  };
  // The map's key order fixes the columns; header and rows both follow this list, so they stay
  // aligned.
  std::vector<std::string> names;
  for (const auto& [name, rounds] : results) {
    if (!rounds.empty()) names.push_back(name);
  }
  if (names.empty()) return;
  std::printf(
      "\nopen steps, ms after \"open this phone\": median of the time reached (+ median time since the step "
      "before it); negative: done ahead\n%-27s",
      "");
  for (const auto& name : names) std::printf("  %-17s", name.c_str());
  std::printf("\n");
  for (const auto& [key, label] : steps) {
    std::string line;
    bool any = false;
    for (const auto& name : names) {
      std::vector<double> at, since;
      for (const RoundResult& round : results.at(name)) {
        const auto found = round.steps.find(key);
        if (found == round.steps.end()) continue;
        at.push_back(found->second);
        // The step before it in this round: the latest step listed above this one that the round reached.
        std::optional<double> before;
        // The walk follows the table's order, so moving an entry in it changes these differences.
        // With session at 40, no ticket and socket at 95, socket gets 55.
        for (const auto& [other, ignored] : steps) {
          if (std::string_view(other) == key) break;
          if (auto earlier = round.steps.find(other); earlier != round.steps.end()) before = earlier->second;
        }
        // The first step a round reached has nothing before it and adds no difference.
        if (before) since.push_back(found->second - *before);
      }
      // Every form of the cell fills the same 19 characters as a header column.
      char text[40] = "  -                ";
      if (!at.empty()) {
        any = true;
        if (since.empty()) {
          std::snprintf(text, sizeof text, "  %7.1f          ", spreadOf(at).median);
        } else {
          // The two medians are taken separately, so the second need not match the gap between
          // rows: rounds going 10 to 30, 20 to 25 and 40 to 90 have medians 20 and 30, yet a
          // median difference of 20.
          std::snprintf(text, sizeof text, "  %7.1f (%+7.1f)", spreadOf(at).median, spreadOf(since).median);
        }
      }
      line += text;
    }
    // A step that no receiver reached gets no row.
    if (any) std::printf("%-27s%s\n", label, line.c_str());
  }
}

}  // namespace zelvo::bench
