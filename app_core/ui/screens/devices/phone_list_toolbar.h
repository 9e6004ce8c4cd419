#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/list_toolbar.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

class DevicesScreen;
class PaneToolbar;
class ToolbarButton;
class ToolbarSearch;

// The phone list's pinned toolbar: what the list shows (title and count, or the group choice), search, filters,
// sort and the grid/list switch, then Select, Edit group, Refresh and Add phone; while choosing, the count, Actions,
// Select all and Done. It measures itself on every layout and folds labelled buttons into icons, then drops a few
// controls, as the pane narrows.
class PhoneListToolbar : public Gtk::Box {
 public:
  explicit PhoneListToolbar(DevicesScreen& screen);
  ~PhoneListToolbar() override;

  // Reads the screen and the app state again; rebuilds only when what shows changed.
  void update();

  // ---- What shows (tests)
  const devices::ToolbarLayout& layout() const { return layout_; }
  const std::string& title() const { return title_; }
  const std::optional<std::size_t>& count() const { return count_; }
  // The buttons shown, leading then trailing, by label.
  std::vector<ToolbarButton*> buttons() const;
  ToolbarButton* button(const std::string& label) const;
  Gtk::Entry* searchEntry() const;
  Gtk::Widget* groupChoice() const { return groupChoice_; }
  // The group choice's entries: label and value (none for all phones).
  std::vector<std::pair<std::string, std::optional<std::string>>> groupEntries() const;
  Gtk::Widget* viewSwitch() const { return viewSwitch_; }
  const std::string& chosenText() const { return chosenText_; }

  // The anchor of the chosen menu for a button box (window coordinates), as the Actions button uses it.
  static std::pair<double, double> chosenMenuAnchor(const Gdk::Rectangle& buttonInWindow, std::size_t chosen);

  // The Filters, Sort and Actions buttons' taps.
  void pickFilters();
  void sortMenu();
  void chosenMenu();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  struct Facts;
  Facts read();
  void rebuild(const Facts& facts);

  DevicesScreen& screen_;
  TextController ownSearch_;
  std::unique_ptr<PaneToolbar> bar_;
  std::string shownKey_;
  devices::ToolbarLayout layout_;
  std::string title_;
  std::optional<std::size_t> count_;
  std::string chosenText_;
  Gtk::Widget* groupChoice_ = nullptr;
  Gtk::Widget* viewSwitch_ = nullptr;
  ToolbarSearch* search_ = nullptr;
  std::vector<ToolbarButton*> buttons_;
  std::vector<std::pair<std::string, std::optional<std::string>>> groupEntries_;
  int width_ = 0;
  CoalescedIdle updateSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { update(); }};
  AliveGuard alive_;
};

}  // namespace zelvo::ui
