/*
 * Ties a route's frame, fade and place in the navigator's stack together, and builds pop-ups from
 * a click-catching barrier with the content laid over it. A route knows its state only through the
 * navigator and id given by attach; it asks the stack each time instead of keeping flags. For a
 * pop-up, a full click on the barrier runs onClick, which leads to dismiss and from there to the
 * navigator's maybePop.
 */
#include "ui/runtime/route.h"

#include <atkmm/object.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include "ui/runtime/navigator.h"

namespace zelvo::ui {

Route::Route(std::unique_ptr<Gtk::Widget> frame, std::chrono::milliseconds enter, std::chrono::milliseconds exit)
    : frame_(std::move(frame)), fade_(std::make_unique<Fade>(*frame_, 1.0)), enter_(enter), exit_(exit) {}

Route::~Route() {
  // The fade drives the frame; it goes first.
  fade_.reset();
}

// The checks run left to right, so a route without a navigator or an id answers false before the
// stack is touched.
bool Route::isActive() const { return navigator_ && id_ && navigator_->stack().contains(*id_); }
bool Route::isCurrent() const { return navigator_ && id_ && navigator_->stack().isCurrent(*id_); }
bool Route::isFirst() const { return navigator_ && id_ && navigator_->stack().isFirst(*id_); }

PageRoute::PageRoute(std::unique_ptr<Gtk::Widget> page, std::chrono::milliseconds enter,
                     std::chrono::milliseconds exit)
    : Route(std::move(page), enter, exit) {}

namespace {

// The barrier: paints the scrim colour over the whole navigator and reports a click (press and release on it).
class Barrier : public Gtk::DrawingArea {
 public:
  Barrier(const Gdk::RGBA& colour, const std::string& label) : colour_(colour) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    if (!label.empty()) get_accessible()->set_name(label);
  }
  std::function<void()> onClick;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(colour_.get_red(), colour_.get_green(), colour_.get_blue(), colour_.get_alpha());
    cr->paint();
    return true;
  }
  bool on_button_press_event(GdkEventButton* event) override {
    // A double click sends a second press and then a GDK_2BUTTON_PRESS, which sets this back to
    // false, so its last release reports no second click.
    pressed_ = event->type == GDK_BUTTON_PRESS;
    return true;
  }
  bool on_button_release_event(GdkEventButton* event) override {
    // The release can arrive after the pointer was dragged off the barrier. With a width of 400, x
    // = 399.5 still counts and x = 400 does not.
    bool inside =
        event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() && event->y < get_allocated_height();
    if (pressed_ && inside && onClick) {
      pressed_ = false;
      onClick();
    }
    pressed_ = false;
    return true;
  }

 private:
  Gdk::RGBA colour_;
  bool pressed_ = false;
};

class PopupFrame : public Gtk::Overlay {
 public:
  PopupFrame(std::unique_ptr<Gtk::Widget> content, const PopupOptions& options)
      : barrier_(options.barrierColor, options.barrierLabel), content_(std::move(content)) {
    add(barrier_);
    add_overlay(*content_);
    barrier_.show();
    content_->show();
  }
  Barrier& barrier() { return barrier_; }
  Gtk::Widget& content() { return *content_; }

 private:
  Barrier barrier_;
  std::unique_ptr<Gtk::Widget> content_;
};

}  // namespace

// The base is built first and reads `options` before it is moved into options_. The content and
// barrier references come from the finished frame, which owns both widgets.
PopupRoute::PopupRoute(std::unique_ptr<Gtk::Widget> content, PopupOptions options)
    : Route(std::make_unique<PopupFrame>(std::move(content), options), options.transition, options.transition),
      options_(std::move(options)),
      content_(static_cast<PopupFrame&>(widget()).content()),
      barrier_(static_cast<PopupFrame&>(widget()).barrier()) {
  static_cast<PopupFrame&>(widget()).barrier().onClick = [this] { dismiss(); };
}

PopupRoute::~PopupRoute() = default;

void PopupRoute::dismiss() {
  // maybePop names no route, so isCurrent keeps a late click from popping another route that now
  // lies on top.
  if (dismissible() && isCurrent()) navigator()->maybePop();
}

}  // namespace zelvo::ui
