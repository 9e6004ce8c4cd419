/*
 * Stores scope pointers in the GObject data of their host widgets and finds them again by climbing
 * the parent chain. A weak reference empties the scope's host pointer when the widget dies first,
 * which tells the scope to skip its own cleanup.
 */
#include "ui/runtime/scope.h"

#include <gtkmm/widget.h>

namespace zelvo::ui::scope_detail {

void attach(Gtk::Widget& host, const char* key, void* scope) { g_object_set_data(G_OBJECT(host.gobj()), key, scope); }

void detach(Gtk::Widget& host, const char* key, void* scope) {
  // Only the scope that is still attached may clear the slot; a newer scope on the same host keeps it.
  if (g_object_get_data(G_OBJECT(host.gobj()), key) == scope) g_object_set_data(G_OBJECT(host.gobj()), key, nullptr);
}

void* nearest(const Gtk::Widget& from, const char* key) {
  // The search begins at `from` itself, so a host finds its own scope.
  for (GtkWidget* widget = const_cast<GtkWidget*>(from.gobj()); widget; widget = gtk_widget_get_parent(widget)) {
    if (void* scope = g_object_get_data(G_OBJECT(widget), key)) return scope;
  }
  return nullptr;
}

sigc::connection watchHierarchy(Gtk::Widget& dependent, std::function<void()> onHierarchyChanged) {
  return dependent.signal_hierarchy_changed().connect(
      [changed = std::move(onHierarchyChanged)](Gtk::Widget*) { changed(); });
}

namespace {
void clearSlot(gpointer slot, GObject*) { *static_cast<Gtk::Widget**>(slot) = nullptr; }
}  // namespace

void trackHost(Gtk::Widget& host, Gtk::Widget** slot) { g_object_weak_ref(G_OBJECT(host.gobj()), clearSlot, slot); }

// GObject matches a weak reference by function and data, so `slot` must be the address given to
// trackHost.
void untrackHost(Gtk::Widget& host, Gtk::Widget** slot) {
  g_object_weak_unref(G_OBJECT(host.gobj()), clearSlot, slot);
}

}  // namespace zelvo::ui::scope_detail
