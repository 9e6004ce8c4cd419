#pragma once

#include <gtkmm/widget.h>

namespace zelvo::ui {

// Follows a widget without keeping it alive: null once it is destroyed. For flows that wait and then act on the
// view that started them.
class WidgetWatch {
 public:
  explicit WidgetWatch(Gtk::Widget* widget) : widget_(widget ? widget->gobj() : nullptr) {
    if (widget_) g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }
  ~WidgetWatch() {
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }
  WidgetWatch(const WidgetWatch&) = delete;
  WidgetWatch& operator=(const WidgetWatch&) = delete;

  Gtk::Widget* get() const { return widget_ ? Glib::wrap(widget_) : nullptr; }
  // Still there and on screen.
  Gtk::Widget* shown() const {
    Gtk::Widget* widget = get();
    return widget && widget->get_mapped() ? widget : nullptr;
  }

 private:
  GtkWidget* widget_;
};

}  // namespace zelvo::ui
