#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "core/util/time_of_day.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

class PrimaryButton;

// The day's 48 half hours on a turning cylinder, 220 high with items 44 high, that comes to rest on whole items.
// It turns by the mouse wheel, a drag (flung on release), the arrow keys, Page Up/Down, Home and End, and a click on
// an item; each move settles through an animation on the frame clock (at once with reduced motion).
class TimeWheel : public Gtk::DrawingArea {
 public:
  static constexpr int kItemHeight = 44;
  static constexpr int kHeight = 220;

  TimeWheel(TimeOfDay initial, std::string name, std::function<void(int item)> onSettled);
  ~TimeWheel() override;

  // The item the wheel rests on (or is turning toward) and where it is now, in items.
  int item() const { return target_; }
  double position() const;
  bool turning() const;
  // The item whose text is drawn larger and in the primary colour.
  void setChosen(int item);
  int chosen() const { return chosen_; }
  // Turns to `item` and settles there.
  void settleOn(int item);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  void moved();
  void updateAccessible();
  int itemAtY(double y) const;

  std::string name_;
  std::function<void(int)> onSettled_;
  std::unique_ptr<animation::AnimationController> position_;
  ScopedConnection positionWatch_;
  int target_;
  int chosen_;
  bool settling_ = false;
  ClockFormat format_ = ClockFormat::twelveHour;
  bool formatRead_ = false;
  // A drag: where it started, whether it moved past the click slop, and the pointer's recent speed (items/s).
  bool pressed_ = false;
  bool dragged_ = false;
  double pressY_ = 0;
  double pressPosition_ = 0;
  double lastY_ = 0;
  guint32 lastTime_ = 0;
  double velocity_ = 0;
  double smoothScroll_ = 0;
};

// A titled sheet with the time wheel and "Set", which closes it with the chosen time: the initial one exactly until
// the wheel settles on another item.
class TimeWheelSheet : public Gtk::Box {
 public:
  TimeWheelSheet(std::string title, TimeOfDay initial);
  ~TimeWheelSheet() override;

  TimeOfDay time() const { return time_; }
  TimeWheel& wheel() { return *wheel_; }
  void set();

 private:
  TimeOfDay time_;
  Gtk::Label title_;
  std::unique_ptr<TimeWheel> wheel_;
  std::unique_ptr<PrimaryButton> setButton_;
};

// Opens the time wheel over `context`'s window; the chosen time, or none when the sheet is dismissed.
[[nodiscard]] Task<std::optional<TimeOfDay>> showTimeWheelSheet(Gtk::Widget& context, TimeOfDay initial,
                                                               std::string title);

}  // namespace zelvo::ui
