#pragma once

#include <gdkmm/frameclock.h>
#include <gdkmm/rectangle.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/api/app_links.h"
#include "core/checkout/checkout_kind.h"
#include "core/models/cloud_phone.h"
#include "core/shell/checkout_status.h"
#include "core/shell/phone_opening.h"
#include "core/shell/shell_navigation.h"
#include "core/shell/shell_keys.h"
#include "core/shell/shortcut_bus.h"
#include "core/text/text_controller.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/devices/device_group_scope.h"
#include "ui/screens/devices/device_list_scopes.h"

namespace zelvo::ui {

class AppShortcuts;
class AppSidebar;
class ContentColumn;
class DeviceStageScope;
class MenuStrip;
class PaneScope;
class SidebarOverlay;
class SwapColumn;

// The navigation shell of the main window: the sidebar beside the pane (in a window of 900 or more), the pane's
// own navigator over the seven tab pages, the selected tab, the group and search of the phone list, the page
// address, the back and forward history and the shell's keys. One shell is current at a time.
class AppShell : public Gtk::EventBox, private shell::ShellHost, private shell::PhoneOpening {
 public:
  static constexpr int kWideWindow = 900;

  explicit AppShell(int tab = 0);
  ~AppShell() override;

  // The live shell, or none.
  static AppShell* current();
  // The shell above `context`, or none.
  static AppShell* of(const Gtk::Widget& context);
  // The shell above `context` selects `tab`; without one the root navigator's whole stack becomes a new shell.
  static void home(Gtk::Widget& context, int tab = 0);
  // The store page asks whether the shell hides its bar: it never does.
  static bool storeHidesBar(const Gtk::Widget&) { return false; }

  shell::ShellNavigation& navigation() { return *navigation_; }
  int selectedTab() const { return navigation_->tab.value(); }
  void select(int index) { navigation_->select(index); }
  void openGroup(std::string groupId) { navigation_->openGroup(std::move(groupId)); }
  void leaveStore() { navigation_->leaveStore(); }
  void openSidebarSwap(int index) { navigation_->openSidebarSwap(index); }
  bool canSwapSidebar() const override;
  void goBack() { navigation_->goBack(); }
  void goForward() { navigation_->goForward(); }

  // Opens the phone's stage in the pane unless a hold keeps it.
  void openPhone(const std::string& id);
  // A press on a phone it may open: the phone's stage page is made, laid out and drawn out of sight in the pane
  // while the press lasts, so the open at its release only shows it. Its viewer starts nothing until then.
  void prepareStage(const std::string& id);
  // The press ended without that open: the page made for it goes.
  void letPreparedStageGo(const std::string& id);
  // A phone row was opened (the sidebar calls it showDevice).
  void openDevice(const models::CloudPhone& phone);
  void showDevice(const models::CloudPhone& phone) { openDevice(phone); }
  // The same by id; a phone not in the list opens its stage.
  void openDevice(const std::string& id);
  // The phone whose stage page stands in the pane, or none.
  std::optional<std::string> stagedPhone() const;
  // When the phone's stage stands in the pane, brings it to the front of the window: what covers the shell on the
  // root navigator and the pages over the stage in the pane close. False, and nothing changes, otherwise.
  bool returnToStage(const std::string& id);

  // The checkout seat: a renew or upgrade page in the pane of a wide window keeps the phone list beside it.
  using CheckoutKind = checkout::CheckoutKind;
  // Whether the phone list stands beside a renew or upgrade page shown at `context`.
  static bool checkoutPhonesBeside(const Gtk::Widget& context);
  // Called by a renew or upgrade page once it is shown.
  static void holdCheckoutSeat(Gtk::Widget& context, CheckoutKind kind, const std::string& deviceId);
  // The phone list's choice of another phone: its page takes the place of the seat's.
  void switchCheckout(const std::string& deviceId);
  // The phone the seat's page is about, or none without a seat.
  std::optional<std::string> seatPhone() const;
  // The kind of page holding the seat, or none without a seat.
  std::optional<CheckoutKind> seatKind() const;

  // Opens what a link asks for: a tab, a page, a sheet or a phone. Ends once it has acted.
  [[nodiscard]] Task<void> openLink(api::AppLinkTarget target);

  // The wallet's browser checkout as the app state has it now: a phase it moved to is told in a toast after the
  // frame (never the wait on the payment page, never the same phase twice).
  void sayCheckoutPhase(const shell::CheckoutState& checkout);

  // Opens the app menu at a point in root-window coordinates (the title bar's menu button).
  void openMenu(double x, double y);
  // What choosing a value of the app menu does.
  void runMenuChoice(const std::string& value);

  // Under 900 wide: the menu strip beside the pane, and the sidebar it shows over the shell.
  bool narrow() const { return wide_ == false; }
  bool sidebarOpen() const { return overlay_ != nullptr; }
  void toggleSidebar();
  void closeSidebar();
  // The settings dialog shows its support or status section.
  bool settingsOverSupport() const;
  void phoneMenu(const std::string& phoneId, double x, double y);
  MenuStrip* menuStrip() { return strip_.get(); }
  AppSidebar* overlaySidebar() { return overlaySidebar_.get(); }
  SidebarOverlay* sidebarOverlay() { return overlay_.get(); }

