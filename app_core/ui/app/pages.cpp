/*
 * Keeps the one table that maps page keys to builders and action keys to actions, and answers for
 * keys that have no entry. Pages::define fills it; Pages::build and Pages::run look a key up and
 * call what they find, or else fall back to a PlaceholderPage titled by pageTitle or actionTitle.
 * build hands that page to its caller, while run pushes it on the root navigator itself. The table
 * has no lock, so defining, looking up and clearing must stay on one thread.
 */
#include "ui/app/pages.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <map>

#include "core/theme/app_colors.h"
#include "core/util/debug_log.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {
namespace {

// A key counts as defined when it is present in its map, whatever function is stored under it.
// Page and action keys live in separate maps, so equal underlying enum values cannot collide.
struct Table {
  std::map<PageKey, PageBuilder> pages;
  std::map<ActionKey, PageAction> actions;
};

Table& table() {
  // Built on the first call, so entries can be defined at any time, even during static
  // initialisation, without depending on the order of globals across source files.
  static Table instance;
  return instance;
}

// A page on the palette's ground with a header that names what comes there, and a back chip while there is a page
// to go back to.
class PlaceholderPage : public Gtk::EventBox {
 public:
  // The header's back callback captures this, which holds because the header is a member and
  // cannot outlive the page. The navigator is not looked up here, since the page is not in one yet
  // while it is being constructed.
  explicit PlaceholderPage(std::string title)
      : header_(ScreenHeader::Options{.title = std::move(title),
                                      .subtitle = std::string("This page is not in the app yet."),
                                      .onBack = [this] { back(); }}) {
    set_name("placeholder-page");
    column_.set_margin_start(32);
    column_.set_margin_end(32);
    column_.set_margin_top(28);
    column_.pack_start(header_, Gtk::PACK_SHRINK);
    add(column_);
    // Shows the column and the header as well, since whoever receives the page only sees the outer
    // widget.
    show_all();
  }

 protected:
  // A first page (a tab's own) has nothing to go back to: no back chip then.
  void on_map() override {
    // The back chip is settled on mapping, when the page sits in its widget tree and Navigator::of
    // can search upwards. It is worked out again at every mapping, so a page shown later at
    // another depth gets the right state.
    Gtk::EventBox::on_map();
    Navigator* navigator = Navigator::of(*this);
    if (BackChip* chip = header_.backChip()) chip->set_visible(navigator && navigator->canPop());
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    // The colour is read at each draw, so a changed palette shows at the next redraw. The ground
    // must be painted before the base class draws the children, or it would cover the header.
    const auto ground = theme::AppColors::bg();
    canvas->set_source_rgb(ground.red, ground.green, ground.blue);
    canvas->paint();
    return Gtk::EventBox::on_draw(canvas);
  }

 private:
  void back() {
    // The navigator is looked up and asked again at the press, because the stack may have changed
    // since the page was mapped.
    if (Navigator* navigator = Navigator::of(*this); navigator && navigator->canPop()) navigator->maybePop();
  }

