#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/theme/menu_layout.h"
#include "core/util/async/completer.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/menu_surface.h"

namespace zelvo::ui {

// One row of the app menu. An entry with no value, no submenu and `enabled` false is a heading.
template <class T>
struct AppMenuEntry {
  std::string label;
  std::optional<T> value;
  const IconSpec* icon = nullptr;      // a long-lived icon constant
  std::optional<std::string> hint;     // "Ctrl+N"
  bool destructive = false;            // error colour; starts a new divided group
  bool enabled = true;
  std::optional<std::string> reason;   // why it is disabled, or a short note: tooltip and accessible name
  AppSubmenuBuilder submenu;           // the row opens this beside it instead of choosing
  std::optional<std::string> shortName;  // the action's short name ("Open"), carried with the row
};

template <class T>
struct AppMenuOptions {
  std::vector<AppMenuEntry<T>> quick;  // icon-only actions on top
  std::optional<T> selected;           // the row with this value shows a check mark
  double width = theme::kMenuWidth;
};

namespace detail {

template <class T>
MenuItem toItem(const AppMenuEntry<T>& entry, const std::optional<T>& selected) {
  MenuItem item{.label = entry.label,
                .icon = entry.icon,
                .hint = entry.hint,
                .destructive = entry.destructive,
                .enabled = entry.enabled,
                .reason = entry.reason,
                .submenu = entry.submenu,
                .shortName = entry.shortName};
  if (entry.value) {
    item.value = *entry.value;
    item.selected = selected && *entry.value == *selected;
  }
  return item;
}

template <class T>
MenuContent toContent(const std::vector<AppMenuEntry<T>>& entries, const std::vector<AppMenuEntry<T>>& quick,
                      const std::optional<T>& selected) {
  MenuContent content;
  for (const auto& entry : entries) content.rows.push_back(toItem(entry, selected));
  for (const auto& entry : quick) content.quick.push_back(toItem(entry, selected));
  return content;
}

}  // namespace detail

// Opens the app menu at a point in root-window coordinates (a right click's x_root, y_root) on the window's root
// navigator. `onResult` gets the chosen entry's value, or none when the menu is dismissed (a click outside, Escape)
// or cannot open (no navigator above `context`).
template <class T>
void showAppMenu(Gtk::Widget& context, double globalX, double globalY, std::vector<AppMenuEntry<T>> entries,
                 AppMenuOptions<T> options, std::function<void(std::optional<T>)> onResult) {
  Navigator* navigator = Navigator::rootOf(context);
  if (!navigator) {
    if (onResult) onResult(std::nullopt);
    return;
  }
  const auto at = detail::fromGlobal(*navigator, globalX, globalY);
  auto route = detail::makeMenuRoute(at, options.width, detail::toContent(entries, options.quick, options.selected),
                                     clockOf(*navigator));
  navigator->push<T>(std::move(route), std::move(onResult));
}

// As showAppMenu, awaited: the chosen value, or none. The menu's callback alone holds the producer, so a menu that
// goes without answering still ends the wait.
template <class T>
Future<std::optional<T>> askAppMenu(Gtk::Widget& context, double globalX, double globalY,
                                    std::vector<AppMenuEntry<T>> entries, AppMenuOptions<T> options = {}) {
  Completer<std::optional<T>> chosen;
  auto future = chosen.future();
  showAppMenu<T>(context, globalX, globalY, std::move(entries), std::move(options),
                 [chosen](std::optional<T> value) mutable {
                   if (!chosen.isCompleted()) chosen.complete(std::move(value));
                 });
  return future;
}

// Opens the app menu under `control`: its left edge lines up with the control and its top lies 4 below it.
template <class T>
void showAppMenuUnder(Gtk::Widget& control, std::vector<AppMenuEntry<T>> entries, std::optional<T> selected,
                      double width, std::function<void(std::optional<T>)> onResult) {
  const auto box = detail::globalBox(control);
  if (!box) {
    if (onResult) onResult(std::nullopt);
    return;
  }
  const auto at = theme::menuUnder(*box);
  showAppMenu<T>(control, at.x, at.y, std::move(entries), {.selected = std::move(selected), .width = width},
                 std::move(onResult));
}

// Submenu content drawn like the menu's own rows: choosing one of them completes the menu with its value.
template <class T>
std::unique_ptr<Gtk::Widget> appMenuList(const std::vector<AppMenuEntry<T>>& entries,
                                         const std::optional<T>& selected = std::nullopt) {
  return std::make_unique<detail::MenuSurface>(detail::toContent(entries, {}, selected));
}

// Completes the menu holding `inside` (such as a submenu's own content) with `value`.
template <class T>
void chooseInAppMenu(Gtk::Widget& inside, T value) {
  detail::chooseInMenu(inside, std::any(std::move(value)));
}

}  // namespace zelvo::ui
