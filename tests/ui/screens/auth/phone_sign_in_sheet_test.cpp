// Signing in from the phone app in a real window: the sheet from the sign-in page, its QR code, and the approval of
// a second client of the service double landing home.
#include <gtest/gtest.h>

#include "cloud/seed.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/phone_sign_in_sheet.h"
#include "ui/theme/fonts.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using Stage = PhoneSignInFlow::Stage;

// Searches depth first and returns the first match, or null when neither the widget nor anything
// below it is a phone sheet. A widget that is no container ends its branch.
ui::PhoneSignInSheet* phoneSheetIn(Gtk::Widget& widget) {
  if (auto* sheet = dynamic_cast<ui::PhoneSignInSheet*>(&widget)) return sheet;
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (!container) return nullptr;
  for (Gtk::Widget* child : container->get_children()) {
    if (auto* found = phoneSheetIn(*child)) return found;
  }
  return nullptr;
}

// Keeps the application's own page table, since the tests open the sheet through its action, and
// replaces only the way home with a counter.
class PhoneSignInSheetTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  PhoneSignInSheetTest() {
    ui::Pages::clear();
    // The full table has to come first: the entry for goHome defined after it takes the place of
    // the one it brought.
    ui::definePages();
    ui::Pages::define(ui::ActionKey::goHome, [this](const ui::PageArgs&) { ++wentHome; });
  }
  ~PhoneSignInSheetTest() override {
    // Lets closing work finish before the table goes, whose handler captures this fixture.
    runLoopFor(20ms);
    ui::Pages::clear();
  }

  // Looked up afresh on each call, and null before the sheet opens or after it closes, so a test
  // does not hold on to a sheet that has gone.
  ui::PhoneSignInSheet* sheet() { return phoneSheetIn(*root); }

  int wentHome = 0;
};

TEST(QrCodeModules, CarryTheFinderPatternsOfTheCode) {
  const auto modules = ui::QrCodeView::modulesOf("https://zelvo.cloud/open/signin/dl_1");
  // 21 modules a side is the smallest QR code; a smaller result could not hold the three corners
  // read below.
  ASSERT_GE(modules.size(), 21u);
  const std::size_t last = modules.size() - 1;
  // The three corners' 7 x 7 finder squares: a dark ring, a light ring and a dark 3 x 3 centre.
  for (auto [top, left] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, last - 6}, {last - 6, 0}}) {
    // One step checks a module on each of the four sides. With 21 modules last is 20, so the far
    // squares start at 14 and end at 20.
    for (std::size_t i = 0; i < 7; ++i) {
      EXPECT_TRUE(modules[top][left + i] && modules[top + 6][left + i] && modules[top + i][left] &&
                  modules[top + i][left + 6]);
    }
    EXPECT_FALSE(modules[top + 1][left + 1]);
    EXPECT_TRUE(modules[top + 3][left + 3]);
  }
  // Square: as many modules in each row as rows.
  for (const auto& row : modules) EXPECT_EQ(row.size(), modules.size());
}

TEST_F(PhoneSignInSheetTest, TheSheetShowsTheCodeAndThePhonesApprovalLandsHome) {
  auto made = std::make_unique<ui::LoginScreen>(ui::LoginScreen::Options{});
  ui::LoginScreen* page = made.get();
  openPage(std::move(made));
  ui::Pages::run(ui::ActionKey::phoneSignIn, {.from = page});
  // The sheet appears some turns of the loop after the action, so the condition checks for null
  // before it reads the stage.
  ASSERT_TRUE(runLoopUntil([&] { return sheet() && sheet()->flow().stage() == Stage::waiting; }));
  ::zelvo::test::settle(window);
  screenshot("phone_sign_in_waiting");
  // A reference into the sheet's flow, read for the last time when the approval is sent, before
  // the sheet closes.
  const auto& start = *sheet()->flow().startAnswer();
  EXPECT_EQ(start.verificationUrl(), "https://zelvo.cloud/open/signin/" + start.requestId());

  // The phone app of the demo account approves.
  std::unique_ptr<api::CloudPhoneApi> phone = newClient();
  // A client and state of its own make the approval come from another signed-in session, not from
  // the window under test.
  auto approver = newState(*phone);
  runTask(approver->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)));
  runTask(approver->account().approveDeviceLogin(start.requestId(), start.userCode()));
  // Brings the sheet's next poll due, which is how it learns of the approval.
  time.clock.advance(2s);
  ASSERT_TRUE(runLoopUntil([&] { return wentHome == 1; }));
  EXPECT_TRUE(state->signedIn());
  ASSERT_TRUE(runLoopUntil([&] { return sheet() == nullptr; }));
  // This state works through the phone client, so it is released first.
  approver.reset();
}

TEST_F(PhoneSignInSheetTest, ARefusalOffersANewCode) {
  auto made = std::make_unique<ui::LoginScreen>(ui::LoginScreen::Options{});
  ui::LoginScreen* page = made.get();
  openPage(std::move(made));
  // Scripted before the sheet opens, so the first poll is the one that gets the refusal.
  cloud.script("POST", "/v1/auth/device/poll", fakecloud::Answer::json({{"status", "denied"}}), 1);
  ui::Pages::run(ui::ActionKey::phoneSignIn, {.from = page});
  ASSERT_TRUE(runLoopUntil([&] { return sheet() && sheet()->flow().stage() == Stage::waiting; }));
  time.clock.advance(2s);
  // The stage is read without a null check: a refusal must leave the sheet open.
  ASSERT_TRUE(runLoopUntil([&] { return sheet()->flow().stage() == Stage::denied; }));
  ::zelvo::test::settle(window);
  screenshot("phone_sign_in_denied");
  EXPECT_EQ(wentHome, 0);
}

}  // namespace
}  // namespace zelvo::test
