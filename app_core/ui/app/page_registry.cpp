/*
 * Fills the table behind Pages with the builders and actions of the app's areas. definePages()
 * registers some entries inline and calls one define function per area for the rest; registering
 * only stores the lambdas, so screens are built and tasks started later, when Pages::build or
 * Pages::run finds the key. Builders turn PageArgs into a screen's constructor arguments. Actions
 * start from args.from: they check it before use, often read the AppState above it, and mostly
 * hand the real work to spawn. A key defined twice keeps the later entry.
 */
#include <gtkmm/widget.h>

#include <map>
#include <string>

#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/theme/menu_layout.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/account_moves.h"
#include "ui/screens/account/account_screen.h"
#include "ui/screens/account/account_switcher.h"
#include "ui/screens/account/delete_account_screen.h"
#include "ui/screens/account/identity_menu.h"
#include "ui/screens/account/legal_sheet.h"
#include "ui/screens/account/privacy_screen.h"
#include "ui/screens/account/profile_screen.h"
#include "ui/screens/account/security_screen.h"
#include "ui/screens/account/signed_in_devices_screen.h"
#include "ui/screens/auth/approve_sign_in_screen.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/phone_sign_in_sheet.h"
#include "ui/screens/auth/sign_in_scanner_screen.h"
#include "ui/screens/checkout/checkout_phone_list.h"
#include "ui/screens/device_detail/device_detail_screen.h"
#include "ui/screens/device_settings/phone_tool_pages.h"
#include "ui/screens/device_stage/open_phone.h"
#include "ui/screens/developer/developer_pages.h"
#include "ui/screens/devices/batch_actions.h"
#include "ui/screens/devices/batch_renew_sheet.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/group_actions.h"
#include "ui/screens/devices/group_menus.h"
#include "ui/screens/devices/phone_menu.h"
#include "ui/screens/devices/phone_taps.h"
#include "ui/screens/entry/entry_screen.h"
#include "ui/screens/entry/splash_screen.h"
#include "ui/screens/files/files_pages.h"
#include "ui/screens/notifications/notifications_pages.h"
#include "ui/screens/phone_sheets/phone_text_sheet.h"
#include "ui/screens/provisioning/provisioning_screen.h"
#include "ui/screens/proxies/proxy_pages.h"
#include "ui/screens/register/register_screen.h"
#include "ui/screens/renew/renew_pages.h"
#include "ui/screens/sharing/share_device_sheet.h"
#include "ui/screens/sharing/share_invite_sheet.h"
#include "ui/screens/sharing/sharing_pages.h"
#include "ui/screens/settings/settings_pages.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/store/store_screen.h"
#include "ui/screens/subscription/subscription_pages.h"
#include "ui/screens/learn/learn_pages.h"
#include "ui/screens/support/support_pages.h"
#include "ui/screens/universal_search/universal_search_screen.h"
#include "ui/screens/upgrade/upgrade_pages.h"
#include "ui/screens/viewer/viewer_page.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/screens/welcome/welcome_screen.h"
#include "ui/widgets/menu_stage.h"

