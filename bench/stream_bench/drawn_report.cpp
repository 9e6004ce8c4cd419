#include "drawn_report.h"

#include <cstdio>
#include <vector>

namespace zelvo::bench {
void printDrawnReport(const std::map<std::string, Rounds>& results) {
  if (!results.contains("baseline-drawn") || (!results.contains("viewer") && !results.contains("stage"))) return;
  std::printf("\nPainted on screen, the stamp read in the draw that paints the picture:\n");
  std::printf("%-18s  %-26s  %-26s  %-26s  %-8s  %-8s  %s\n", "median [min-max]", "viewer", "stage", "baseline-drawn",
              "viewer/b", "stage/b", "goal");
  std::vector<Measure> rows = measures();
  rows.push_back({"window paints /s", [](const RoundResult& r) { return r.windowPaintsPerSecond; }, ""});
  for (const Measure& row : rows) {
    const auto viewer = spreadIn(results, "viewer", row);
    const auto stage = spreadIn(results, "stage", row);
    const auto baseline = spreadIn(results, "baseline-drawn", row);
    std::printf("%-18s  %-26s  %-26s  %-26s  %-8s  %-8s  %s\n", row.label, spreadCell(viewer).c_str(),
                spreadCell(stage).c_str(), spreadCell(baseline).c_str(), ratioCell(viewer, baseline).c_str(),
                ratioCell(stage, baseline).c_str(), row.goal);
  }
}

}  // namespace zelvo::bench
