#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/models/plan.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo {
struct IconSpec;
}

namespace zelvo::ui {

// The current plan's processor, memory and storage under the plan tabs, and from 300 wide the plan's icon in a
// circle. A new plan slides the values that changed (and the icon, for another plan) in the direction of the
// move through the plan list over the tabs' swap time; values that stay the same stand still.
class SpecStrip : public PaintedBox {
 public:
  static constexpr int kHeight = 48;

  SpecStrip(models::Plan plan, int index);
  ~SpecStrip() override;

  // The strip rebuilt for the plan at `index` of the list.
  void setPlan(models::Plan plan, int index);

  int direction() const { return direction_; }
  // Whether the cell (0 to 2) or the icon slides in the swap under way.
  bool sliding(int cell) const;
  bool iconSliding() const;

 private:
  // A value or icon and the one it replaces while the swap runs.
  template <class T>
  struct Swap {
    T shown;
    T leaving;
    bool changing = false;
  };

  void paintStrip(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);
  void paintCell(cairo_t* cr, int cell, double left, double width, double height, double t);
  void paintIcon(const Cairo::RefPtr<Cairo::Context>& canvas, double left, double top, double t);
  double progress() const;

  models::Plan plan_;
  int index_;
  int direction_ = 1;
  std::array<Swap<std::string>, 3> values_;
  Swap<const IconSpec*> icon_;
  std::unique_ptr<animation::AnimationController> swap_;
  ScopedConnection swapWatch_;
};

}  // namespace zelvo::ui
