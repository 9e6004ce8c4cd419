#pragma once

#include <gtkmm/box.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/list_body.h"
#include "core/devices/list_choices.h"
#include "core/devices/list_poll.h"
#include "core/devices/phone_selection.h"
#include "core/shell/shortcut_bus.h"
#include "core/models/cloud_phone.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/devices/device_group_scope.h"
#include "ui/screens/devices/device_list_scopes.h"

namespace zelvo::ui {

class AlertBanner;
class ContentColumn;
class DeviceCanvas;
class DeviceListStandIn;
class LoadingAnnouncer;
class PhoneListToolbar;
class Shimmer;

// The phone list: the account's visible phones (recency, group, search, filters, sort) as a grid of drawn phones
// or as a table, the banners above them, and the body that stands in while there are none. It keeps itself fresh
// while in use (4 s while a phone changes, else 15 s, only in the foreground, reloading only while its page is on
// top). Inside the shell it follows the shell's view, search and group holders; alone it keeps its own.
class DevicesScreen : public Gtk::Box {
 public:
  DevicesScreen();
  ~DevicesScreen() override;

  // ---- The screen's state as its toolbar and tests read it
  DeviceListView view() const;
  void setView(DeviceListView view);
  std::optional<std::string> groupId() const;
  void setGroup(std::optional<std::string> id);
  DeviceSort sort() const;
  void setSort(DeviceSort sort);
  void setListView(bool list);
  bool listChosen() const { return choices().listLayout(); }

  // ---- Choosing several phones
  // The chosen phones, the Shift anchor and choosing mode; every change redraws the list.
  devices::PhoneSelection& selection() { return selection_; }
  const devices::PhoneSelection& selection() const { return selection_; }
  void startChoosing();
  void stopChoosing();
  void toggleChosen(const std::string& id);
  // Chooses exactly the visible phones.
  void selectAll();
  // A primary click on a phone with its modifier keys.
  void clickTile(const std::string& id, devices::ClickKeys keys);
  // A right click on a phone at a point of the window: the multi-phone menu for a selection holding it, else the
  // phone's own menu.
  // The keys of the list body (Escape, Ctrl/Meta+A); true when taken.
  bool bodyKey(const GdkEventKey& event);
  // The field Ctrl+F focuses instead of the shell's, while it shows.
  void setSearchField(Gtk::Entry* field) { searchField_ = field; }

  // ---- What the toolbar asks
  // The shell's shared search, when the screen is in the shell.
  DeviceSearch* sharedSearch() const;
  // Sets the search text: the shell's shared text when there is one, else the view's query.
  void setQuery(const std::string& text);
  void refresh();
  // The shell's store tab.
  void addPhone() { newPhone(); }
  PhoneListToolbar& toolbar() { return *toolbar_; }
  AliveWatch watch() const { return alive_.watch(); }

  // The last rebuild's outcome.
  devices::ListBody body() const { return body_; }
  const std::vector<std::string>& visibleIds() const { return visibleIds_; }
  DeviceCanvas& canvas() { return *canvas_; }
  DeviceListStandIn* standIn() { return standIn_.get(); }
  // The banners shown, top to bottom, by title (another area's banner by its key).
  const std::vector<std::string>& bannerTitles() const { return bannerTitles_; }
  const std::vector<std::unique_ptr<Gtk::Widget>>& banners() const { return bannerWidgets_; }
  devices::ListPoll& poll() { return *poll_; }

  // Rebuilds now instead of at the next idle moment (tests).
  void rebuildNow();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_realize() override;
  void on_unrealize() override;

 private:
  class PollHost;

  void watchScopes();
  void rebuild();
  void rebuildBanners(AppState& state);
  void placeBanners(bool withPhones);
  void showBody(AppState& state, devices::ListBody body, std::vector<const models::CloudPhone*> visible);
  void clearAll();
  void newPhone();
  // A secondary click on a phone at a point in root-window coordinates.
  void tileMenu(const std::string& id, double x, double y);
  DeviceListViewHolder& holder();
  void onWindowState(GdkEventWindowState* event);
  void focusBody();
  void publishShortcuts();
  void focusSearch();

  // The app state's list choices; the screen's own outside any app state.
  devices::ListChoices& choices() const;

  mutable devices::ListChoices ownChoices_;
  devices::PhoneSelection selection_;
  ScopedConnection selectionListening_;
  shell::GlobalShortcuts shortcuts_;
  Gtk::Entry* searchField_ = nullptr;
  devices::ListBody body_ = devices::ListBody::skeletons;
  std::vector<std::string> visibleIds_;

  // Own holders, used only without the shell's scopes.
  std::unique_ptr<DeviceListViewHolder> ownView_;
  std::optional<std::string> ownGroup_;
  DeviceListViewHolder* viewHolder_ = nullptr;
  ScopedConnection viewListening_;
  std::optional<DeviceListScope::Watch> listScope_;
  std::optional<DeviceSearchScope::Watch> searchScope_;
  std::optional<DeviceGroupScope::Watch> groupScope_;
  ScopedConnection searchListening_;
  ScopedConnection groupListening_;

  std::optional<SessionWatch<std::pair<bool, bool>>> appWatch_;
  ScopedConnection phonesListening_;
  ScopedConnection sharingListening_;
  ScopedConnection preferencesListening_;
  ScopedConnection windowState_;
  // Notices come in bursts (a load merges thousands of phones): one rebuild per idle moment.
  // Notices come in bursts (a load merges thousands of phones): one rebuild per idle moment, still before the next
  // frame is laid out, so a list that has just arrived is not held back behind a running page fade.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_HIGH_IDLE, [this] { rebuild(); }};
  double lastWidth_ = 0;

  std::unique_ptr<LoadingAnnouncer> announcer_;
  std::unique_ptr<ContentColumn> column_;
  std::unique_ptr<PhoneListToolbar> toolbar_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bannerColumn_{Gtk::ORIENTATION_VERTICAL};
  Glib::RefPtr<Gtk::GestureMultiPress> bannerPress_;
  std::vector<std::unique_ptr<Gtk::Widget>> bannerWidgets_;
  std::vector<std::string> bannerKeys_;
  std::vector<std::string> bannerTitles_;
  Gtk::Stack body_stack_;
  std::unique_ptr<DeviceCanvas> canvas_;
  std::unique_ptr<DeviceCanvas> skeletons_;
  std::unique_ptr<Shimmer> shimmer_;
  std::unique_ptr<DeviceListStandIn> standIn_;
  std::optional<devices::ListBody> standInFor_;
  bool standInHasPhones_ = false;

  std::unique_ptr<PollHost> pollHost_;
  std::unique_ptr<devices::ListPoll> poll_;
  AliveGuard alive_;
  // The phone last warmed by resting on its tile.
  std::string warmedFor_;
};

}  // namespace zelvo::ui
