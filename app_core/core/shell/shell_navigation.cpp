/*
 * Holds the rules that turn presses, links and back requests into changes of tab, group, open
 * phone and sidebar column. Listeners on the notifiers reframe the page address, and those on tab
 * and group also queue a history note. Travelling through the history turns it first and then sets
 * the notifiers, so the queued note finds nothing new.
 */
#include "core/shell/shell_navigation.h"

#include <algorithm>

#include "core/api/path_segment.h"
#include "core/platform/web_address.h"
#include "core/shell/shell_tab.h"

namespace zelvo::shell {

// `tab` is declared before `history_` and so is ready for it: a start on Support (2) becomes
// Phones (0) in both.
ShellNavigation::ShellNavigation(ShellHost& host, int initialTab, GroupNotifier& group, ListViewNotifier& listView)
    : tab(ShellTab::initial(initialTab)),
      host_(host),
      group_(group),
      listView_(listView),
      history_({tab.value(), group.value()}) {
  auto sync = [this] { syncAddress(); };
  listening_.push_back(tab.addListener(sync));
  listening_.push_back(openPhoneId.addListener(sync));
  listening_.push_back(group_.addListener(sync));
  listening_.push_back(listView_.addListener(sync));
  listening_.push_back(tab.addListener([this] { noteMove(); }));
  listening_.push_back(group_.addListener([this] { noteMove(); }));
}

ShellNavigation::~ShellNavigation() { *alive_ = false; }

void ShellNavigation::select(int index) {
  if (index == ShellTab::support || index == ShellTab::account) {
    host_.showSettings(index == ShellTab::support ? "support" : "profile");
    return;
  }
  // When the host cannot place a column beside the sidebar, these two open as ordinary tabs below.
  if ((index == ShellTab::wallet || index == ShellTab::proxies) && host_.canSwapSidebar()) {
    openSidebarSwap(index);
    return;
  }
  closeSwap();
  host_.popPaneToFirst();
  // Must be read before the id is cleared, because the group filter is dropped only when no phone
  // page was open.
  const bool phonePageWasOpen = openPhoneId.value().has_value();
  openPhoneId.set(std::nullopt);
  // Phones again over the full list clears the group filter.
  if (index == ShellTab::phones && tab.value() == ShellTab::phones && !phonePageWasOpen) group_.set(std::nullopt);
  if (index == tab.value()) return;
  tab.set(index);
}

void ShellNavigation::show(int index) {
  // Calling select here would toggle the standing column shut.
  if (swap.value() == index) return;
  select(index);
}

void ShellNavigation::openGroup(std::string groupId) {
  // The tab goes first: select clears the group when Phones is already showing, which would wipe a
  // group set before it.
  select(ShellTab::phones);
  group_.set(std::move(groupId));
}

void ShellNavigation::leaveStore() {
  const auto& back = history_.backStack();
  select(tabAfterStore(back.empty() ? std::nullopt : std::optional<int>(back.back().tab)));
}

void ShellNavigation::openSidebarSwap(int index) {
  if (swap.value() == index) {
    closeSwap();
    return;
  }
  // Only columns of 0 or more cover the address, so the old cover is lifted before another is
  // laid. Wallet (4) to Proxies (6) uncovers and covers; Wallet to the notifications (-1) only
  // uncovers.
  if (swap.value() && *swap.value() >= 0) WebAddress::uncover();
  swap.set(index);
  if (index >= 0) WebAddress::cover("/" + ShellTab::slug(index), std::string(ShellTab::title(index)));
}

void ShellNavigation::closeSwap() {
  const auto was = swap.value();
  if (!was) return;
  swap.set(std::nullopt);
  if (*was >= 0) WebAddress::uncover();
}

void ShellNavigation::goBack() {
  if (host_.paneCanPop()) {
    host_.popPane();
    return;
  }
  if (auto entry = history_.back()) travelTo(*entry);
}

void ShellNavigation::goForward() {
  if (auto entry = history_.forward()) travelTo(*entry);
}

void ShellNavigation::travelTo(const HistoryEntry& entry) {
  closeSwap();
  host_.popPaneToFirst();
  openPhoneId.set(std::nullopt);
  // The history already stands at `entry`, so the notifiers' changes below are not recorded again.
  group_.set(entry.group);
  tab.set(entry.tab);
  // Needed here because the queued note finds the shell already at this entry and returns without
  // publishing.
  host_.publishBar();
}

void ShellNavigation::back() {
  if (host_.paneCanPop()) {
    host_.popPane();
    return;
  }
  // A handler may remove itself while it runs.
  const auto handlers = backHandlers_;
  // The copied shared pointers keep each handler alive through the loop, even one removed
  // meanwhile. The first to answer true ends the request.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    if ((**it)()) return;
  }
  if (tab.value() != ShellTab::phones) {
    select(ShellTab::phones);
  } else {
    host_.leaveApp();
  }
}

ShellNavigation::BackHandler ShellNavigation::addBackHandler(std::function<bool()> handler) {
  // A std::function cannot be compared with another, so the shared pointer serves as the handle
  // for removal.
  auto held = std::make_shared<std::function<bool()>>(std::move(handler));
  backHandlers_.push_back(held);
  return held;
}

void ShellNavigation::removeBackHandler(const BackHandler& handler) {
  backHandlers_.erase(std::remove(backHandlers_.begin(), backHandlers_.end(), handler), backHandlers_.end());
}

void ShellNavigation::phonePageClosed(const std::string& id) {
  // The id is compared so that a page closing late does not clear another phone opened since.
  if (openPhoneId.value() == id) openPhoneId.set(std::nullopt);
}

ShellPage ShellNavigation::page() const {
  if (const auto& id = openPhoneId.value()) {
    return {"/devices/" + api::pathSegment(*id), host_.phoneName(*id).value_or("Phone")};
  }
  if (tab.value() == ShellTab::phones) {
    // The group notifier's value replaces the view's own group, so the address names the group
    // selected now.
    auto view = listView_.value().copyWith({.group = DeviceListView::Change<std::string>::to(group_.value())});
    return {view.address(), "Phones"};
  }
  return {"/" + ShellTab::slug(tab.value()), std::string(ShellTab::title(tab.value()))};
}

void ShellNavigation::syncAddress() {
  auto here = page();
  WebAddress::frame(std::move(here.address), std::move(here.title));
}

void ShellNavigation::noteMove() {
  // Changes within one event become one entry: openGroup from the store sets tab and group, and
  // the task notes only the final pair.
  if (moveQueued_) return;
  moveQueued_ = true;
  host_.queueMicrotask([this, alive = std::weak_ptr<bool>(alive_)] {
    // The weak pointer expires with this object, so a task that runs later touches nothing.
    if (alive.expired()) return;
    moveQueued_ = false;
    if (history_.note(where())) host_.publishBar();
  });
}

}  // namespace zelvo::shell
