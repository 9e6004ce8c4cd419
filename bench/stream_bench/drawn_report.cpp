#include "drawn_report.h"

#include <cstdio>
#include <vector>

namespace zelvo::bench {

void printDrawnReport(const std::map<std::string, Rounds>& results) {
  if (!results.contains("baseline-drawn")) return;
  std::vector<std::string> apps;
  for (const char* name : {"viewer", "stage", "stage-starting"}) {
    if (results.contains(name)) apps.emplace_back(name);
  }
  if (apps.empty()) return;
  std::printf("\nPainted on screen, the stamp read in the draw that paints the picture:\n");
  std::printf("%-18s", "median [min-max]");
  for (const std::string& app : apps) std::printf("  %-26s", app.c_str());
  std::printf("  %-26s", "baseline-drawn");
  // Each app's ratio to the baseline, headed by the app's initial letters ("stage-starting" gives "ss/b").
  for (const std::string& app : apps) {
    std::string initials(1, app.front());
    if (const auto dash = app.find('-'); dash != std::string::npos) initials += app[dash + 1];
    std::printf("  %-8s", (initials + "/b").c_str());
  }
  std::printf("  goal\n");
  std::vector<Measure> rows = measures();
  rows.push_back({"window paints /s", [](const RoundResult& r) { return r.windowPaintsPerSecond; }, ""});
  for (const Measure& row : rows) {
    const auto baseline = spreadIn(results, "baseline-drawn", row);
    std::printf("%-18s", row.label);
    for (const std::string& app : apps) std::printf("  %-26s", spreadCell(spreadIn(results, app, row)).c_str());
    std::printf("  %-26s", spreadCell(baseline).c_str());
    for (const std::string& app : apps) std::printf("  %-8s", ratioCell(spreadIn(results, app, row), baseline).c_str());
    std::printf("  %s\n", row.goal);
  }
}

}  // namespace zelvo::bench
