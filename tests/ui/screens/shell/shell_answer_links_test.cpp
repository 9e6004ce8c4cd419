// Invitations and ownership offers answered from the links of their mails, in a real shell over the service double
// with its second account on the other side.
#include <gtest/gtest.h>

#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/util/async/started.h"
#include "shell_fixture.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using shell::ShellTab;

// The phone that changes hands in these tests. It belongs to the second account, so the demo
// account's list lacks it until an invitation or offer is accepted.
const std::string kSamPhoneId(fakecloud::kSecondPhoneId);

// Pairs the demo account's shell with a second client on the same service double: `sam` creates
// the share or offer, and its id goes into the link that the shell opens. Tests sign in and open
// the shell before using either side.
class ShellAnswerLinksTest : public ShellFixture {
 protected:
  ShellAnswerLinksTest() {
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    sam = std::make_unique<api::CloudPhoneApi>(std::move(options));
    // Tokens come straight from the double's accounts and are adopted by the client, so the second
    // account needs no sign-in screen and leaves the window's own session alone.
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kSecondAccountId));
    runTask(sam->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
  }

  // Opens the link in the background, answers the sheet it asks with, and waits for the answer's toast.
  void openAnswering(ui::AppShell& shell, api::AppLinkTarget link, bool confirm) {
    // Clears what an earlier step left, so a later `toastText()` can't pass on a stale message.
    ui::Toast::dismiss();
    // Started, not awaited: the link finishes only once its sheet is answered, and the answer
    // comes from the lines below. Running it to the end here would never return.
    Future<void> opened = started("test", shell.openLink(std::move(link)));
    auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next check.
    ASSERT_NE(sheet, nullptr);
    confirm ? sheet->confirm() : sheet->cancel();
    runTask([](Future<void> done) -> Task<void> { co_await done; }(opened));
  }
  // Returns the offer's id for use in a link. The message is the note that becomes the toast on
  // acceptance; it may be empty.
  std::string samOffers(std::string message) {
    return runTask(sam->offerTransfer(kSamPhoneId, {std::string(fakecloud::kDemoEmail), std::nullopt},
                                      nlohmann::json{{"share_back", true}}, std::move(message)))
        .id();
  }

  // Created in the constructor body because its options need the double's address. As a member of
  // the derived class it is destroyed before the inherited fixture.
  std::unique_ptr<api::CloudPhoneApi> sam;
};

TEST_F(ShellAnswerLinksTest, AnInvitationLinkAsksThenAcceptsOrDeclinesWithTheirToasts) {
  signInDemo();
  auto& shell = openShell();
  const std::string accepted =
      runTask(sam->createShare(kSamPhoneId, {std::string(fakecloud::kDemoEmail), std::nullopt}, {{}, 7})).id();
  // Any page can hand the app this link: accepting waits for the person, and a cancelled sheet sends nothing.
  openAnswering(shell, api::ShareActionLink{accepted, true}, false);
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/shares/{share}/accept").empty());
  EXPECT_FALSE(state->phones().deviceOrNull(kSamPhoneId));
  openAnswering(shell, api::ShareActionLink{accepted, true}, true);
  // Requests are counted by route over the whole test, so 1 covers both openings: none from the
  // cancelled sheet, one from the confirmed.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/shares/{share}/accept").size(), 1u);
  EXPECT_EQ(toastText(), "Sam's phone is now one of your phones");
  // The toast can come before the phone is on stage, so this runs the loop until it is.
  ASSERT_TRUE(runLoopUntil([&] { return shell.stagedPhone() == kSamPhoneId; }));
  screenshot("shell_invitation_accepted");

  // The same link again: the service no longer has a pending invitation.
  cloud.script("POST", "/v1/shares/{share}/accept",
               Answer::error(409, "share_not_pending", "This share was already answered."), 1);
  // Moves off the phones tab first; otherwise the check below would hold even if the refused link
  // never switched tabs.
  shell.select(ShellTab::store);
  openAnswering(shell, api::ShareActionLink{accepted, true}, true);
  EXPECT_EQ(toastText(), "This invite was already answered");
  EXPECT_EQ(shell.selectedTab(), ShellTab::phones);

  cloud.script("POST", "/v1/shares/{share}/accept", Answer::error(410, "share_expired", "Expired."), 1);
  openAnswering(shell, api::ShareActionLink{accepted, true}, true);
  EXPECT_EQ(toastText(), "This invite has expired. Ask the owner to share again");
  // No refusal is scripted for this id, so the toast comes from the double's own answer to an
  // unknown share.
  openAnswering(shell, api::ShareActionLink{"sh_nobody", true}, true);
  EXPECT_EQ(toastText(), "That invitation isn't for this account");

  // Declining asks first; a cancelled sheet sends nothing.
  const std::string declined =
      runTask(sam->createShare(kSamPhoneId, {std::string(fakecloud::kDemoEmail), std::nullopt}, {{}, 7})).id();
  openAnswering(shell, api::ShareActionLink{declined, false}, false);
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/shares/{share}/decline").empty());
  openAnswering(shell, api::ShareActionLink{declined, false}, true);
  EXPECT_EQ(toastText(), "Declined");
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/shares/{share}/decline").size(), 1u);
}

