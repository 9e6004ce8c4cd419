#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// A 52 px disc with an icon above a one-line label; the disc brightens and grows a little under the pointer.
class CircleAction : public PressScale {
 public:
  struct Options {
    const IconSpec* icon = nullptr;
    std::string label;
    std::function<void()> onTap;
  };
  explicit CircleAction(Options options);
  ~CircleAction() override;

  bool isHovered() const { return hovered_; }

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  void setHover(bool value);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  bool hovered_ = false;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> hover_;  // 0 … 1 hovered
  ScopedConnection hoverConnection_;
};

// An icon tile of the viewer's control tray: a 46 px disc over the title, drawn in a fixed palette on a known
// background.
class ActionTile : public PressScale {
 public:
  struct Options {
    const IconSpec* icon = nullptr;
    std::string title;
    std::function<void()> onTap;
    std::optional<std::string> semanticLabel;  // default: the title
    theme::Color background;                    // the colour of the surface the tile sits on
    const theme::AppPalette* palette = nullptr;  // default: the current palette
  };
  explicit ActionTile(Options options);
  ~ActionTile() override;

 private:
  const theme::AppPalette& palette() const;
  bool wraps() const;
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
};

}  // namespace zelvo::ui
