#include "core/util/hover_delay.h"

namespace zelvo {

HoverDelay::HoverDelay(std::chrono::milliseconds showAfter, std::chrono::milliseconds hideAfter,
                       std::function<void()> show, std::function<void()> hide, std::function<Clock&()> clock)
    : showAfter_(showAfter),
      hideAfter_(hideAfter),
      show_(std::move(show)),
      hide_(std::move(hide)),
      clock_(std::move(clock)) {}

void HoverDelay::update(bool over, bool showing, bool mayShow) {
  if (over) {
    hideTimer_.cancel();
    if (!showing && mayShow && !showTimer_.pending()) {
      showTimer_ = clock_().startTimer(showAfter_, [this] {
        showTimer_.cancel();
        show_();
      });
    }
    return;
  }
  showTimer_.cancel();
  if (showing && !hideTimer_.pending()) {
    hideTimer_ = clock_().startTimer(hideAfter_, [this] {
      hideTimer_.cancel();
      hide_();
    });
  }
}

void HoverDelay::cancel() {
  showTimer_.cancel();
  hideTimer_.cancel();
}

}  // namespace zelvo
