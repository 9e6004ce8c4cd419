#pragma once

#include <gtkmm/entry.h>

#include <string>

#include "core/state/device_list_view.h"
#include "core/util/value_notifier.h"
#include "ui/runtime/model_scope.h"

namespace zelvo::ui {

// The phone list's view (query, filters, sort, layout), held by the shell and shared with the page address and
// the sidebar.
class DeviceListViewHolder : public ValueNotifier<DeviceListView> {
 public:
  DeviceListViewHolder() : ValueNotifier(DeviceListView{}) {}
  using ValueNotifier::ValueNotifier;
};

// The shell publishes its holder around each pane; the phone list uses it instead of its own.
class DeviceListScope : public ModelScope<DeviceListViewHolder> {
 public:
  using ModelScope::ModelScope;

  // Makes `dependent` hear of every change of the nearest holder; the watch's value() is that holder, or none.
  [[nodiscard]] static Watch maybeOf(Gtk::Widget& dependent, std::function<void()> onChange) {
    return of(dependent, std::move(onChange));
  }
};

// The shell's shared search: its text, the sidebar's search field to focus, and whether the sidebar carries the
// search field and the groups (the pane beside the expanded sidebar, nothing swapped in).
struct DeviceSearch : Listenable {
  ValueNotifier<std::string> text{std::string()};
  Gtk::Entry* sidebarField = nullptr;
  bool inSidebar = false;

  void setInSidebar(bool value) {
    if (value == inSidebar) return;
    inSidebar = value;
    notifyListeners();
  }
  void setSidebarField(Gtk::Entry* field) {
    if (field == sidebarField) return;
    sidebarField = field;
    notifyListeners();
  }
};

class DeviceSearchScope : public ModelScope<DeviceSearch> {
 public:
  using ModelScope::ModelScope;

  [[nodiscard]] static Watch maybeOf(Gtk::Widget& dependent, std::function<void()> onChange) {
    return of(dependent, std::move(onChange));
  }
};

}  // namespace zelvo::ui