  // Declared before the header, so it is destroyed after it: the header leaves a box that still
  // exists.
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  ScreenHeader header_;
};

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new key
// without a title; the return after it covers values outside the enum. The views refer to string
// literals and stay valid for the whole run. Titles are not unique, for example deviceStage,
// deviceDetail and viewer all give "Phone", so a title cannot be mapped back to its key.
std::string_view pageTitle(PageKey key) {
  switch (key) {
    case PageKey::splash: return "Starting";
    case PageKey::entry: return "Welcome";
    case PageKey::login: return "Sign in";
    case PageKey::registration: return "Create account";
    case PageKey::welcome: return "Welcome";
    case PageKey::profile: return "Personal details";
    case PageKey::security: return "Security";
    case PageKey::shell: return "Home";
    case PageKey::devices: return "Phones";
    case PageKey::deviceStage: return "Phone";
    case PageKey::deviceDetail: return "Phone";
    case PageKey::viewer: return "Phone";
    case PageKey::store: return "Store";
    case PageKey::support: return "Support";
    case PageKey::wallet: return "Wallet";
    case PageKey::learn: return "Learn";
    case PageKey::proxies: return "Proxies";
    case PageKey::renew: return "Renew";
    case PageKey::account: return "Account";
    case PageKey::notifications: return "Notifications";
    case PageKey::settings: return "Settings";
    case PageKey::learnCategories: return "Learn";
    case PageKey::checkoutPhones: return "Phones";
    case PageKey::notificationSettings: return "Notification settings";
    case PageKey::cards: return "Cards";
    case PageKey::approveSignIn: return "Approve sign-in";
    case PageKey::upgrade: return "Upgrade";
    case PageKey::phoneFiles: return "Files";
    case PageKey::phoneSettings: return "Phone settings";
    case PageKey::privacy: return "Privacy";
    case PageKey::provisioning: return "New phone";
    case PageKey::subscription: return "Subscription";
    case PageKey::sessions: return "Where you're signed in";
    case PageKey::deleteAccount: return "Delete account";
    case PageKey::signInScanner: return "Sign in on a computer";
    case PageKey::walletActivity: return "Activity";
    case PageKey::universalSearch: return "Search";
    case PageKey::supportTickets: return "Conversations";
    case PageKey::subscriptions: return "Subscriptions";
  }
  return "Page";
}

// Follows the same pattern as pageTitle: a new ActionKey needs its own case here, or its
// placeholder is titled "Page".
std::string_view actionTitle(ActionKey key) {
  switch (key) {
    case ActionKey::goHome: return "Home";
    case ActionKey::goToEntry: return "Welcome";
    case ActionKey::openPhone: return "Phone";
    case ActionKey::deviceTap: return "Phone";
    case ActionKey::showPhonePage: return "Phone";
    case ActionKey::showRenewPage: return "Renew";
    case ActionKey::openNotifications: return "Notifications";
    case ActionKey::showIdentityMenu: return "Account";
    case ActionKey::showAccountSwitcher: return "Switch account";
    case ActionKey::createGroupInline: return "New group";
    case ActionKey::openSettings: return "Settings";
    case ActionKey::showLegalSheet: return "Legal";
    case ActionKey::phoneSignIn: return "Sign in with your phone";
    case ActionKey::showTopUpSheet: return "Add money";
    case ActionKey::showWalletSheet: return "Wallet";
    case ActionKey::showRenameDeviceSheet: return "Rename";
    case ActionKey::showInstallApkSheet: return "Install app";
    case ActionKey::openFiles: return "Files";
    case ActionKey::showDeviceProxy: return "Proxy";
    case ActionKey::showPhoneUpgrade: return "Upgrade";
    case ActionKey::showSharing: return "Sharing";
    case ActionKey::showTransferSheet: return "Transfer";
    case ActionKey::showDeviceSettings: return "Phone settings";
    case ActionKey::reportDeviceProblem: return "Report a problem";
    case ActionKey::checkForUpdate: return "Updates";
    case ActionKey::openSupportThread: return "Support";
    case ActionKey::reportStreamingProblem: return "Report a problem";
    case ActionKey::showDeviceGroupMenu: return "Group";
    case ActionKey::showDeviceMenu: return "Phone";
    case ActionKey::showDangerZone: return "Reset and delete";
    case ActionKey::showDevicesMenu: return "Phones";
    case ActionKey::showBatchRenewSheet: return "Renew phones";
    case ActionKey::showShareDevicesSheet: return "Share phones";
    case ActionKey::showTransferDevicesSheet: return "Transfer phones";
    case ActionKey::switchToAccount: return "Switch account";
    case ActionKey::signOutThisAccount: return "Log out";
    case ActionKey::openHelpCentre: return "Help centre";
    case ActionKey::developerUnlockTap: return "Developer settings";
    case ActionKey::showShareInviteSheet: return "Invitation";
    case ActionKey::requestTopUpRefund: return "Request a refund";
    case ActionKey::reportInvoiceProblem: return "Report a problem";
    case ActionKey::showNewTicketSheet: return "New conversation";
    case ActionKey::openInvoice: return "Invoice";
    case ActionKey::showSubscriptionRefund: return "Refund";
  }
  return "Page";
}

// Assigning through the index replaces an earlier entry without notice. The function must not be
// empty: defined() would still report the key, and calling it would throw std::bad_function_call.
void Pages::define(PageKey key, PageBuilder builder) { table().pages[key] = std::move(builder); }
void Pages::define(ActionKey key, PageAction action) { table().actions[key] = std::move(action); }
bool Pages::defined(PageKey key) { return table().pages.contains(key); }
bool Pages::defined(ActionKey key) { return table().actions.contains(key); }
void Pages::clear() { table() = {}; }

std::unique_ptr<Gtk::Widget> Pages::build(PageKey key, const PageArgs& args) {
  if (auto found = table().pages.find(key); found != table().pages.end()) {
    // A builder may return null to decline; the placeholder then takes over, so build never
    // returns null.
    if (auto page = found->second(args)) return page;
  }
  return std::make_unique<PlaceholderPage>(std::string(pageTitle(key)));
}

void Pages::run(ActionKey key, const PageArgs& args) {
  if (auto found = table().actions.find(key); found != table().actions.end()) {
    // The stored function runs in place, not from a copy. An action must therefore not clear the
    // table or redefine its own key while it runs, as that would destroy the function being
    // executed; running other keys from inside it is fine.
    found->second(args);
    return;
  }
  // Only undefined keys get here. The placeholder needs a root navigator, so without a widget or a
  // navigator above it the request ends with a log line.
  Navigator* navigator = args.from ? Navigator::rootOf(*args.from) : nullptr;
  if (!navigator) {
    debugLog("pages", "no navigator for an action not built yet");
    return;
  }
  // An undefined openInvoice, for example, opens a page titled "Invoice". The rest of the
  // arguments is dropped, as the placeholder shows only a title.
  navigator->push(std::make_unique<PageRoute>(std::make_unique<PlaceholderPage>(std::string(actionTitle(key)))));
}

}  // namespace zelvo::ui