  Navigator* paneNavigator() { return pane_ ? pane_.get() : nullptr; }
  // The pane navigator's box in root-window coordinates, or none before it is laid out.
  std::optional<Gdk::Rectangle> paneRect();
  Gtk::Widget* paneContext() { return pane_.get(); }
  AppSidebar* sidebar() { return sidebar_.get(); }
  // What stands beside the sidebar of a wide window, or null in a narrow one.
  SwapColumn* swapColumn() { return swapColumn_.get(); }
  Gtk::Widget& tabPage(int index) { return *tabPages_.at(index); }
  TextController& search() { return search_; }
  DeviceListViewHolder& listView() { return listView_; }
  DeviceGroupChoice& group() { return group_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  // ShellHost
  void showSettings(std::optional<std::string> section) override;
  bool paneCanPop() const override;
  void popPane() override;
  void popPaneToFirst() override;
  void queueMicrotask(std::function<void()> task) override;
  void publishBar() override;
  void leaveApp() override;
  std::optional<std::string> phoneName(const std::string& id) const override;
  // PhoneOpening
  bool holdForSetup(const models::CloudPhone* phone) override;
  bool holdForMaintenance(const models::CloudPhone* phone) override;
  bool holdForFresh(const models::CloudPhone* phone) override;
  bool holdForSuspension(const models::CloudPhone* phone) override;
  const models::CloudPhone* phone(const std::string& id) const override;
  void markUsed(const std::string& id) override;
  void warmOpening(const std::string& id) override;
  void pushStage(const std::string& id) override;
  void pushDetail(const std::string& id) override;
  void pushRenew(const std::string& id) override;

  void buildPane();
  Route& pushIntoPane(const std::string& id, std::unique_ptr<Gtk::Widget> page);
  void layoutFor(bool wide);
  void updateSidebar();
  void openSidebar();
  // Runs `task` after the coming frame, only while the shell is still shown.
  void queueAfterFrame(std::function<void()> task);
  // A link kept in the app state is taken out and opened once someone is signed in, one at a time.
  void followPendingLink();
  [[nodiscard]] Task<void> followLink(api::AppLinkTarget target);
  void notOnAccount(const std::string& what);
  void pushOnRoot(std::unique_ptr<Gtk::Widget> page);
  void updateSwapColumn();
  void updateSearchScope();
  void showTab();
  void publishKeys();
  void runKey(shell::ShellCommand command, int tab);
  std::optional<int> effectiveSwap() const;
  bool sidebarCollapsedPreference() const;
  void setSidebarCollapsed(bool collapsed);
  void afterFirstFrame();
  void firstFramePainted();
  void dropAfterPaint();

  // Scoped values of the pane; made before the navigation that writes them.
  DeviceListViewHolder listView_;
  DeviceGroupChoice group_;
  DeviceSearch deviceSearch_;
  TextController search_;
  std::unique_ptr<shell::ShellNavigation> navigation_;

  std::unique_ptr<AppShortcuts> shortcuts_;
  Gtk::Overlay layers_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<AppSidebar> sidebar_;
  std::unique_ptr<SwapColumn> swapColumn_;
  std::unique_ptr<MenuStrip> strip_;
  std::unique_ptr<AppSidebar> overlaySidebar_;
  std::unique_ptr<SidebarOverlay> overlay_;
  std::unique_ptr<PaneScope> paneScope_;
  std::unique_ptr<Gtk::EventBox> paneHost_;
  std::unique_ptr<Navigator> pane_;
  Gtk::Stack* tabStack_ = nullptr;
  std::array<Gtk::Widget*, 7> tabPages_{};
  std::optional<bool> wide_;
  bool searchSyncing_ = false;

  std::unique_ptr<DeviceListScope> listScope_;
  std::unique_ptr<DeviceSearchScope> searchScope_;
  std::unique_ptr<DeviceGroupScope> groupScope_;
  std::unique_ptr<DeviceStageScope> stageScope_;
  shell::GlobalShortcuts keys_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool firstFrameQueued_ = false;
  std::uint64_t panePushes_ = 0;
  // The stage page in the pane and its phone, while its route is in the pane's stack.
  struct Staged {
    std::string phoneId;
    Route* route;
  };
  std::optional<Staged> staged_;
  // The stage page made ahead for a press, until the open takes it or the press ends.
  struct PreparedStage {
    std::string phoneId;
    std::unique_ptr<Gtk::Widget> page;
  };
  std::optional<PreparedStage> prepared_;
  shell::CheckoutAnnouncer checkoutAnnouncer_;
  bool followingLink_ = false;
  struct Seat {
    std::string deviceId;
    CheckoutKind kind;
    Route* route = nullptr;  // compared, never followed: active while its id is in the pane's stack
    std::optional<navigation::RouteId> routeId;
  };
  std::optional<Seat> seat_;
  std::optional<int> swapBeforeSeat_;
  void holdSeat(Route& route, CheckoutKind kind, const std::string& deviceId);
  bool seatActive() const;
  void releaseSeat();
  void seatLeft(Route* route);
  void seatCovered(Route* route);
  std::optional<SessionWatch<std::pair<bool, std::optional<api::AppLinkTarget>>>> stateWatch_;
  std::vector<ScopedConnection> listening_;
  ScopedConnection addressHook_;
  ScopedConnection paneWatch_;
  ScopedConnection widthChange_;
  Glib::RefPtr<Gdk::FrameClock> afterPaintClock_;
  gulong afterPaintId_ = 0;
  ScopedConnection preferencesWatch_;
  ScopedConnection phonesWatch_;
  ScopedConnection walletWatch_;
};

// Puts the shell's own actions in the page table: notifications open beside the sidebar of a wide shell, else in
// a side panel from the left.
void defineShellActions();

}  // namespace zelvo::ui
