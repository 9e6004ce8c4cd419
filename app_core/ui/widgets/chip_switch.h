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

// A selectable chip in the shared chip look.
class AppChip : public PressScale {
 public:
  struct Options {
    std::string label;
    bool selected = false;
    std::function<void()> onTap;
  };
  explicit AppChip(Options options);
  ~AppChip() override;

 private:
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
};

// The on/off switch. A tap asks the owner for the opposite value; the look changes only when the owner passes it.
class AppSwitch : public PressScale {
 public:
  struct Options {
    bool value = false;
    std::function<void(bool)> onChanged;
    std::optional<std::string> semanticLabel;
  };
  explicit AppSwitch(Options options);
  ~AppSwitch() override;
  void setValue(bool value);
  bool value() const { return options_.value; }

 protected:
  void updateAccessible() override;
  PressAccessibleFacts accessibleFacts() const override;

 private:
  static PressScale::Options surfaceFor(const Options& options);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> progress_;  // 0 off … 1 on
  ScopedConnection progressConnection_;
};

}  // namespace zelvo::ui
