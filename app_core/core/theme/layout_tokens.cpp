#include "core/theme/layout_tokens.h"

namespace zelvo::theme {

Breakpoint breakpointForWidth(double width) {
  // Written so that a width that is not a number counts as the narrowest class.
  if (!(width >= 900)) return Breakpoint::compact;
  if (width < 1240) return Breakpoint::medium;
  return Breakpoint::expanded;
}

std::string_view toString(Breakpoint breakpoint) {
  switch (breakpoint) {
    case Breakpoint::compact:
      return "Breakpoint.compact";
    case Breakpoint::medium:
      return "Breakpoint.medium";
    case Breakpoint::expanded:
      return "Breakpoint.expanded";
  }
  return "Breakpoint.compact";
}

}  // namespace zelvo::theme
