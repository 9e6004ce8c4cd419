#include "core/api/webrtc/opening_window.h"

#include <algorithm>
#include <vector>

#include "core/util/async/completer.h"

namespace zelvo::api {

struct OpeningWindow::Open {
  Completer<void> closed;
  Timer limit;
};

std::vector<std::shared_ptr<OpeningWindow::Open>>& OpeningWindow::registry() {
  static std::vector<std::shared_ptr<Open>> windows;
  return windows;
}

void OpeningWindow::begin(Clock& clock) {
  end();
  open_ = std::make_shared<Open>();
  registry().push_back(open_);
  open_->limit = clock.startTimer(kLimit, [this] { end(); });
}

void OpeningWindow::end() {
  if (!open_) return;
  auto open = std::move(open_);
  open->limit.cancel();
  std::erase(registry(), open);
  open->closed.complete();
}

Task<void> OpeningWindow::allClosed() {
  for (;;) {
    if (registry().empty()) co_return;
    std::vector<Future<void>> waits;
    for (const auto& open : registry()) waits.push_back(open->closed.future());
    for (const auto& wait : waits) co_await wait;
  }
}

int OpeningWindow::openCount() { return static_cast<int>(registry().size()); }

}  // namespace zelvo::api
