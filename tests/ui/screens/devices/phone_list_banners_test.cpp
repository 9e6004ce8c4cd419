// The banners above the phone list that answer a share invitation or an ownership offer, in a real window over the
// local double with its second account on the other side.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/sharing/answer_banners.h"
#include "ui/screens/sharing/share_invite_sheet.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using ui::DevicesScreen;

// The phone that Sam's account shares or gives away in these tests.
const std::string kBannerSamPhone(fakecloud::kSecondPhoneId);

// Collects the widgets of one type, the root included, parents before children and children in
// container order. Matches are appended, so the caller passes an empty list, and the search also
// goes on inside a match.
template <class T>
void collectBanners(Gtk::Widget& root, std::vector<T*>& out) {
  if (auto* found = dynamic_cast<T*>(&root)) out.push_back(found);
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) collectBanners(*child, out);
  }
}

// Two accounts work against one double: the demo account through the window and the app's state,
// Sam only through an API client. What Sam sends shows up in the list once openList has loaded it.
class PhoneListBannersTest : public AppWindowFixture {
 protected:
  PhoneListBannersTest() {
    ui::setMotionEnabled(false);
    // The page table outlives a fixture, so it is cleared before the pages are defined anew.
    ui::Pages::clear();
    ui::definePages();
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    sam = std::make_unique<api::CloudPhoneApi>(std::move(options));
    // Sam's tokens come directly from the double's accounts, with no sign-in screen, and the
    // client adopts them before any test sends a share.
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kSecondAccountId));
    runTask(sam->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
  }
  // The toast and the list page are taken down and the loop drained before the page table is
  // cleared, so no widget is left at work when the pages go.
  ~PhoneListBannersTest() override {
    ui::Toast::dismiss();
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  // Loads invitations and offers before building the page, so shares and offers have to be sent
  // before this call. It throws on a wrong page type, because the ASSERT macros need a void
  // function and this one returns a reference.
  DevicesScreen& openList() {
    runTask(state->sharing().loadInvitations());
    runTask(state->sharing().loadOwnershipOffers());
    openPage(ui::Pages::build(ui::PageKey::devices));
    screen = dynamic_cast<DevicesScreen*>(&navigator.current()->widget());
    if (!screen) throw std::runtime_error("the devices page is not the phone list");
    drainLoop();
    // Rebuilds at once instead of waiting for a scheduled update, so the banners can be looked up
    // right after the return.
    screen->rebuildNow();
    test::settle(window);
    return *screen;
  }
  // Finds the banners now in the tree, and none before the list is open.
  template <class T>
  std::vector<T*> banners() {
    std::vector<T*> out;
    if (screen) collectBanners(*screen, out);
    return out;
  }
  void clickOn(Gtk::Widget& widget) {
    // A widget that has not been laid out yet has a width of 1, and its middle would be no real
    // place to click.
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    test::settle(window);
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    clickAt(window, x, y);
    drainLoop();
  }
  // The text is read from the toast's accessible name and is empty when no toast is up, so waiting
  // for a text also waits for the toast.
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  std::string samShares() {
    return runTask(sam->createShare(kBannerSamPhone, {std::string(fakecloud::kDemoEmail), std::nullopt}, {{}, 7})).id();
  }
  std::string samOffers(nlohmann::json carry, std::string message) {
    return runTask(sam->offerTransfer(kBannerSamPhone, {std::string(fakecloud::kDemoEmail), std::nullopt},
                                      std::move(carry), std::move(message)))
        .id();
  }

  // The other side's client. It has no window, so its effects are seen through the demo account's.
  std::unique_ptr<api::CloudPhoneApi> sam;
  // Set by openList and not owned: the page belongs to the navigator's route.
  DevicesScreen* screen = nullptr;
};

