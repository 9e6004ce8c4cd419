#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/platform/desktop_opener.h"

namespace zelvo::test {

// Stands in for the desktop's opener (browser, file manager) while it lives: records every target it is handed and
// answers `outcome`.
class RecordingOpener {
 public:
  RecordingOpener()
      : previous_(useDesktopOpener([this](std::string target) {
          targets.push_back(std::move(target));
          return answer(outcome);
        })) {}
  ~RecordingOpener() { useDesktopOpener(std::move(previous_)); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  std::vector<std::string> targets;
  OpenOutcome outcome{true, {}};

 private:
  static Task<OpenOutcome> answer(OpenOutcome outcome) { co_return outcome; }

  DesktopOpener previous_;
};

}  // namespace zelvo::test
