#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/shell/sidebar_rules.h"
#include "core/text/text_controller.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace Gtk {
class Entry;
}

namespace zelvo::ui {

class AccountAvatar;
class IdentityRow;
class KeyHint;
class PressScale;
class RailItem;
class SidebarPhoneList;
class SidebarRow;
class ToolbarSearch;
class UpdateNoticeView;

// The left column of the shell: tab rows, notifications, the phone groups with their search field, the update
// notice and the identity; folded, a rail of icons. The shell hands in what is its own; the account's facts come
// from the app state above.
class AppSidebar : public Gtk::EventBox {
 public:
  static constexpr int kFullWidth = 264;
  static constexpr int kRailWidth = 64;

  struct Inputs {
    int selectedTab = 0;
    std::optional<int> swappedTab;  // -1: the notifications stand beside it
    bool collapsed = false;
    std::function<void()> onFold;  // none: cannot fold here
    std::function<void(int tab)> onSelect;
    std::function<void(const models::CloudPhone&)> onOpenPhone;
    std::function<void(const models::CloudPhone&, double x, double y)> onPhoneMenu;
    std::optional<std::string> selectedPhoneId;
    std::set<std::string> windowedIds;
    std::set<std::string> openingIds;
    bool showPhones = true;
    TextController* search = nullptr;  // owned by the shell
    std::optional<std::string> activeGroupId;
    std::function<void(const std::string& groupId)> onOpenGroup;
  };

  explicit AppSidebar(Inputs inputs);
  ~AppSidebar() override;
  AppSidebar(const AppSidebar&) = delete;
  AppSidebar& operator=(const AppSidebar&) = delete;

  // The shell's rebuild: a new form (full or rail, with or without phones) is built anew, the rest updated.
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }

  // The tabs of the rows, top to bottom.
  static std::array<int, 6> order();

  // What the sidebar shows now, for the shell and tests.
  const std::vector<SidebarRow*>& rows() const { return rows_; }
  SidebarRow* notificationsRow() const { return notificationsRow_; }
  const std::vector<RailItem*>& railItems() const { return railItems_; }  // the six tabs
  RailItem* railNotifications() const { return railNotifications_; }
  RailItem* railExpand() const { return railExpand_; }
  RailItem* railRestart() const { return railRestart_; }
  PressScale* foldButton() const { return foldButton_; }
  ToolbarSearch* searchField() const { return search_; }
  Gtk::Entry* searchEntry() const;
  Gtk::Widget* sectionHeader() const { return sectionHeader_; }
  std::optional<shell::SidebarListArea> listArea() const { return listAreaShown_; }
  // The groups and phone rows, while the list area shows phones.
  SidebarPhoneList* phoneList() const;
  UpdateNoticeView* updateNotice() const { return notice_; }
  IdentityRow* identity() const { return identity_; }
  // The sidebar's search field changed (built anew or gone); the shell focuses it through this.
  sigc::signal<void(Gtk::Entry*)>& signalSearchField() { return searchFieldChanged_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  struct Form {
    bool collapsed;
    bool showPhones;
    bool foldable;
    bool operator==(const Form&) const = default;
  };
  void build();
  void buildFull();
  void buildRail();
  void refresh();
  void refreshSearch();
  void refreshListArea();
  void openNotifications();
  void showIdentityMenu();
  void showAccountSwitcher();
  void restartToUpdate();
  AppState* state() const;

  Inputs inputs_;
  std::optional<Form> form_;
  // The kit's widgets of the current form; they outlive the column, which only holds them.
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  std::unique_ptr<Gtk::Box> column_;
  std::vector<SidebarRow*> rows_;
  SidebarRow* notificationsRow_ = nullptr;
  std::vector<RailItem*> railItems_;
  RailItem* railNotifications_ = nullptr;
  RailItem* railExpand_ = nullptr;
  RailItem* railRestart_ = nullptr;
  PressScale* foldButton_ = nullptr;
  Gtk::Widget* sectionHeader_ = nullptr;
  Gtk::Box* searchSlot_ = nullptr;
  ToolbarSearch* search_ = nullptr;  // owned by searchHint_
  std::unique_ptr<KeyHint> searchHint_;
  void dropSearch(bool tell = true);
  template <class T>
  T* hold(Gtk::Box& box, std::unique_ptr<T> widget, bool expand = false);
  void releaseForm();
  bool searchHadText_ = false;
  Gtk::Box* listSlot_ = nullptr;
  std::unique_ptr<Gtk::Widget> listArea_;
  std::optional<shell::SidebarListArea> listAreaShown_;
  UpdateNoticeView* notice_ = nullptr;
  IdentityRow* identity_ = nullptr;
  AccountAvatar* railAvatar_ = nullptr;
  sigc::signal<void(Gtk::Entry*)> searchFieldChanged_;

  ScopedConnection searchWatch_;
  ScopedConnection paletteWatch_;
  struct Watches;
  std::unique_ptr<Watches> watches_;
};

}  // namespace zelvo::ui