TEST_F(ShellAnswerLinksTest, AnOfferLinkConfirmsTakingThePhoneAndShowsTheNote) {
  signInDemo();
  auto& shell = openShell();
  // Not among the offers read so far: they are read once more before giving up.
  runTask(shell.openLink(api::TransferActionLink{"tr_nobody", true}));
  // An unknown offer ends without a sheet, which is why the link could be awaited directly instead
  // of through `openAnswering`.
  EXPECT_EQ(toastText(), "That offer isn't open for this account");
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/transfers").size(), 2u) << "the session's read and one more";

  // Made after both reads counted above, so neither of them can have held this offer.
  const std::string offered = samOffers("Look after it");
  ui::Toast::dismiss();
  // The steps of `openAnswering` are written out here so the screenshot can be taken while the
  // sheet is still up.
  Future<void> opened = started("test", shell.openLink(api::TransferActionLink{offered, true}));
  auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  screenshot("shell_offer_confirmation");
  sheet->confirm();
  runTask([](Future<void> done) -> Task<void> { co_await done; }(opened));
  EXPECT_EQ(toastText(), "Look after it");
  ASSERT_TRUE(runLoopUntil([&] { return shell.stagedPhone() == kSamPhoneId; }));
  ASSERT_NE(state->phones().deviceOrNull(kSamPhoneId), nullptr);
  // An empty `sharedFrom` is what tells a phone taken over from one merely shared. The ASSERT
  // before it guards the dereference.
  EXPECT_FALSE(state->phones().deviceOrNull(kSamPhoneId)->sharedFrom);
}

TEST_F(ShellAnswerLinksTest, ADeclinedOfferIsSaidAndARefusalNamesTheOffer) {
  signInDemo();
  auto& shell = openShell();
  const std::string offered = samOffers("");
  openAnswering(shell, api::TransferActionLink{offered, false}, true);
  EXPECT_EQ(toastText(), "Declined");
  EXPECT_TRUE(runTask(sam->incomingTransfers()).empty());

  cloud.script("POST", "/v1/transfers/{transfer}/decline", Answer::error(404, "not_found", "Not found."), 1);
  // The offer is already declined, yet its link still asks first; the refusal shows only after
  // confirming.
  openAnswering(shell, api::TransferActionLink{offered, false}, true);
  EXPECT_EQ(toastText(), "That offer isn't for this account");
  // Unlike the 404, which gets the app's own sentence, this 409 passes the service's message
  // through word for word.
  cloud.script("POST", "/v1/transfers/{transfer}/decline", Answer::error(409, "busy", "Try again soon."), 1);
  openAnswering(shell, api::TransferActionLink{offered, false}, true);
  EXPECT_EQ(toastText(), "Try again soon.");
}

}  // namespace
}  // namespace zelvo::test
