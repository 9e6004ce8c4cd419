#pragma once

#include <atk/atk.h>

#include <functional>
#include <optional>

namespace zelvo::ui {

// What a press surface tells assistive technology beyond role, name and hint, asked afresh on every query.
struct PressAccessibleFacts {
  bool enabled = true;
  std::optional<bool> checked;  // a toggle or check box
  bool mixed = false;           // a check box between ticked and unticked
  std::optional<bool> selected;
  bool actionable = false;  // offers the "click" action
};

struct PressAccessibleHooks {
  std::function<PressAccessibleFacts()> facts;
  std::function<void()> activate;
};

// An accessible node for a container widget that answers the states above and the one "click" action.
// The caller owns the returned reference and must call detachPressAccessible before the widget goes.
AtkObject* createPressAccessible(GtkWidget* widget, PressAccessibleHooks hooks);
void detachPressAccessible(AtkObject* accessible);

}  // namespace zelvo::ui
