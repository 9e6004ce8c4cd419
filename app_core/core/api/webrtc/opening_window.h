#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::api {

// One media session's opening window: from `begin` until `end` or `kLimit` on the clock. Closing a retired peer
// connection waits while any session of the process is in its window, so that tearing one down never disturbs
// another's first moments. Main thread only.
class OpeningWindow {
 public:
  static constexpr std::chrono::seconds kLimit{10};

  OpeningWindow() = default;
  ~OpeningWindow() { end(); }
  OpeningWindow(const OpeningWindow&) = delete;
  OpeningWindow& operator=(const OpeningWindow&) = delete;

  // Ends a window still open and opens a new one.
  void begin(Clock& clock);
  // Idempotent.
  void end();
  bool isOpen() const { return open_ != nullptr; }

  // Completes once no window of the process is open; windows opened meanwhile are waited for too.
  static Task<void> allClosed();
  static int openCount();

 private:
  struct Open;
  static std::vector<std::shared_ptr<Open>>& registry();
  std::shared_ptr<Open> open_;
};

}  // namespace zelvo::api
