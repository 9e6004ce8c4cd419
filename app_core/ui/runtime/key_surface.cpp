#include "ui/runtime/key_surface.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <memory>

#include "ui/runtime/widget_watch.h"

namespace zelvo::ui {
namespace {

// What marks a surface, and where its window keeps the press watch.
const GQuark kSurfaceMark = g_quark_from_static_string("zelvo-takes-keys-first");
const GQuark kPressWatch = g_quark_from_static_string("zelvo-key-surface-presses");

// A press anywhere in the window while a key surface holds the focus: one outside it hands the focus back to the
// window, unless the widget pressed took the focus itself.
void pressedInWindow(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer) {
  GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
  GtkWidget* focus = window ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  if (!focus || !g_object_get_qdata(G_OBJECT(focus), kSurfaceMark)) return;
  GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
  const GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture), sequence);
  GtkWidget* target = event ? gtk_get_event_widget(const_cast<GdkEvent*>(event)) : nullptr;
  if (target && (target == focus || gtk_widget_is_ancestor(target, focus))) return;
  // Looked at once the press has been handled: by then a widget that takes the focus on a click has it.
  auto windowWatch = std::make_shared<WidgetWatch>(Glib::wrap(window));
  auto focusWatch = std::make_shared<WidgetWatch>(Glib::wrap(focus));
  Glib::signal_idle().connect_once([windowWatch, focusWatch] {
    Gtk::Widget* still = windowWatch->get();
    Gtk::Widget* surface = focusWatch->get();
    if (!still || !surface || gtk_window_get_focus(GTK_WINDOW(still->gobj())) != surface->gobj()) return;
    gtk_window_set_focus(GTK_WINDOW(still->gobj()), nullptr);
  });
}

// One press watch per window, ahead of every widget's own handling, never claiming a press; it goes with the window.
void watchPresses(GtkWidget* window) {
  if (!GTK_IS_WINDOW(window) || g_object_get_qdata(G_OBJECT(window), kPressWatch)) return;
  GtkGesture* gesture = gtk_gesture_multi_press_new(window);
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
  g_signal_connect(gesture, "pressed", G_CALLBACK(pressedInWindow), nullptr);
  g_object_set_qdata_full(G_OBJECT(window), kPressWatch, gesture, g_object_unref);
}

}  // namespace

void takeKeysFirst(Gtk::Widget& surface) {
  if (g_object_get_qdata(G_OBJECT(surface.gobj()), kSurfaceMark)) return;
  g_object_set_qdata(G_OBJECT(surface.gobj()), kSurfaceMark, GINT_TO_POINTER(1));
  if (surface.get_mapped()) watchPresses(gtk_widget_get_toplevel(surface.gobj()));
  surface.signal_map().connect([&surface] { watchPresses(gtk_widget_get_toplevel(surface.gobj())); });
}

bool takesKeysFirst(const Gtk::Widget& focus) {
  return g_object_get_qdata(G_OBJECT(const_cast<GtkWidget*>(focus.gobj())), kSurfaceMark) != nullptr;
}

}  // namespace zelvo::ui
