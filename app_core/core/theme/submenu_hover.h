#pragma once

#include <functional>
#include <optional>

#include "core/util/clock.h"

namespace zelvo::theme {

// Which row of a menu has its submenu open. A row with a submenu opens it at once when the pointer reaches it;
// reaching a plain row closes the open submenu after a short delay, unless the pointer gets into the submenu
// first. Leaving the menu altogether keeps it open. The timer runs on `clock` and dies with this object.
class SubmenuHover {
 public:
  // `changed` is told the newly open row, or none when the submenu closed.
  SubmenuHover(Clock& clock, std::function<void(std::optional<int>)> changed);

  // The pointer entered or moved over an actionable row, or such a row with a submenu was pressed.
  void hover(int row, bool hasSubmenu, bool enabled);
  // The pointer is in the submenu card.
  void stay();

  std::optional<int> openRow() const { return open_; }
  bool closing() const { return timer_.pending(); }

 private:
  Clock& clock_;
  std::function<void(std::optional<int>)> changed_;
  std::optional<int> open_;
  Timer timer_;
};

}  // namespace zelvo::theme
