#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// The check box, with a mixed state for a column head whose rows are partly ticked. It never changes by itself:
// a tap asks for the opposite of `value` (so a partial box asks for true) and the owner passes the new state.
// Without `onChanged` it is only drawn: no focus, no input, no accessible node.
class AppCheckbox : public PressScale {
 public:
  struct Options {
    bool value = false;
    bool partial = false;
    std::function<void(bool)> onChanged;
    double size = 18;
    std::optional<std::string> semanticLabel;
  };
  explicit AppCheckbox(Options options);
  ~AppCheckbox() override;

  void setState(bool value, bool partial);
  // The name read out for it (a list row's box names the row's entry).
  void setSemanticLabel(std::optional<std::string> label);
  bool value() const { return options_.value; }
  bool partial() const { return options_.partial; }

 protected:
  void updateAccessible() override;
  PressAccessibleFacts accessibleFacts() const override;

 private:
  static PressScale::Options surfaceFor(const Options& options);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> marked_;  // 0 unmarked … 1 marked
  ScopedConnection markedConnection_;
};

}  // namespace zelvo::ui
