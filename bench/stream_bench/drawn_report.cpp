#include "drawn_report.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace zelvo::bench {
namespace {

struct Row {
  const char* label;
  std::function<double(const RoundResult&)> value;
  const char* goal;  // for both ratios over the baseline that paints; empty when there is none
};

// The cell of one receiver, or none when it has no rounds.
std::optional<Spread> spreadIn(const std::map<std::string, Rounds>& results, const std::string& name,
                               const Row& row) {
  const auto found = results.find(name);
  if (found == results.end() || found->second.empty()) return std::nullopt;
  std::vector<double> values;
  for (const auto& round : found->second) values.push_back(row.value(round));
  return spreadOf(std::move(values));
}

std::string cell(const std::optional<Spread>& spread) {
  if (!spread) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%8.2f [%.2f-%.2f]", spread->median, spread->low, spread->high);
  return text;
}

std::string ratio(const std::optional<Spread>& mine, const std::optional<Spread>& theirs) {
  if (!mine || !theirs || theirs->median <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", mine->median / theirs->median);
  return text;
}

}  // namespace

void printDrawnReport(const std::map<std::string, Rounds>& results) {
  static const Row rows[] = {
      {"latency p50 (ms)", [](const RoundResult& r) { return r.latencyP50Ms; }, "<= 1.05"},
      {"latency p95 (ms)", [](const RoundResult& r) { return r.latencyP95Ms; }, ""},
      {"cold open (ms)", [](const RoundResult& r) { return r.openMs; }, "<= 0.85"},
      {"CPU s per video s", [](const RoundResult& r) { return r.cpuPerVideoSecond; }, "<= 1.00"},
      {"peak RSS (MB)", [](const RoundResult& r) { return r.peakRssMb; }, ""},
      {"pictures per s", [](const RoundResult& r) { return r.fps; }, ""},
  };
  if (!results.contains("baseline-drawn") || (!results.contains("viewer") && !results.contains("stage"))) return;
  std::printf("\nPainted on screen, the stamp read in the draw that paints the picture:\n");
  std::printf("%-18s  %-26s  %-26s  %-26s  %-8s  %-8s  %s\n", "median [min-max]", "viewer", "stage", "baseline-drawn",
              "viewer/b", "stage/b", "goal");
  for (const Row& row : rows) {
    const auto viewer = spreadIn(results, "viewer", row);
    const auto stage = spreadIn(results, "stage", row);
    const auto baseline = spreadIn(results, "baseline-drawn", row);
    std::printf("%-18s  %-26s  %-26s  %-26s  %-8s  %-8s  %s\n", row.label, cell(viewer).c_str(), cell(stage).c_str(),
                cell(baseline).c_str(), ratio(viewer, baseline).c_str(), ratio(stage, baseline).c_str(), row.goal);
  }
}

}  // namespace zelvo::bench
