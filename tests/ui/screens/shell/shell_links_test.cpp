// Links opened in the shell, and the wallet checkout told by toast: a real shell over the service double.
#include <gtest/gtest.h>

#include "core/platform/web_address.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "shell_fixture.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/shell/swap_column.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using shell::ShellTab;

using ShellLinksTest = ShellFixture;

TEST_F(ShellLinksTest, PhoneLinksOpenThePhoneOrSayItIsNotOnTheAccount) {
  signInDemo();
  auto& shell = openShell();
  runTask(shell.openLink(api::DeviceLink{"ph_work"}));
  // `openLink` may finish before the phone is on stage, hence the wait.
  ASSERT_TRUE(runLoopUntil([&] { return shell.stagedPhone() == "ph_work"; }));

  // Leaves the phones tab so the next link has to bring it back, even though its phone is unknown.
  shell.select(ShellTab::store);
  runTask(shell.openLink(api::PhoneLink{"ph_nobody"}));
  EXPECT_EQ(toastText(), "That phone isn't on this account");
  EXPECT_EQ(shell.selectedTab(), ShellTab::phones);
  // `ph_work` was on stage before; a link to an unknown phone clears it rather than leaving the
  // old one showing.
  EXPECT_FALSE(shell.stagedPhone());
}

TEST_F(ShellLinksTest, SectionLinksSelectTheirTabAndThePhoneListTakesTheQuery) {
  signInDemo();
  auto& shell = openShell();
  runTask(shell.openLink(api::SectionLink{"learn", {}}));
  EXPECT_EQ(shell.selectedTab(), ShellTab::learn);
  runTask(shell.openLink(api::SectionLink{"nowhere", {}}));
  EXPECT_EQ(shell.selectedTab(), ShellTab::learn) << "an unknown section does nothing";

  // Section names are not always tab names: `devices` lands on the phones tab. Its parameters part
  // ways, `q` going to the list's query and `group` to the shell.
  runTask(shell.openLink(api::SectionLink{"devices", {{"q", "farm"}, {"group", "g_games"}}}));
  EXPECT_EQ(shell.selectedTab(), ShellTab::phones);
  EXPECT_EQ(shell.group().value(), "g_games");
  EXPECT_EQ(shell.listView().value().query(), "farm");
  EXPECT_FALSE(shell.listView().value().group()) << "the group lives in the shell's group choice";

  // A page over the shell closes for the wallet, which stands beside the sidebar.
  navigator.push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("over")));
  runTask(shell.openLink(api::WalletLink{}));
  // A depth of 1 means only the shell's own page is left under the navigator.
  EXPECT_EQ(navigator.depth(), 1u);
  // The wallet is read from the swap column, not from `selectedTab()`, because it opens beside the
  // sidebar.
  EXPECT_EQ(shell.swapColumn()->shown(), ShellTab::wallet);
  // Back from the payment page with the wallet already shown: it stays, as does a section link to it.
  runTask(shell.openLink(api::WalletLink{api::TopUpReturn::cancelled, std::nullopt}));
  EXPECT_EQ(shell.swapColumn()->shown(), ShellTab::wallet);
  runTask(shell.openLink(api::SectionLink{"wallet", {}}));
  EXPECT_EQ(shell.swapColumn()->shown(), ShellTab::wallet);
  EXPECT_EQ(WebAddress::current()->address, "/wallet");
}

TEST_F(ShellLinksTest, AKeptLinkOpensOnceAfterSignInEvenWhenTheStateChangesTwice) {
  signInDemo();
  auto& shell = openShell();
  // The wallet toggles beside the sidebar: opened twice it would be gone again.
  state->openLater(api::SectionLink{"wallet", {}});
  // Emitted by hand as a second state change, giving the kept link another chance to open.
  state->sessionChanges().emit(SessionChanged{SessionChanged::Topic::realtime});
  ASSERT_TRUE(runLoopUntil([&] { return !state->pendingLink && shell.swapColumn()->shown(); }));
  // Lets any handling still queued run; a second opening would toggle the wallet away and fail the
  // next check.
  drainLoop();
  EXPECT_EQ(shell.swapColumn()->shown(), ShellTab::wallet);
  EXPECT_EQ(WebAddress::current()->address, "/wallet");
}

TEST_F(ShellLinksTest, TheCheckoutIsToldOncePerPhaseAndNeverOnThePaymentPage) {
  signInDemo();
  auto& shell = openShell();
  // `shell::` still names the namespace despite the local variable `shell`, since lookup before
  // `::` skips variables.
  shell.sayCheckoutPhase({.phase = shell::CheckoutPhase::atStripe});
  drainLoop();
  EXPECT_EQ(ui::Toast::current(), nullptr);
  // The amount is in cents: 999 is told as $9.99.
  shell.sayCheckoutPhase({.phase = shell::CheckoutPhase::added, .addedCents = 999});
  EXPECT_EQ(ui::Toast::current(), nullptr) << "after the frame";
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "$9.99 added to your balance."; }));
  // With the first toast gone, any toast found below could only come from the repeated phase.
  ui::Toast::dismiss();
  shell.sayCheckoutPhase({.phase = shell::CheckoutPhase::added, .addedCents = 999});
  drainLoop();
  EXPECT_EQ(ui::Toast::current(), nullptr) << "the same phase again tells nothing";
}

}  // namespace
}  // namespace zelvo::test
