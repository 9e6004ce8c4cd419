#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/layout/toolbar_metrics.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// A button of a pane toolbar: icon and label, or the icon alone (still named by its label).
class ToolbarButton : public PressScale {
 public:
  struct Options {
    const IconSpec* icon = nullptr;
    std::string label;
    std::function<void()> onTap;
    bool primary = false;
    bool enabled = true;
    bool active = false;
    bool showLabel = true;
  };

  explicit ToolbarButton(Options options);

  // The width of a labelled button with `label` at `context`'s text scaling: the label plus 22 plus `extra`
  // (the default makes it the drawn width).
  static double measure(Gtk::Widget& context, const std::string& label,
                        double extra = layout::kToolbarButtonExtra);
  // `measure` with a label, else the icon-only width; owners sum these to decide which buttons fold to icons.
  static double widthOf(Gtk::Widget& context, const std::string& label, bool showLabel = true);
  static theme::TextStyle labelStyle();

  const Options& buttonOptions() const { return button_; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options button_;
  PaintedBox face_;
};

// The bar along the top of a pane: leading elements from the left in a row that scrolls sideways when it does
// not fit, and trailing elements at the right end at their natural widths.
class PaneToolbar : public Gtk::Box {
 public:
  PaneToolbar(std::vector<std::unique_ptr<Gtk::Widget>> leading, std::vector<std::unique_ptr<Gtk::Widget>> trailing);
  ~PaneToolbar() override;

  Gtk::ScrolledWindow& leadingScroller() { return scroller_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> leading_;
  std::vector<std::unique_ptr<Gtk::Widget>> trailing_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box leadingRow_{Gtk::ORIENTATION_HORIZONTAL};
};

// A toolbar pinned at the top of a scrolling body: the body scrolls under it, the toolbar stays.
class SliverPinnedToolbar : public Gtk::Box {
 public:
  SliverPinnedToolbar(std::unique_ptr<Gtk::Widget> child, std::unique_ptr<Gtk::Widget> body);
  ~SliverPinnedToolbar() override;

  // Shows a different toolbar.
  void setChild(std::unique_ptr<Gtk::Widget> child);
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  std::unique_ptr<Gtk::Widget> child_;
  std::unique_ptr<Gtk::Widget> body_;
  Gtk::ScrolledWindow scroller_;
};

}  // namespace zelvo::ui
