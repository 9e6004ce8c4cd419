#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/layout/modal_placement.h"
#include "core/models/preferences.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/viewer_tour.h"

namespace zelvo::ui {

// The viewer's getting-started tour over the whole viewer: a scrim (with a round hole and a pulsing ring around
// the on-screen control on the steps about it) and a card with the step, "Skip" and "Next". A tap on the scrim
// goes on; the last step, "Skip" and "Got it" run `onDone`.
class ViewerTour : public Gtk::EventBox {
 public:
  // The control's box in this tour's coordinates; none when the style hides it or it is not laid out.
  using ControlBox = std::function<std::optional<layout::Rect>()>;

  ViewerTour(models::ControlStyle style, models::BackAction back, ControlBox control, std::function<void()> onDone);
  ~ViewerTour() override;

  // The preferences changed: the steps are made again and the index kept (cut to the last step).
  void setPreferences(models::ControlStyle style, models::BackAction back);
  void next();
  std::size_t index() const { return index_; }
  const std::vector<viewer::TourStep>& steps() const { return steps_; }
  std::optional<layout::Rect> spot() const;
  bool cardAtTop() const { return cardAtTop_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  bool on_button_press_event(GdkEventButton* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void build();
  void measure();

  ControlBox control_;
  std::function<void()> onDone_;
  std::vector<viewer::TourStep> steps_;
  std::size_t index_ = 0;
  std::optional<layout::Rect> controlRect_;
  bool cardAtTop_ = true;
  bool done_ = false;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 10};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<animation::AnimationController> pulse_;
  ScopedConnection pulseWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvo::ui
