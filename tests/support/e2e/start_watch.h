#pragma once

// Watches the program start from outside: the lines it writes ("startup: <step>") and the pictures its window shows,
// each with the time since launch. Shared by the start-up test and the start-up benchmark.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/e2e/desktop_session.h"
#include "support/e2e/frame_kind.h"

namespace zelvo::e2e {

struct StartTimeline {
  struct Picture {
    double at = 0;  // ms after launch, when first captured
    FrameKind kind = FrameKind::black;
    std::uint64_t digest = 0;
  };
  std::map<std::string, double, std::less<>> steps;   // first arrival of each step, ms after launch
  std::vector<std::string> stepOrder;                 // the steps in the order they were reported
  std::vector<std::pair<double, std::string>> lines;  // everything the program wrote, with its arrival
  std::optional<double> mapped;                       // the window first on screen
  std::vector<Picture> pictures;                      // each capture that differed from the one before
  std::vector<std::pair<double, Screen>> bad;         // each black or blank picture once the window showed
  bool finished = false;                              // `done` held before the limit

  std::optional<double> step(std::string_view name) const;
  // When the window first showed a new picture after every one of `steps` had been reported.
  std::optional<double> paintedAfter(const std::vector<std::string_view>& steps) const;
  // Black or blank pictures from the window's first showing up to `until` ms, and how long they stayed.
  int badPictures(double until) const;
  double badTime(double until) const;
};

// Watches `program` (already launched at `launched`) and its window titled `title` until `done` holds for the
// timeline or `limit` passes.
StartTimeline watchStart(DesktopSession& session, Child& program, std::chrono::steady_clock::time_point launched,
                         std::string_view title, const std::function<bool(const StartTimeline&)>& done,
                         std::chrono::milliseconds limit);

}  // namespace zelvo::e2e
