/*
 * Turns labels selectable as they are mapped, provided a marked view lies above them and no
 * press-taking widget comes between. selectableWindow marks the view and installs one hook on the
 * "map" signal for the whole process; the hook climbs from each mapped label to decide. Labels
 * that qualify also get a secondary-click gesture that offers to copy the selection. Labels
 * already on screen when a view is marked are considered only at their next map.
 */
#include "ui/runtime/selectable_window.h"

#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "ui/widgets/app_menu.h"

namespace zelvo::ui {
namespace {

GQuark areaMark() {
  static const GQuark quark = g_quark_from_static_string("zelvo-selectable-area");
  return quark;
}

GQuark menuGesture() {
  static const GQuark quark = g_quark_from_static_string("zelvo-selection-menu");
  return quark;
}

// Scrolling containers listen to presses for kinetic scrolling; text inside them is still plain text.
bool scrolls(GtkWidget* widget) { return GTK_IS_SCROLLED_WINDOW(widget) || GTK_IS_VIEWPORT(widget); }

bool takesPresses(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget) || GTK_IS_TEXT_VIEW(widget) || GTK_IS_MENU_ITEM(widget) ||
      GTK_IS_COMBO_BOX(widget) || GTK_IS_SWITCH(widget) || GTK_IS_FLOW_BOX_CHILD(widget))
    return true;
  // The row's activatable flag alone decides: text in a row that cannot be activated may be
  // selected.
  if (GTK_IS_LIST_BOX_ROW(widget)) return gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(widget));
  if (scrolls(widget)) return false;
  // Custom controls are known by their event mask: asking for button or touch events is enough to
  // count as one.
  return (gtk_widget_get_events(widget) & (GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_TOUCH_MASK)) != 0;
}

// A layer that lets presses through to what lies under it (a field's placeholder over its entry) is not text of
// its own.
bool passesPressesThrough(GtkWidget* parent, GtkWidget* child) {
  return GTK_IS_OVERLAY(parent) && child != gtk_bin_get_child(GTK_BIN(parent)) &&
         gtk_overlay_get_overlay_pass_through(GTK_OVERLAY(parent), child);
}

bool selectableUnder(GtkWidget* label) {
  for (GtkWidget *child = label, *up = gtk_widget_get_parent(label); up; child = up, up = gtk_widget_get_parent(up)) {
    if (passesPressesThrough(up, child)) return false;
    // The mark is tested before takesPresses, so a marked view may itself listen to presses
    // without shutting out its text.
    if (g_object_get_qdata(G_OBJECT(up), areaMark())) return true;
    if (takesPresses(up)) return false;
  }
  return false;
}

void makeSelectable(GtkLabel* label) {
  // A label that was already selectable keeps its own focus setting and menu.
  if (gtk_label_get_selectable(label)) return;
  gtk_label_set_selectable(label, TRUE);
  // Selecting is for the pointer: the labels stay out of the keyboard's way.
  gtk_widget_set_can_focus(GTK_WIDGET(label), FALSE);
  selectionMenu(*Glib::wrap(label));
}

gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* object = g_value_get_object(&values[0]);
  if (GTK_IS_LABEL(object) && selectableUnder(GTK_WIDGET(object))) makeSelectable(GTK_LABEL(object));
  // TRUE keeps the hook installed; FALSE would end it after the first mapped widget.
  return TRUE;
}

void watchMaps() {
  static const bool installed = [] {
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr, nullptr);
    return true;
  }();
  (void)installed;
}

std::optional<Glib::ustring> selectedText(Gtk::Label& label) {
  int start = 0, end = 0;
  if (!label.get_selection_bounds(start, end) || start == end) return std::nullopt;
  // Bounds and substr both count characters, not bytes: bounds 1 and 4 take three characters from
  // index 1, also in accented text.
  return label.get_text().substr(start, end - start);
}

}  // namespace

Gtk::Widget& selectableWindow(Gtk::Widget& view) {
  g_object_set_qdata(G_OBJECT(view.gobj()), areaMark(), GINT_TO_POINTER(1));
  watchMaps();
  return view;
}

bool inSelectableText(const Gtk::Label& label) {
  return selectableUnder(GTK_WIDGET(const_cast<GtkLabel*>(label.gobj())));
}

void selectionMenu(Gtk::Label& label) {
  // The gesture stored on the label doubles as the sign that it has its menu, so repeated calls
  // add no second one.
  if (g_object_get_qdata(G_OBJECT(label.gobj()), menuGesture())) return;
  // Ahead of the label's own press handling, so its stock menu (with select-all and dead editing items) never opens.
  auto gesture = Gtk::GestureMultiPress::create(label);
  gesture->set_button(GDK_BUTTON_SECONDARY);
  gesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
  // The handler holds a plain pointer to the gesture, because a counted one would make the gesture
  // keep itself alive.
  gesture->signal_pressed().connect([&label, weak = gesture.operator->()](int, double, double) {
    // Claimed before the selection is looked at, so the stock menu stays away even when nothing is
    // selected.
    weak->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    const std::optional<Glib::ustring> text = selectedText(label);
    if (!text) return;
    double x = 0, y = 0;
    const GdkEvent* event = weak->get_last_event(weak->get_current_sequence());
    if (!event || !gdk_event_get_root_coords(event, &x, &y)) return;
    std::vector<AppMenuEntry<int>> entries{{.label = "Copy", .value = 0}};
    // The text is copied when the menu opens, so a later change of selection does not alter what
    // is put on the clipboard.
    showAppMenu<int>(label, x, y, std::move(entries), {}, [copy = *text](std::optional<int> chosen) {
      if (chosen) Gtk::Clipboard::get()->set_text(copy);
    });
  });
  // In GTK 3 a widget does not own its gestures. The reference given up here passes to the label's
  // data, which drops it when the label goes.
  Gtk::GestureMultiPress* kept = gesture.release();
  g_object_set_qdata_full(G_OBJECT(label.gobj()), menuGesture(), kept->gobj(), g_object_unref);
}

}  // namespace zelvo::ui
