#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/async/completer.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class AppIcon;
class SettingsGroup;
class SettingsRow;

// One value a choice sheet offers: its label as the row's title and its description under it.
struct ChoiceLine {
  std::string label;
  std::optional<std::string> description;
};

// A sheet of one-of-several: the title, then one row per line with the current one checked; a tap closes the sheet
// with that line's index.
class ChoiceSheet : public Gtk::Box {
 public:
  ChoiceSheet(const std::string& title, std::vector<ChoiceLine> lines, std::size_t current);
  ~ChoiceSheet() override;

  // The rows in order (tests).
  const std::vector<std::unique_ptr<SettingsRow>>& rows() const { return rows_; }
  std::size_t current() const { return current_; }

 private:
  Gtk::Label title_;
  std::size_t current_;
  std::unique_ptr<AppIcon> check_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
};

// Opens a choice sheet over `context`; the index picked, or none when it was dismissed.
Future<std::optional<std::size_t>> showChoiceSheet(Gtk::Widget& context, std::string title,
                                                   std::vector<ChoiceLine> lines, std::size_t current);

// The same over the values of `table` (a wire enum with labels) with their hints: the value picked, or none.
template <class Enum, class Table, class Hint>
[[nodiscard]] Task<std::optional<Enum>> pickChoice(Gtk::Widget* context, std::string title, Table table,
                                                   Enum current, Hint hint) {
  std::vector<ChoiceLine> lines;
  std::size_t at = 0;
  for (std::size_t i = 0; i < table.values.size(); ++i) {
    const Enum value = table.values[i].value;
    lines.push_back({std::string(table.values[i].label), std::string(hint(value))});
    if (value == current) at = i;
  }
  const std::optional<std::size_t> picked = co_await showChoiceSheet(*context, std::move(title), std::move(lines), at);
  if (!picked) co_return std::nullopt;
  co_return table.values[*picked].value;
}

}  // namespace zelvo::ui
