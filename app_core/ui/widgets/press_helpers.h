#pragma once

#include <gtkmm/eventbox.h>

#include <functional>

namespace zelvo::ui {

// A marker around a row whose title names its switch: a switch below one carries no accessible name of its own.
class RowNamesSwitch : public Gtk::EventBox {
 public:
  RowNamesSwitch();
  // Whether a marker lies above `widget`.
  static bool of(const Gtk::Widget& widget);
};

// Draws its child moved by half of `extent` toward `direction`, so a tap target larger than its face can overhang
// while the face lines up with the content edge.
class TapTargetInset : public Gtk::EventBox {
 public:
  enum class Direction { up, right, down, left };
  TapTargetInset(double extent, Direction direction);

  // The shift of the child, in logical pixels.
  static std::pair<double, double> offset(double extent, Direction direction);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  double extent_;
  Direction direction_;
};

// A right-click detector for content without a press surface of its own: only a mouse press whose buttons are
// exactly the secondary one runs `onSecondaryTap`, at once, with the pointer's root-window position. Other
// events pass through to the content.
class SecondaryTap : public Gtk::EventBox {
 public:
  explicit SecondaryTap(std::function<void(double x, double y)> onSecondaryTap);

 protected:
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  std::function<void(double x, double y)> onSecondaryTap_;
};

// Whether a button press is a right click as the kit understands it (see SecondaryTap).
bool isSecondaryClick(const GdkEventButton& event);

}  // namespace zelvo::ui
