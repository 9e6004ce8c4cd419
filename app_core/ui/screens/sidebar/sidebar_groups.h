#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/devices/phone_groups.h"
#include "core/shell/sidebar_groups.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/sidebar/app_sidebar.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/scroll_column.h"

namespace zelvo::ui {

class AppIcon;
class PaintedBox;
class DraggableDevice;
class SidebarDevice;

// The group name edited in place: Enter reports the text, Escape none, leaving the field the text; once only.
class GroupNameField : public Gtk::Entry {
 public:
  static constexpr int kMaxLength = 40;
  GroupNameField(const std::string& name, std::function<void(std::optional<std::string>)> done);
  ~GroupNameField() override;
  bool reported() const { return done_; }
  // It has asked for the focus (after the frame that first drew it).
  bool focusAsked() const { return focusAsked_ && !frameClock_; }
  // Reports nothing from now on (the row that holds it is going).
  void silence() { done_ = true; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_activate() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void finish(std::optional<std::string> name);
  void askFocusAfterFrame();
  void stopWaitingForFrame();

  std::function<void(std::optional<std::string>)> report_;
  bool done_ = false;
  bool focusAsked_ = false;
  GdkFrameClock* frameClock_ = nullptr;
  gulong afterPaint_ = 0;
};

// One foldable group of the sidebar: chevron, icon in the group's colour, name (or its name field) and count.
class SidebarGroupRow : public PressScale {
 public:
  struct Look {
    std::string name;
    std::optional<std::uint32_t> color;
    std::optional<std::size_t> count;
    bool open = false;
    bool selected = false;
    bool renaming = false;
    bool loose = false;
    // The group's folding, 0 folded … 1 open, kept by the list across rebuilds: the chevron turns with it.
    const animation::AnimationController* fold = nullptr;
  };
  struct Actions {
    std::function<void()> tap;
    std::function<void()> fold;
    std::function<void(double x, double y)> menu;
    std::function<bool(const devices::DeviceDrag&)> canAccept;
    std::function<void(const devices::DeviceDrag&)> accept;
    std::function<void(std::optional<std::string>)> rename;
  };
  SidebarGroupRow(Look look, Actions actions);
  ~SidebarGroupRow() override;

  // Shows `look` in the same widgets (whether it is renaming stays as built).
  void update(Look look, Actions actions);

  const Look& look() const { return look_; }
  GroupNameField* nameField() const { return field_.get(); }
  PressScale& chevron() { return *chevron_; }
  bool dropHovered() const { return dropHovered_; }
  // The chevron's quarter turn, 0 folded … 1 open, and whether it is still turning.
  double chevronTurn() const;
  bool chevronTurning() const;
  void redrawChevron();
  // 0 … 1 toward the soft accent (selected or an acceptable drag over it), the hover shade and the accent border.
  double accentShade() const;
  double hoverShade() const;
  double borderShade() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  PressScale::Options pressOptions() const;
  void present();
  void shade();

  Look look_;
  Actions actions_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<PressScale> chevron_;
  std::unique_ptr<PaintedBox> chevronIcon_;
  std::unique_ptr<AppIcon> icon_;
  std::unique_ptr<Gtk::Label> name_;
  std::unique_ptr<GroupNameField> field_;
  std::unique_ptr<Gtk::Label> count_;
  bool dropHovered_ = false;
  // Colour changes take 120 ms.
  std::unique_ptr<animation::AnimationController> accentShade_;
  std::unique_ptr<animation::AnimationController> hoverShade_;
  std::unique_ptr<animation::AnimationController> borderShade_;
  std::vector<ScopedConnection> shadeTicks_;
};

// The phone rows under a group, shown to a part (0 … 1) of their height and cut off below it, while the group
// folds or unfolds. Its own window cuts off the rows' input there, and its drawing cuts off theirs.
class GroupFold : public Gtk::EventBox {
 public:
  explicit GroupFold(std::function<double()> shown);
  ~GroupFold() override;
  Gtk::Box& rows() { return rows_; }
  // The rows' whole height at the width given last.
  int fullHeight() const;

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  int part(int full) const;

