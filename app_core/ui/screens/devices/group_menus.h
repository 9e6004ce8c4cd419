#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/text_controller.h"
#include "core/theme/color.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/press_scale.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppCheckbox;
class ToolbarSearch;

// The menu of one group at a point in root-window coordinates: its name, "Show its phones" (which runs
// `showPhones`) and, for a real group, renaming in the sidebar, its phones, its colour and deleting it.
[[nodiscard]] Task<void> showDeviceGroupMenu(Gtk::Widget& context, double globalX, double globalY, std::string id,
                                             std::function<void()> showPhones);
// The entries of that menu; for "_ungrouped" and unknown ids only the title and "Show its phones".
std::vector<AppMenuEntry<std::string>> groupMenuEntries(Gtk::Widget& context, const std::string& id);

// Submenus of the app menu. Each saves a change as soon as it is made, stays open and follows the app state.
// The groups of `phoneIds`; its footer makes a new group with them, named in the sidebar of `anchor`.
AppSubmenuBuilder GroupsSubmenu(std::vector<std::string> phoneIds, Gtk::Widget& anchor);
// The phones of the group.
AppSubmenuBuilder PhonesSubmenu(std::string groupId);
// The group's colour.
AppSubmenuBuilder GroupColorSubmenu(std::string groupId);

// One row of a submenu: a check box (a dash when partial), an optional status dot, the label, a trailing text.
class SubmenuTickRow : public PressScale {
 public:
  struct Look {
    std::string label;
    bool ticked = false;
    bool partial = false;
    std::optional<std::string> trailing;
    std::optional<theme::Color> dot;
  };
  SubmenuTickRow(Look look, std::function<void()> onTap);
  ~SubmenuTickRow() override;
  const Look& look() const { return look_; }

 private:
  Look look_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
};

// The frame of the groups and phones submenus: a focused search field, the rows for the query (a list that
// scrolls past 300), the empty text, and an optional footer under a hairline.
class SearchableSubmenu : public Gtk::Box {
 public:
  struct Options {
    std::string hint;
    // Each gets the submenu itself, as the context of what its rows do.
    std::function<std::vector<std::unique_ptr<Gtk::Widget>>(SearchableSubmenu&, const std::string& query)> rows;
    std::function<std::string()> emptyText;
    std::function<std::unique_ptr<Gtk::Widget>(SearchableSubmenu&, const std::string& typed)> footer;
  };
  explicit SearchableSubmenu(Options options);
  ~SearchableSubmenu() override;

  // Builds the rows again from the loop (after a change of what they show).
  void refreshLater() { refreshSoon_.post(); }
  void refreshNow() { refresh(); }
  // Keeps a subscription as long as the submenu lives.
  void keep(ScopedConnection connection) { kept_.push_back(std::move(connection)); }

  TextController& search() { return search_; }
  ToolbarSearch* searchField() const { return field_.get(); }
  const std::vector<Gtk::Widget*>& rows() const { return rowViews_; }
  Gtk::Label* emptyLabel() const { return empty_.get(); }
  Gtk::Widget* footer() const { return footer_.get(); }

 private:
  void refresh();
  void placeField();

  Options options_;
  TextController search_;
  std::unique_ptr<ToolbarSearch> field_;
  bool fieldHadText_ = false;
  bool focusAsked_ = false;
  Gtk::Box fieldSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box rowsBox_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box footerSlot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> rowsOwned_;
  std::vector<Gtk::Widget*> rowViews_;
  std::unique_ptr<Gtk::Label> empty_;
  std::unique_ptr<Gtk::Widget> divider_;
  std::unique_ptr<Gtk::Widget> footer_;
  ScopedConnection searchWatch_;
  std::vector<ScopedConnection> kept_;
  CoalescedIdle refreshSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { refresh(); }};
  sigc::connection focusSoon_;
};

// The colour submenu's nine swatches: "No colour" and the group colours, the current one marked.
class GroupColorSwatches : public Gtk::Box {
 public:
  GroupColorSwatches(AppState& state, std::string groupId);
  ~GroupColorSwatches() override;

  void refreshNow() { refresh(); }
  // Each swatch's tap surface, "No colour" first.
  const std::vector<PressScale*>& swatches() const { return swatchViews_; }

 private:
  void refresh();

  AppState& state_;
  std::string groupId_;
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  std::vector<PressScale*> swatchViews_;
  ScopedConnection groupsWatch_;
  CoalescedIdle refreshSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { refresh(); }};
};

}  // namespace zelvo::ui