TEST_F(PhoneListBannersTest, AnInvitationAndAnOfferWaitAboveThePhonesAndAreAnswered) {
  signInDemo();
  const std::string share = samShares();
  samOffers(nlohmann::json{{"share_back", true}, {"share_back_expires_in_days", 7}}, "Take good care of it");
  DevicesScreen& list = openList();
  // Under the demo account's incident banner and the renewals of its expired phone.
  const std::vector<std::string> titles = list.bannerTitles();
  // The incident, the renewals, the invitation and the offer, in this order. The titles of the
  // last two are a kind and an id joined by a line break.
  ASSERT_EQ(titles.size(), 4u);
  EXPECT_EQ(titles[1], "renewals");
  EXPECT_EQ(std::vector<std::string>(titles.begin() + 2, titles.end()),
            (std::vector<std::string>{"invitation\n" + share, "offer\n" + state->sharing().ownershipOffers()[0].id}));
  auto invitations = banners<ui::InvitationBanner>();
  auto offers = banners<ui::TransferBanner>();
  ASSERT_EQ(invitations.size(), 1u);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(invitations[0]->get_accessible()->get_name(), "Sam's phone was shared with you");
  EXPECT_EQ(offers[0]->get_accessible()->get_name(), "Account 4028 1593 7477 is giving you Sam's phone");
  // The offer carries share_back with 7 days, which the label turns into "1 week".
  EXPECT_EQ(offers[0]->accessLabel().get_text(),
            "A hand-over, but account 4028 1593 7477 keeps access to it for 1 week.");
  screenshot("phone_list_answer_banners");

  // A refused answer says why and leaves the banner to be used again.
  cloud.script("POST", "/v1/shares/{share}/accept", Answer::error(410, "share_expired", "Expired."), 1);
  // The scripted refusal answers this click only; the second click on the same button gets the
  // double's own answer.
  clickOn(invitations[0]->acceptButton());
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }, 5s));
  EXPECT_EQ(toastText(), "This invite has expired. Ask the owner to share it again");
  // The banner must be free again before it is clicked a second time.
  ASSERT_TRUE(runLoopUntil([&] { return !invitations[0]->busy(); }, 5s));
  EXPECT_EQ(banners<ui::InvitationBanner>().size(), 1u);

  // Accepted: the phone joins the list and its banner goes; the offer's banner is the same widget as before.
  ui::Toast::dismiss();
  clickOn(invitations[0]->acceptButton());
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Sam's phone is now one of your phones"; }, 5s));
  ASSERT_TRUE(runLoopUntil([&] { return banners<ui::InvitationBanner>().empty(); }, 5s));
  EXPECT_NE(state->phones().deviceOrNull(kBannerSamPhone), nullptr);
  ASSERT_EQ(banners<ui::TransferBanner>().size(), 1u);
  // Pointers are compared: the offer's banner was kept through the rebuild, so offers[0] may still
  // be clicked below.
  EXPECT_EQ(banners<ui::TransferBanner>()[0], offers[0]);

  // Declining sends at once, without asking.
  clickOn(offers[0]->declineButton());
  ASSERT_TRUE(runLoopUntil([&] { return banners<ui::TransferBanner>().empty(); }, 5s));
  EXPECT_TRUE(runTask(sam->incomingTransfers()).empty());
  // Four banners less the two answered ones.
  EXPECT_EQ(list.bannerTitles().size(), 2u);  // the incident and the renewals
}

TEST_F(PhoneListBannersTest, AcceptingAnOfferAsksFirstAndSaysTheSendersNote) {
  signInDemo();
  // The carry has no share_back, so the sender keeps no access once the phone is taken.
  samOffers(nlohmann::json{{"proxy", true}, {"settings", true}, {"restart_schedule", false}}, "Yours now");
  openList();
  auto offers = banners<ui::TransferBanner>();
  ASSERT_EQ(offers.size(), 1u);

  // Cancelled: nothing is sent.
  clickOn(offers[0]->acceptButton());
  auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  screenshot("phone_list_take_phone");
  sheet->cancel();
  drainLoop();
  // The banner is usable again after cancelling, and the offer still waits in the state. The
  // second click below depends on both.
  EXPECT_FALSE(offers[0]->busy());
  EXPECT_EQ(state->sharing().pendingOwnershipOffers().size(), 1u);

  clickOn(offers[0]->acceptButton());
  sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Nobody keeps access: the note of what comes along is not a warning.
  EXPECT_NE(sheet->noteColor(), theme::AppColors::warning());
  sheet->confirm();
  // The sender's message is what the toast says after taking the phone.
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Yours now"; }, 5s));
  ASSERT_TRUE(runLoopUntil([&] { return banners<ui::TransferBanner>().empty(); }, 5s));
  const models::CloudPhone* taken = state->phones().deviceOrNull(kBannerSamPhone);
  ASSERT_NE(taken, nullptr);
  // The phone is now owned and not shared: an accepted offer leaves no sharer on it.
  EXPECT_FALSE(taken->sharedFrom);
}

TEST_F(PhoneListBannersTest, AnInviteLinkOpensItsSheetOrSaysWhyNot) {
  signInDemo();
  openList();
  // A code the service does not know: a toast, no sheet.
  cloud.script("GET", "/v1/shares/invites/{code}", Answer::error(404, "not_found", "No."), 1);
  // The action is run by its key with the code, so no link has to be opened for the test.
  ui::Pages::run(ui::ActionKey::showShareInviteSheet, {.from = screen, .code = "inv_gone"});
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }, 5s));
  EXPECT_EQ(toastText(), "This invite link isn't valid any more");
  // A depth of 1 is the page alone; an open sheet would add to it.
  EXPECT_EQ(navigator.depth(), 1u);

  // Sent to another address: the sheet stays with the reason.
  ui::Toast::dismiss();
  ui::Pages::run(ui::ActionKey::showShareInviteSheet, {.from = screen, .code = "inv_42"});
  auto* sheet = waitForSheet<ui::ShareInviteSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // The button is handed out as a pointer, so it is checked before it is dereferenced.
  ASSERT_NE(sheet->acceptButton(), nullptr);
  cloud.script("POST", "/v1/shares/invites/{code}/accept",
               Answer::error(403, "invite_email_mismatch", "Wrong account."), 1);
  clickOn(*sheet->acceptButton());
  ASSERT_TRUE(runLoopUntil([&] { return !sheet->errorLabel().get_text().empty(); }, 5s));
  EXPECT_EQ(sheet->errorLabel().get_text(),
            "This invite was sent to a different account. Sign in with that account to accept it.");
  // After the refusal the sheet is still open and no longer busy, which lets the same button be
  // clicked again.
  EXPECT_FALSE(sheet->busy());
  screenshot("share_invite_sheet_refused");

  // Accepted: the sheet closes with the toast.
  clickOn(*sheet->acceptButton());
  // The refusal was scripted for one request, so this second try is accepted. The toast and the
  // closing of the sheet are awaited separately.
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Work phone is now one of your phones"; }, 5s));
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1u; }, 5s));
}

}  // namespace
}  // namespace zelvo::test
