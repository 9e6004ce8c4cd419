#pragma once

#include <optional>
#include <string>

#include "core/util/value_notifier.h"
#include "ui/runtime/model_scope.h"

namespace zelvo::ui {

// The chosen group of the phone list: a group id, kUngroupedGroup for the phones in no group, or none for all.
inline constexpr const char* kUngroupedGroup = "_ungrouped";

class DeviceGroupChoice : public ValueNotifier<std::optional<std::string>> {
 public:
  DeviceGroupChoice() : ValueNotifier(std::nullopt) {}
};

// The shell publishes its holder of the chosen group around its pages, so the phone list, the page address and the
// sidebar share one choice.
class DeviceGroupScope : public ModelScope<DeviceGroupChoice> {
 public:
  using ModelScope::ModelScope;

  // Makes `dependent` hear of every change of the nearest holder; the watch's value() is that holder, or none.
  [[nodiscard]] static Watch maybeOf(Gtk::Widget& dependent, std::function<void()> onChange) {
    return of(dependent, std::move(onChange));
  }
};

}  // namespace zelvo::ui
