#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <cstdint>

#include "core/models/billing_term.h"
#include "core/models/plan.h"

namespace Gtk {
class Widget;
}

namespace zelvo::api {
struct PendingPrompt;
}

namespace zelvo::models {
struct RememberedProxy;
}

namespace zelvo::ui {

// Every page and sheet one screen may lead to, and every action one screen asks of another area. A screen never
// constructs a neighbour's page itself: it asks this table, which each area fills from `definePages()` as it lands.
// Until an entry is filled its page is a plain titled placeholder that names what comes there, and its action opens
// that placeholder, so no button of the app ever does nothing.
enum class PageKey {
  splash,
  entry,          // the signed-out entry (welcome and sign-in)
  login,
  registration,
  welcome,
  profile,
  security,
  shell,          // the navigation shell at a tab (PageArgs::tab)
  devices,
  deviceStage,
  deviceDetail,   // a phone's page (PageArgs::phoneId)
  viewer,         // a phone's viewer (PageArgs::phoneId)
  store,
  support,
  wallet,
  learn,
  proxies,
  renew,
  account,
  notifications,
  settings,
  learnCategories,  // Learn's categories beside the sidebar
  checkoutPhones,   // the phones beside a renew or upgrade page (PageArgs::phoneId: the one being paid for)
  notificationSettings,
  cards,            // the saved payment cards
  approveSignIn,    // approving a sign-in asked from another device (PageArgs::code: the request id)
  upgrade,          // a phone's plan upgrade (PageArgs::phoneId)
  phoneFiles,     // a phone's files (PageArgs::phoneId, PageArgs::folder)
  phoneSettings,  // a phone's settings (PageArgs::phoneId)
  privacy,        // what this build reports
  provisioning,   // a new phone followed while it is built (PageArgs::phoneId)
  subscription,   // a phone's subscription (PageArgs::phoneId)
  sessions,       // where the account is signed in
  deleteAccount,  // deleting the account
  signInScanner,  // reading another computer's sign-in link from the camera
  walletActivity,  // the wallet's activity
  universalSearch,  // one search over phones, settings, plans, guides and news
  supportTickets,   // every support conversation
  subscriptions,    // every own phone's paid term, soonest end first
};

enum class ActionKey {
  goHome,              // the shell at its first tab (or PageArgs::tab), the navigator reset
  goToEntry,           // the signed-out entry, the navigator reset
  openPhone,           // PageArgs::phoneId
  deviceTap,           // PageArgs::phoneId
  showPhonePage,       // PageArgs::phoneId
  showRenewPage,       // PageArgs::phoneId
  openNotifications,
  showIdentityMenu,
  showAccountSwitcher,
  createGroupInline,
  openSettings,        // the settings dialog at a section (PageArgs::tab), else its first
  showLegalSheet,
  phoneSignIn,         // the sheet that signs in by approval from the phone app; it enters the shell itself
  showTopUpSheet,      // PageArgs::cents: the shortfall, when known
  showWalletSheet,     // PageArgs::plan and PageArgs::term: the order looked at, when there is one
  showRenameDeviceSheet, // PageArgs::phoneId
  showInstallApkSheet, // PageArgs::phoneId
  openFiles,           // PageArgs::phoneId
  showDeviceProxy,     // PageArgs::phoneId
  showPhoneUpgrade,    // PageArgs::phoneId
  showSharing,         // PageArgs::phoneId
  showTransferSheet,   // PageArgs::phoneId
  showDeviceSettings,  // PageArgs::phoneId
  reportDeviceProblem, // PageArgs::phoneId
  checkForUpdate,      // asks for a newer release and says what it found
  openSupportThread,   // a support conversation (PageArgs::code: the ticket id)
  reportStreamingProblem,  // PageArgs::phoneId, PageArgs::picture (PNG, may be empty)
  showDeviceGroupMenu, // PageArgs::groupId, at the pointer
  showDeviceMenu,      // a phone's menu: PageArgs::phoneId, at PageArgs::point
  showDangerZone,      // a phone's reset-and-delete page: PageArgs::phoneId
  showDevicesMenu,     // the menu over several phones: PageArgs::phoneIds at PageArgs::point; onOpen after a handover
  showBatchRenewSheet, // renewing several phones: PageArgs::phoneIds
  showShareDevicesSheet,     // sharing several phones: PageArgs::phoneIds, PageArgs::note (who was left out)
  showTransferDevicesSheet,  // handing over several phones: as above; onOpen once offers went out
  switchToAccount,     // a parked account (PageArgs::code: its id)
  signOutThisAccount,  // asks, then logs the account in use out
  openHelpCentre,      // the public site's help centre
  developerUnlockTap,  // a tap on the version row: counts toward the developer settings, or opens them
  showShareInviteSheet,  // the sheet of an invite link: PageArgs::code (the invite code)
  // A refund conversation about a wallet top-up: PageArgs::code (the invoice id), PageArgs::cents (its amount),
  // PageArgs::note (its long local date, when it has one).
  requestTopUpRefund,
  reportInvoiceProblem,  // a billing conversation about an invoice: PageArgs::code (its id), PageArgs::note (its label)
  // The new-conversation sheet, prefilled from PageArgs::category, phoneId, invoiceId, subject, firstLine, picture
  // (an attachment) and note (the attachment's note); onCreated gets the new conversation's id.
  showNewTicketSheet,
  openInvoice,             // one invoice as a page: PageArgs::code (its id), PageArgs::note (its label)
  showSubscriptionRefund,  // the refund sheet of one of the user's own phones: PageArgs::phoneId
};

// What a page or action is about. Fields a key does not use stay empty.
struct PageArgs {
  std::string phoneId;
  std::string tab;     // a shell tab's slug
  std::string link;    // an app link's text, for pages opened from one
  // Where the request comes from: actions find their navigator, scope and window from here. May be null for pages.
  Gtk::Widget* from = nullptr;
  // A sign-in or code prompt the page takes over (the sign-in page's second factor, the profile or security page's
  // waiting code).
  std::shared_ptr<const api::PendingPrompt> prompt;
  // The sign-in and registration pages inside the entry's right half.
  bool splitLayout = false;
  // The welcome slides' sign-in and sign-up buttons, when the page that holds them leads on itself (the entry's
  // two halves); without them the slides lead on by themselves.
  std::function<void()> onSignIn;
  std::function<void()> onSignUp;
  // Entry: the welcome slides need not be shown first.
  bool onboardingSeen = false;
  // An invitation's code.
  std::string code;
  // A folder on the phone a files page starts in (empty: its default).
  std::string folder;
  // A picture attached to what the page sends (PNG bytes).
  std::shared_ptr<const std::vector<std::uint8_t>> picture;
  // Opened to look at from the developer settings: every way out closes it.
  bool preview = false;
  // An amount in whole cents (the add-money sheet's shortfall).
  std::optional<std::int64_t> cents;
  // Registration: the Google ID token a sign-in was refused with until the agreements come.
  std::optional<std::string> googleToken;
  // Registration opened from the welcome slides (or the entry's right half): "Sign in" replaces it.
  bool fromWelcome = false;
  // A phone group's id.
  std::string groupId;
  // A menu asked for at the pointer: its place in root-window coordinates.
  std::optional<std::pair<double, double>> point;
  // A step the page or action runs back in its opener: the group menu's "Show its phones"; Learn's categories
  // once a category or kind was chosen.
  std::function<void()> onOpen;
  // Several phones, in the order chosen.
  std::vector<std::string> phoneIds;
  // A short line a sheet shows under its title (such as who was left out).
  std::optional<std::string> note;
  // The plan and term of the order a sheet is opened for (the wallet sheet says whether the balance covers it).
  std::optional<models::Plan> plan;
  std::optional<models::BillingTerm> term;
  std::shared_ptr<const models::RememberedProxy> rememberedProxy;  // what a phone's proxy page starts from
  std::string category;   // a support category's wire value
  std::string subject;
  std::string firstLine;
  std::string invoiceId;
  std::function<void(const std::string&)> onCreated;  // the id of what the page created, when it closes with one
};

using PageBuilder = std::function<std::unique_ptr<Gtk::Widget>(const PageArgs&)>;
using PageAction = std::function<void(const PageArgs&)>;

// What each key is called where a placeholder names it.
std::string_view pageTitle(PageKey key);
std::string_view actionTitle(ActionKey key);

class Pages {
 public:
  static void define(PageKey key, PageBuilder builder);
  static void define(ActionKey key, PageAction action);
  static bool defined(PageKey key);
  static bool defined(ActionKey key);

  // The page for `key`: the area's own, or the titled placeholder.
  static std::unique_ptr<Gtk::Widget> build(PageKey key, const PageArgs& args = {});
  // Runs the action; an action not defined yet pushes its titled placeholder page on the root navigator above
  // `args.from` (nothing happens without one).
  static void run(ActionKey key, const PageArgs& args);

  // Empties the table (tests that define their own entries).
  static void clear();
};

// Fills the table with every area built so far: called once by the program before its first page.
void definePages();

}  // namespace zelvo::ui