namespace zelvo::ui {
namespace {

// The account area: the switcher and its moves, the account page and its pages.
void defineAccountPages() {
  // With no widget to start from, this and the next two actions do nothing at all. No placeholder
  // opens either, because Pages::run treats a key that has an entry as handled.
  Pages::define(ActionKey::showAccountSwitcher, [](const PageArgs& args) {
    if (args.from) spawn("accounts", "switcher", showAccountSwitcher(*args.from));
  });
  Pages::define(ActionKey::switchToAccount, [](const PageArgs& args) {
    // args.code carries the id of the account to switch to.
    if (args.from) spawn("accounts", "switch", switchToAccount(*args.from, args.code));
  });
  Pages::define(ActionKey::signOutThisAccount, [](const PageArgs& args) {
    if (args.from) spawn("accounts", "log out", signOutThisAccount(*args.from));
  });
  Pages::define(PageKey::account, [](const PageArgs&) { return std::make_unique<AccountScreen>(); });
  Pages::define(PageKey::deleteAccount, [](const PageArgs&) { return std::make_unique<DeleteAccountScreen>(); });
  Pages::define(PageKey::profile, [](const PageArgs& args) {
    // The prompt arrives as a shared pointer to const and is copied into an optional, so the page
    // has its own value. The optional is spelled out because both branches of the conditional need
    // a common type; a null pointer becomes nullopt.
    return std::make_unique<ProfileScreen>(args.prompt ? std::optional<api::PendingPrompt>(*args.prompt) : std::nullopt);
  });
  Pages::define(PageKey::sessions, [](const PageArgs&) { return std::make_unique<SignedInDevicesScreen>(); });
}

}  // namespace

namespace {

// A menu asked for at the pointer opens there, else under the widget that asked.
std::pair<double, double> menuPointOf(const PageArgs& args) {
  // A given point wins, and args.from is not touched then. Without a point args.from must not be
  // null, so callers check it first; both do so by returning when they find no AppState.
  if (args.point) return *args.point;
  // The lower left corner of the widget's box: a box at x 40, y 100 with height 32 gives the point
  // (40, 132).
  if (const auto box = detail::globalBox(*args.from)) return {box->x, box->y + box->height};
  // Reached when there is neither a point nor a box for the widget; the caller still gets a usable
  // pair.
  return {0, 0};
}

}  // namespace

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  Pages::define(PageKey::splash, [](const PageArgs& args) {
    return std::make_unique<SplashScreen>(clockOf(args.from));
  });
  Pages::define(PageKey::entry, [](const PageArgs& args) {
    return std::make_unique<EntryScreen>(args.prompt, args.onboardingSeen);
  });
  // The app state's entry hook, installed by the root view: it resets the root navigator.
  Pages::define(ActionKey::goToEntry, [](const PageArgs& args) {
    // Reading the state needs a widget, so a null args.from gives a null state and the action ends
    // quietly. The other actions that need an AppState use the same pattern.
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    // The hook is a callable that may still be unset, and calling an empty one would throw, so it
    // is tested along with the state.
    if (state && state->toLogin) state->toLogin();
  });
  Pages::define(PageKey::welcome, [](const PageArgs& args) {
    // Empty onSignIn and onSignUp are passed on as they are: that is how the slides learn that
    // they must lead on by themselves.
    return std::make_unique<WelcomeScreen>(
        WelcomeScreen::Options{.onSignIn = args.onSignIn, .onSignUp = args.onSignUp, .preview = args.preview},
        clockOf(args.from));
  });
  Pages::define(ActionKey::showIdentityMenu, [](const PageArgs& args) {
    // Under the widget that asked, as every menu opened from a control.
    const auto box = args.from ? detail::globalBox(*args.from) : std::nullopt;
    // The box is empty both when there is no widget and when the widget has no place on screen.
    // Getting past this line therefore also proves that args.from can be dereferenced below.
    if (!box) return;
    const auto at = theme::menuUnder(*box);
    spawn("account", "identity menu", showIdentityMenu(*args.from, at.x, at.y));
  });
  // The area functions called from here on add entries to the same table. Their order matters only
  // where two of them define the same key, since the later one replaces the earlier.
  defineAccountPages();
  Pages::define(PageKey::login, [](const PageArgs& args) {
    LoginScreen::Options options;
    // Options are only set when the request asks for them, so LoginScreen's own defaults stand
    // otherwise.
    if (args.splitLayout) options.splitLayout = true;
    if (args.prompt) options.pendingPrompt = *args.prompt;
    return std::make_unique<LoginScreen>(std::move(options));
  });
  Pages::define(PageKey::registration, [](const PageArgs& args) {
    // Registration in the entry's right half counts as opened from the welcome slides: splitLayout
    // true with fromWelcome false still gives fromWelcome true.
    return std::make_unique<RegisterScreen>(
        RegisterScreen::Options{.webToken = args.googleToken, .fromWelcome = args.fromWelcome || args.splitLayout});
  });
  Pages::define(ActionKey::showLegalSheet, [](const PageArgs& args) {
    if (args.from) spawn("legal", "legal sheet", showLegalSheet(*args.from));
  });
  // Signed in from the phone app: home from the sign-in screen, when it is still there.
  Pages::define(ActionKey::phoneSignIn, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    // The sheet can outlast the screen that opened it, so the callback holds a watch instead of
    // the bare pointer. Sharing the watch lets the callback be copied and keeps the watch alive as
    // long as a copy exists.
    auto screen = std::make_shared<WidgetWatch>(args.from);
    spawn("sign-in", "phone sign-in sheet", showPhoneSignInSheet(*args.from, *state, [screen] {
      // Asked only when the sign-in completes: if the screen has gone by then, get() gives null
      // and no navigation happens.
      if (Gtk::Widget* from = screen->get()) Pages::run(ActionKey::goHome, {.from = from});
    }));
  });
  Pages::define(PageKey::approveSignIn, [](const PageArgs& args) { return std::make_unique<ApproveSignInScreen>(args.code); });
  Pages::define(PageKey::signInScanner, [](const PageArgs&) { return std::make_unique<SignInScannerScreen>(); });
  Pages::define(PageKey::privacy, [](const PageArgs&) { return std::make_unique<PrivacyScreen>(); });
  Pages::define(PageKey::security, [](const PageArgs& args) {
    return std::make_unique<SecurityScreen>(args.prompt ? std::optional<api::PendingPrompt>(*args.prompt) : std::nullopt);
  });
  Pages::define(PageKey::provisioning,
                [](const PageArgs& args) { return std::make_unique<ProvisioningScreen>(args.phoneId); });
  Pages::define(ActionKey::showRenameDeviceSheet, [](const PageArgs& args) {
    if (args.from) spawn("phone sheets", "rename", showRenameDeviceSheet(*args.from, args.phoneId));
  });
  defineViewerPages();
  defineStagePages();
  Pages::define(PageKey::shell, [](const PageArgs& args) {
    // A slug that matches no tab falls back to the phones tab, so the shell has a tab to start on
    // whatever the request says. goHome below applies the same fallback.
    return std::make_unique<AppShell>(shell::ShellTab::ofSlug(args.tab).value_or(shell::ShellTab::phones));
  });
  defineShellActions();
  defineNotificationsPages();
  defineWalletPages();
  defineStorePages();
  defineSupportPages();
  Pages::define(PageKey::universalSearch, [](const PageArgs&) { return std::make_unique<UniversalSearchScreen>(); });
  defineSettingsPages();
  defineDeveloperPages();
  defineLearnPages();
  defineCheckoutPages();
  defineSubscriptionPages();
  defineRenewPages();
  defineBatchRenewPages();
  defineUpgradePages();
  Pages::define(ActionKey::goHome, [](const PageArgs& args) {
    // Unlike PageKey::shell, this returns no widget: AppShell::home does the navigation itself,
    // starting from the asking widget.
    if (args.from) AppShell::home(*args.from, shell::ShellTab::ofSlug(args.tab).value_or(shell::ShellTab::phones));
  });
  Pages::define(PageKey::devices, [](const PageArgs&) { return std::make_unique<DevicesScreen>(); });
  Pages::define(ActionKey::createGroupInline, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    // The task is started with the token of the state's scope, which is why this action needs an
    // AppState and not just a widget. The group, share and phone menu actions below do the same.
    if (state) spawn("groups", "new group", createGroupInline(args.from), state->scope().token());
  });
  Pages::define(ActionKey::showDeviceGroupMenu, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    // The point is worked out before the task starts, while the asking widget is known to be
    // there. A non-null state implies a non-null args.from, which menuPointOf relies on.
    const auto [x, y] = menuPointOf(args);
    spawn("groups", "group menu", showDeviceGroupMenu(*args.from, x, y, args.groupId, args.onOpen),
          state->scope().token());
  });
  definePhoneTaps();
  Pages::define(ActionKey::showDeviceMenu, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    // The optional point is passed on as it came, without menuPointOf's fallback, so
    // showDeviceMenu has to deal with a missing one itself.
    if (state) spawn("phone menu", "menu", showDeviceMenu(*args.from, args.phoneId, args.point), state->scope().token());
  });
  Pages::define(ActionKey::showShareInviteSheet, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state) spawn("sharing", "invite link", showShareInviteSheet(*args.from, args.code), state->scope().token());
  });
  Pages::define(ActionKey::showShareDevicesSheet, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    // The ids keep the order in which the phones were chosen, and the note travels along as an
    // optional, so the sheet can tell a missing note from an empty one.
    spawn("sharing", "share sheet", showShareDevicesSheet(*args.from, args.phoneIds, args.note),
          state->scope().token());
  });
  Pages::define(ActionKey::showDevicesMenu, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    // Here menuPointOf settles the place, so the menu gets a definite point even when the request
    // named none.
    spawn("phones menu", "menu", showDevicesMenu(*args.from, args.phoneIds, menuPointOf(args), args.onOpen),
          state->scope().token());
  });
  definePhonePage();
  defineProxyPages();
  defineFilesPages();
  defineSharingPages();
  definePhoneToolPages();
  // Inside the shell its own rules open a phone onto the stage page, once that page is built; until then, and
  // outside the shell, the phone list's rules decide.
  Pages::define(ActionKey::deviceTap, [](const PageArgs& args) {
    if (!args.from) return;
    AppShell* shell = AppShell::of(*args.from);
    // Checked at each tap, not at registration, so it does not matter whether the stage page was
    // defined before or after this action.
    if (shell && Pages::defined(PageKey::deviceStage)) {
      shell->openDevice(args.phoneId);
    } else {
      // This calls the free function deviceTap, not the action of the same name: ActionKey is a
      // scoped enum, so its names do not clash, and the call does not come back here through
      // Pages::run.
      deviceTap(*args.from, args.phoneId);
    }
  });
}

}  // namespace zelvo::ui
