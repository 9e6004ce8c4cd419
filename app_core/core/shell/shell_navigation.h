#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/shell_history.h"
#include "core/state/device_list_view.h"
#include "core/util/scoped_connection.h"
#include "core/util/value_notifier.h"

namespace zelvo::shell {

// What the shell's rules ask of the window around them.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // Mounted in a window at least 900 wide: wallet and proxies stand beside the sidebar.
  virtual bool canSwapSidebar() const = 0;
  // The settings dialog at `section` ("support", "profile"), or at its default one.
  virtual void showSettings(std::optional<std::string> section) = 0;
  virtual bool paneCanPop() const = 0;
  // A pop the pane's top page may refuse.
  virtual void popPane() = 0;
  virtual void popPaneToFirst() = 0;
  // Runs `task` once the current event has been handled.
  virtual void queueMicrotask(std::function<void()> task) = 0;
  // The title-bar actions changed (history or pane).
  virtual void publishBar() = 0;
  // Back from the first tab with nothing left to close: the platform leaves the app.
  virtual void leaveApp() = 0;
  // The phone's name in the list, or none when it is not there.
  virtual std::optional<std::string> phoneName(const std::string& id) const = 0;
};

// The page address and title of what the shell shows.
struct ShellPage {
  std::string address;
  std::string title;
  bool operator==(const ShellPage&) const = default;
};

// The navigation rules of the shell: the selected tab, the group, the phone page in the pane, what stands beside
// the sidebar, the history and the page address. The group and list view belong to the scopes the pane publishes;
// this model only writes them.
class ShellNavigation {
 public:
  using GroupNotifier = ValueNotifier<std::optional<std::string>>;
  using ListViewNotifier = ValueNotifier<DeviceListView>;
  using BackHandler = std::shared_ptr<std::function<bool()>>;

  ShellNavigation(ShellHost& host, int tab, GroupNotifier& group, ListViewNotifier& listView);
  ~ShellNavigation();
  ShellNavigation(const ShellNavigation&) = delete;
  ShellNavigation& operator=(const ShellNavigation&) = delete;

  ValueNotifier<int> tab;
  ValueNotifier<std::optional<std::string>> openPhoneId{std::nullopt};
  ValueNotifier<std::optional<int>> swap{std::nullopt};

  GroupNotifier& group() { return group_; }
  ListViewNotifier& listView() { return listView_; }
  const ShellHistory& history() const { return history_; }

  void select(int index);
  // As `select`, except that a column already standing beside the sidebar for `index` stays: a link shows what it
  // names and never hides it, as a second press on the sidebar's row does.
  void show(int index);
  void openGroup(std::string groupId);
  void leaveStore();
  void openSidebarSwap(int index);
  void closeSwap();
  void goBack();
  void goForward();
  // A request to pop the shell itself: closes a page, asks the back handlers, goes to Phones, else leaves.
  void back();
  bool canGoBack() const { return host_.paneCanPop() || history_.canGoBack(); }
  bool canGoForward() const { return history_.canGoForward(); }

  // Pages that take the back request first, the last added first.
  BackHandler addBackHandler(std::function<bool()> handler);
  void removeBackHandler(const BackHandler& handler);

  // A phone's page went into the pane, and left it.
  void phonePageOpened(const std::string& id) { openPhoneId.set(id); }
  void phonePageClosed(const std::string& id);

  // The address and title the shell frames for what it shows now.
  ShellPage page() const;
  // Frames `page()` (it shows only while nothing covers it).
  void syncAddress();

 private:
  void noteMove();
  void travelTo(const HistoryEntry& entry);
  HistoryEntry where() const { return {tab.value(), group_.value()}; }

  ShellHost& host_;
  GroupNotifier& group_;
  ListViewNotifier& listView_;
  ShellHistory history_;
  bool moveQueued_ = false;
  std::vector<BackHandler> backHandlers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<ScopedConnection> listening_;
};

}  // namespace zelvo::shell
