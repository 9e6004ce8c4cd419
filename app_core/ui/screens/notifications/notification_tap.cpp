/*
 * Carries out a tap on a notification and shows the notification list. For a tap,
 * openTappedNotification() gives the opening rule a TapOnApp, whose overrides turn each step into
 * a store call, a page push, an action or a shell call. Those steps share context_, the widget
 * they start from, which closePanel() clears and actInPane() sets again. openNotifications()
 * starts the list's load, then picks between the shell's sidebar swap and a side panel.
 */
#include "ui/screens/notifications/notification_tap.h"

#include "core/notifications/notification_list.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/notifications/notifications_screen.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {
namespace {

// The opening rule's steps on the app: the pages and actions of other areas come through the table of pages.
class TapOnApp final : public notifications::NotificationOpening {
 public:
  TapOnApp(Gtk::Widget& context, AppState& state) : context_(&context), state_(state) {}

  void markNotificationRead(const models::AppNotification& row) override {
    state_.notifications().markNotificationRead(row);
  }
  void closePanel() override {
    Gtk::Widget* from = context_;
    // Closing may take the list (and `context`) with it.
    context_ = nullptr;
    SidePanel::close(*from);
  }
  // After closePanel() this has to run and return true before any step that dereferences context_,
  // such as home(), push() or holdForFresh(). It returns false when there is no current shell or
  // the shell has no pane context, and context_ is then null.
  bool actInPane() override {
    AppShell* shell = AppShell::current();
    context_ = shell ? shell->paneContext() : nullptr;
    return context_ != nullptr;
  }
  const models::CloudPhone* phone(const std::string& id) const override { return state_.phones().deviceOrNull(id); }
  bool holdForFresh(const models::CloudPhone* phone) override { return ui::holdForFresh(*context_, phone); }
  void markUsed(const std::string& id) override { state_.phones().markUsed(id); }
  void openPhone(const std::string& id) override { run(ActionKey::openPhone, {.phoneId = id}); }
  void showPhonePage(const std::string& id) override { run(ActionKey::showPhonePage, {.phoneId = id}); }
  void openFiles(const std::string& id) override { run(ActionKey::openFiles, {.phoneId = id}); }
  void showSubscription(const std::string& id) override { push(PageKey::subscription, {.phoneId = id}); }
  void showWalletActivity() override { push(PageKey::walletActivity, {}); }
  void home(int tab) override { AppShell::home(*context_, tab); }
  void showSharing(const std::string& id) override { run(ActionKey::showSharing, {.phoneId = id}); }
  void openSupportThread(const std::string& ticketId) override {
    run(ActionKey::openSupportThread, {.code = ticketId});
  }

 private:
  void run(ActionKey key, PageArgs args) {
    // The origin is filled in here, at the moment of the step, so an action run after the panel
    // closed starts from the pane and not from the widget that was tapped.
    args.from = context_;
    Pages::run(key, args);
  }
  void push(PageKey key, PageArgs args) {
    args.from = context_;
    pushScreen(*context_, Pages::build(key, args));
  }

  Gtk::Widget* context_;
  AppState& state_;
};

}  // namespace

void openTappedNotification(Gtk::Widget& context, const models::AppNotification& row, bool inPanel) {
  // The state is looked up while the context is still in place, before the rule can close the
  // panel. Without a state nothing happens at all: the panel stays open and the row keeps its read
  // mark.
  AppState* state = AppScope::read(context);
  if (!state) return;
  // The row may go with its panel: the rule works on its own copy.
  const models::AppNotification notification = row;
  TapOnApp app(context, *state);
  notifications::openNotification(app, notification, inPanel);
}

void openNotifications(Gtk::Widget& context) {
  if (AppState* state = AppScope::read(context)) {
    NotificationsStore& store = state->notifications();
    store.notificationsViewed();
    // The load is given the token of the state's scope rather than anything tied to the tapped
    // widget. Without a state this block is skipped, but the list is still shown below.
    spawn("notifications", "list", store.ensureNotificationList(), state->scope().token());
  }
  // Beside the sidebar only from inside the shell: behind a page over the window it would not be seen.
  AppShell* shell = AppShell::of(context);
  if (shell && shell->canSwapSidebar()) {
    shell->openSidebarSwap(shell::kSwapNotifications);
    return;
  }
  showSidePanel<int>(
      context, [] { return std::make_unique<NotificationsScreen>(true); },
      {.closeLabel = "Close notifications", .inset = 264, .left = true, .width = 420});
}

}  // namespace zelvo::ui
