#pragma once

#include <gtkmm.h>

#include <string>
#include <utility>
#include <vector>

#include "core/util/debug_log.h"
#include "support/main_loop.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::test {

// The content of the sheet on top of `navigator`, when it is of type T.
template <class T>
T* topSheetOf(ui::Navigator& navigator) {
  auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
  auto* stage = route ? dynamic_cast<ui::ModalStage*>(&route->content()) : nullptr;
  auto* sheet = stage ? dynamic_cast<ui::AppSheet*>(&stage->content()) : nullptr;
  return sheet ? dynamic_cast<T*>(&sheet->content()) : nullptr;
}

// Runs the loop until a sheet of type T is on top and shown.
template <class T>
T* waitForSheet(ui::Navigator& navigator) {
  T* found = nullptr;
  runLoopUntil([&] {
    found = topSheetOf<T>(navigator);
    return found && navigator.current()->isShown();
  });
  return found;
}

// Every debug-log line written while it lives, to look for secrets in.
class LogRecorder {
 public:
  LogRecorder() : sink_(addDebugLogSink([this](const std::string& line) { lines.push_back(line); })) {}
  bool mentions(const std::string& secret) const {
    for (const auto& line : lines)
      if (line.find(secret) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  ScopedConnection sink_;
};

}  // namespace zelvo::test
