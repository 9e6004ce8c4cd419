#pragma once

#include <gtkmm/eventbox.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/models/cloud_phone.h"
#include "core/theme/color.h"
#include "core/theme/phone_signs.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/in_place_paint.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// A ring with a quarter arc turning clockwise once every 900 ms while shown.
class Spinner : public PaintedBox {
 public:
  struct Options {
    int size = 22;
    std::optional<theme::Color> color;  // default accent
    std::optional<theme::Color> trackColor;  // default the colour at 30 %
    double strokeWidth = 2;
  };
  explicit Spinner(Options options);
  theme::Color color() const;
  // Stops turning where it stands, so it asks for no frames.
  void hold();
  bool isTurning() const;

 private:
  Options options_;
  std::unique_ptr<animation::AnimationController> turn_;
  ScopedConnection turnConnection_;
};

// A glowing disc (no glow in the offline colour), optionally pulsing between full and 30 % opacity; steady when
// the desktop asks for no animations.
class StatusDot : public PaintedBox {
 public:
  struct Options {
    theme::Color color;
    int size = 8;
    bool pulse = false;
    std::chrono::milliseconds period{1400};
  };
  explicit StatusDot(Options options);
  void setColor(theme::Color color);
  // Starts the pulse when it is not running, or stops it and shows the plain dot.
  void setPulse(bool pulse);
  bool isPulsing() const;
  double opacity() const;

 private:
  Options options_;
  std::unique_ptr<animation::AnimationController> pulse_;  // made at the first pulse
  ScopedConnection pulseConnection_;
};

// A block of a loading skeleton; without a width it takes the available one.
class SkeletonBlock : public PaintedBox {
 public:
  SkeletonBlock(std::optional<int> width, int height, double radius);
};

// Paints its child's shape with a bright band sweeping left to right every 1.6 s; the plain child when the
// desktop asks for no animations. The child is not owned.
class Shimmer : public Gtk::EventBox {
 public:
  explicit Shimmer(Gtk::Widget& child);
  ~Shimmer() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Widget& child_;
  std::unique_ptr<animation::AnimationController> sweep_;
  ScopedConnection sweepConnection_;
};

// Four bars of rising height, the first `level` lit.
class SignalBars : public PaintedBox {
 public:
  struct Options {
    int level = 0;
    std::optional<theme::Color> color;     // default online
    std::optional<theme::Color> dimColor;  // default textPrimary at 12 %
    int count = 4;
    double gap = 1.5;
    double barWidth = 3;
  };
  explicit SignalBars(Options options);
  static void measure(const Options& options, int& width, int& height);
  // Paints with the bars' bottom at `bottom`.
  static void paint(cairo_t* cr, const Options& options, double x, double bottom);

 private:
  Options options_;
};

// A one-of-many choice in the chip look, optionally led by signal bars; its callers put it on a press surface.
class ChoicePill : public PaintedBox {
 public:
  static constexpr int height = 36;
  struct Options {
    bool selected = false;
    std::string label;
    std::optional<SignalBars::Options> bars;
    bool unavailable = false;
  };
  explicit ChoicePill(Options options);
  void setSelected(bool selected);

 private:
  Options options_;
  bool previous_ = false;
  std::unique_ptr<animation::AnimationController> change_;  // 0 … 1 from the previous look to the current
  ScopedConnection changeConnection_;
};

// The round choice mark: a filled circle with a check when selected, else an outlined circle.
class ChoiceRing : public PaintedBox {
 public:
  explicit ChoiceRing(bool selected, int size = 20);
  void setSelected(bool selected);

 private:
  bool selected_;
  int size_;
};

// A progress bar across the full width; the value is clamped to 0..1.
class MeterBar : public PaintedBox {
 public:
  struct Options {
    double value = 0;
    std::optional<theme::Color> color;  // default accent
    int height = 5;
  };
  explicit MeterBar(Options options);
  void setValue(double value);
  // The fill's colours change over 200 ms.
  void setColor(std::optional<theme::Color> color);
  theme::Color color() const;

 private:
  Options options_;
  theme::Color from_;
  std::unique_ptr<animation::AnimationController> recolour_;
  ScopedConnection recolourConnection_;
};

// A thin bar across its width saying that work runs without a known end: a segment of the colour slides over a
// pale track every 1.2 s; a steady bar when the desktop asks for no animations.
class BusyBar : public PaintedBox {
 public:
  explicit BusyBar(int height = 2, std::optional<theme::Color> color = std::nullopt);
  theme::Color color() const;
  // Where the sliding segment stands (0 … 1 of a run); none while steady.
  std::optional<double> phase() const;

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  std::optional<theme::Color> color_;
  std::unique_ptr<animation::AnimationController> slide_;
  ScopedConnection slideConnection_;
};

// Paints a condition mark in the 9 x 9 box at (x, y); `turn` (0 … 1) is where a spinning ring stands. List canvases
// paint with it what the indicator shows.
void paintConditionMark(cairo_t* cr, const theme::ConditionMark& mark, double x, double y, double turn);

// The 9 px mark of a phone's condition: a dot, a filling ring while it is set up, or a spinning ring while busy.
class PhoneConditionIndicator : public PaintedBox {
 public:
  // Reads the time on `clock` (its owner's).
  PhoneConditionIndicator(models::CloudPhone phone, const Clock& clock);
  void setPhone(models::CloudPhone phone);
  // Turns of the ring painted straight into the window rather than through a repaint of it.
  int turnsPaintedInPlace() const { return inPlace_.painted(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void follow();
  void turned();

  models::CloudPhone phone_;
  const Clock& clock_;
  std::unique_ptr<animation::AnimationController> turn_;
  ScopedConnection turnConnection_;
  // A ring turns many times a second, in lists that are otherwise still.
  InPlacePaint inPlace_{*this, InPlacePaint::Under::kept};
};

}  // namespace zelvo::ui