  std::function<double()> shown_;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL};
};

// The sidebar's list area: the groups with their phones while the search is empty, else the flat matches.
class SidebarPhoneList : public Gtk::ScrolledWindow {
 public:
  // Reads the time on `clock` (the sidebar's).
  SidebarPhoneList(const AppSidebar::Inputs& inputs, const Clock& clock);
  ~SidebarPhoneList() override;

  void setInputs(const AppSidebar::Inputs& inputs);

  // Builds the rows now (they are otherwise rebuilt from the loop after a change).
  void rebuildNow() { rebuild(); }
  // What it shows, for tests.
  const std::vector<SidebarGroupRow*>& groupRows() const { return groupRows_; }
  const std::vector<SidebarDevice*>& phoneRows() const { return phoneRows_; }
  const std::set<std::string>& openGroups() const { return openGroups_; }
  Gtk::Label* noMatches() const { return noMatches_; }
  Gtk::Label* hint() const { return hint_; }
  // The rows under the group of `key` while it is open or folding, else null.
  GroupFold* foldOf(const std::string& key) const;

 private:
  void rebuild();
  void rebuildLater(bool force = false);
  bool nameFieldOpen() const;
  shell::SidebarGroupList entriesOf(AppState& state) const;
  std::vector<std::string> layoutOf(AppState& state, const std::string& search) const;
  // Build the rows, or, while `updating_`, show the new content in the rows there are, in the same order.
  void buildGroups(AppState& state);
  void buildMatches(AppState& state, const std::string& search);
  void phoneRow(Gtk::Box& into, const models::CloudPhone& phone, std::optional<std::string> dragFrom);
  void tapGroup(const std::string& id, const std::string& key);
  void toggle(const std::string& key);
  void naming();
  struct Fold;
  Fold& fold(const std::string& key, bool open);
  AppState* state() const;

  AppSidebar::Inputs inputs_;
  const Clock& clock_;
  shell::GroupTapRule taps_;
  std::set<std::string> openGroups_{std::string(shell::kAllPhonesKey)};
  // Each group's folding by its key: it lives across rebuilds, so rows and chevron move on from where they were.
  std::map<std::string, std::unique_ptr<Fold>> folds_;
  std::optional<std::string> shownSearch_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  // Without a viewport's pixel cache, so a spinning status ring repaints only itself.
  ScrollColumn scrolled_{column_};
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  std::vector<SidebarGroupRow*> groupRows_;
  std::vector<SidebarDevice*> phoneRows_;
  std::vector<DraggableDevice*> sources_;  // each phone row's drag source, null in the search results
  std::optional<std::vector<std::string>> shownLayout_;
  bool updating_ = false;
  std::size_t nextGroup_ = 0;
  std::size_t nextPhone_ = 0;
  Gtk::Label* noMatches_ = nullptr;
  Gtk::Label* hint_ = nullptr;
  // Rows are rebuilt from the loop, never inside the handler of a row that the rebuild takes away; still before the
  // next frame is laid out, so a list that has just arrived is not painted empty first.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_HIGH_IDLE, [this] { rebuild(); }};
  ScopedConnection rebuildRetry_;  // a rebuild put off while a row is held down or dragged
  bool forceRebuild_ = false;
  // Rebuilds put off while a row is held down (bounded, in case its release never comes).
  int pressWaits_ = 0;
  ScopedConnection searchWatch_;
  ScopedConnection namingWatch_;
  struct Watches;
  std::unique_ptr<Watches> watches_;
};

// The sidebar's seams to areas that are not here yet: whether a transfer of the phone is offered to someone.
bool sidebarTransferOffered(AppState& state, const std::string& phoneId);

}  // namespace zelvo::ui
