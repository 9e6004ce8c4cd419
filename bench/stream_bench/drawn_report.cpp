#include "drawn_report.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace zelvo::bench {
namespace {

// The app's sides, each with the head of its ratio to the baseline and the goal of its open's ratio.
struct AppSide {
  const char* name;
  const char* ratio;
  const char* openGoal;
};
constexpr AppSide kAppSides[] = {{"viewer", "v/b", "<= 0.85"}, {"stage", "s/b", "<= 0.85"},
                                 {"stage-starting", "ss/b", "<= 0.85"}, {"press", "pr/b", "<= 0.35"},
                                 {"page", "pg/b", "<= 0.10"}};

// Our own part of an open from the user's release: to the offer at the double, and from the first video RTP to
// the first picture painted. The rest is the double's phone and the connection's checks.
std::optional<double> ownPart(const RoundResult& round) {
  const auto offer = round.steps.find("double offer");
  const auto rtp = round.steps.find("rtp");
  if (offer == round.steps.end() || rtp == round.steps.end()) return std::nullopt;
  return offer->second + (round.openMs - rtp->second);
}

}  // namespace

void printDrawnReport(const std::map<std::string, Rounds>& results) {
  if (!results.contains("baseline-drawn")) return;
  std::vector<AppSide> apps;
  for (const AppSide& side : kAppSides) {
    if (results.contains(side.name)) apps.push_back(side);
  }
  if (apps.empty()) return;
  std::printf("\nPainted on screen, the stamp read in the draw that paints the picture:\n");
  std::printf("%-18s", "median [min-max]");
  for (const AppSide& app : apps) std::printf("  %-26s", app.name);
  std::printf("  %-26s", "baseline-drawn");
  for (const AppSide& app : apps) std::printf("  %-8s", app.ratio);
  std::printf("  goal\n");
  std::vector<Measure> rows = measures();
  rows.push_back({"window paints /s", [](const RoundResult& r) { return r.windowPaintsPerSecond; }, ""});
  for (const Measure& row : rows) {
    const auto baseline = spreadIn(results, "baseline-drawn", row);
    std::printf("%-18s", row.label);
    for (const AppSide& app : apps) std::printf("  %-26s", spreadCell(spreadIn(results, app.name, row)).c_str());
    std::printf("  %-26s", spreadCell(baseline).c_str());
    for (const AppSide& app : apps) {
      std::printf("  %-8s", ratioCell(spreadIn(results, app.name, row), baseline).c_str());
    }
    std::printf("  %s\n", row.goal);
  }
  // The opens from real input run from the release, each toward a goal of its own.
  const Measure open{"", [](const RoundResult& r) { return r.openMs; }, ""};
  std::printf("open / baseline-drawn's cold open:");
  for (const AppSide& app : apps) {
    std::printf("  %s %s (goal %s)", app.name,
                ratioCell(spreadIn(results, app.name, open), spreadIn(results, "baseline-drawn", open)).c_str(),
                app.openGoal);
  }
  std::printf("\n");
  if (const auto press = results.find("press"); press != results.end()) {
    std::vector<double> parts;
    for (const RoundResult& round : press->second) {
      if (const auto part = ownPart(round)) parts.push_back(*part);
    }
    if (!parts.empty()) {
      std::printf(
          "press, our own part (release to the offer at the double, first video RTP to the picture painted): %s ms, "
          "goal <= 30\n",
          spreadCell(spreadOf(std::move(parts))).c_str());
    }
  }
}

}  // namespace zelvo::bench
