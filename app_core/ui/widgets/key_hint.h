#pragma once

#include <gtkmm/bin.h>

#include <memory>
#include <string>

#include "core/util/scoped_connection.h"
#include "core/util/value_notifier.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// Whether the key badges show: true while a Control key has been held alone for a moment. Process-wide.
class ControlHints {
 public:
  ControlHints() = delete;

  // Starts watching every key event of the application, once per process; later calls do nothing. The watch
  // never consumes an event.
  static void ensure();
  static bool installed();
  static ValueNotifier<bool>& showing();
};

// The small accent badge with the key that, pressed with Control, triggers a control.
class KeyBadge : public PaintedBox {
 public:
  explicit KeyBadge(std::string label);
  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// Where a badge sits in its control's box: 0 is the left (top) edge, 1 the right (bottom) one.
struct HintAlignment {
  double x = 1;
  double y = 0;
};
inline constexpr HintAlignment kHintTopRight{1, 0};
inline constexpr HintAlignment kHintCentreRight{1, 0.5};
inline constexpr HintAlignment kHintCentreLeft{0, 0.5};

// A control with its key badge drawn over it while ControlHints show: not clipped to the control, taking no
// pointer input. With empty `keys` it is only the control and never installs the key watch.
class KeyHint : public Gtk::Bin {
 public:
  struct Options {
    std::string keys;
    HintAlignment alignment = kHintTopRight;
    double offsetX = 0;
    double offsetY = 0;
  };

  KeyHint(Options options, std::unique_ptr<Gtk::Widget> child);
  ~KeyHint() override;

  Gtk::Widget& child() { return *child_; }
  // The badge is on screen now.
  bool badgeShown() const;
  // The badge's box in this widget's coordinates.
  Gdk::Rectangle badgeBox();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  Options options_;
  std::unique_ptr<Gtk::Widget> child_;
  ScopedConnection showingWatch_;
};

}  // namespace zelvo::ui
