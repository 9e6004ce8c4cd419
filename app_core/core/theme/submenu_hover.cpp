/*
 * Tracks one open row and one close timer: rows with a submenu cancel the timer, plain rows start
 * it, and its firing clears the row.
 */
#include "core/theme/submenu_hover.h"

#include <chrono>

#include "core/theme/menu_layout.h"

namespace zelvo::theme {

SubmenuHover::SubmenuHover(Clock& clock, std::function<void(std::optional<int>)> changed)
    : clock_(clock), changed_(std::move(changed)) {}

void SubmenuHover::hover(int row, bool hasSubmenu, bool enabled) {
  if (hasSubmenu) {
    timer_.cancel();
    if (open_ == row || !enabled) return;
    open_ = row;
    changed_(open_);
    return;
  }
  // A running timer is not restarted, so crossing several plain rows does not postpone the close.
  if (!open_ || timer_.pending()) return;
  timer_ = clock_.startTimer(std::chrono::milliseconds(kSubmenuCloseDelayMs), [this] {
    open_.reset();
    changed_(std::nullopt);
  });
}

void SubmenuHover::stay() { timer_.cancel(); }

}  // namespace zelvo::theme
