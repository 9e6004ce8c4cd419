#pragma once

#include <gtkmm/box.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/icons/icon_spec.h"

namespace zelvo::ui {

// The content of a submenu, built when it opens; `context` is the menu's stage.
using AppSubmenuBuilder = std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& context)>;

namespace detail {

// One menu entry with its value type erased: the value is held in a std::any (empty for none), and whether it
// equals the menu's selected value is worked out before.
struct MenuItem {
  std::string label;
  std::any value;
  const IconSpec* icon = nullptr;
  std::optional<std::string> hint;
  bool destructive = false;
  bool enabled = true;
  std::optional<std::string> reason;
  AppSubmenuBuilder submenu;
  bool selected = false;
  std::optional<std::string> shortName;
};

struct MenuContent {
  std::vector<MenuItem> rows;
  std::vector<MenuItem> quick;
};

// The column of a menu card: optional leading heading, quick row, rows and dividers, 5 above and below.
// Choosing pops the menu's route with the entry's value; `onHover` hears the pointer on actionable rows (and a
// press on a row with a submenu), for the submenu rule.
class MenuSurface : public Gtk::Box {
 public:
  MenuSurface(MenuContent content, std::function<void(int row)> onHover = nullptr);
  ~MenuSurface() override;

  // Marks the row whose submenu is open (none: no row).
  void setOpenRow(std::optional<int> row);
  // The widget of row `row` (its press surface for an actionable row).
  Gtk::Widget* rowWidget(int row) const;
  const MenuContent& content() const { return content_; }

 private:
  class Row;
  void choose(const MenuItem& item);

  MenuContent content_;
  std::function<void(int)> onHover_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::unique_ptr<Row>> rows_;
};

// Pops the menu holding `inside` with `value`, when that menu is the current route.
void chooseInMenu(Gtk::Widget& inside, std::any value);

}  // namespace detail
}  // namespace zelvo::ui
