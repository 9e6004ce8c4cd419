// The small shared sheets in a real window against the service double: a phone's name and model label, its
// handset profile, the billing term, the legal pages, copying with a toast, and the privacy page.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "core/util/async/spawn.h"
#include "support/recording_opener.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/settings_host.h"
#include "ui/screens/account/legal_sheet.h"
#include "ui/screens/account/privacy_screen.h"
#include "ui/screens/phone_sheets/billing_term_sheet.h"
#include "ui/screens/phone_sheets/device_profile_sheet.h"
#include "ui/screens/phone_sheets/phone_text_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::BillingTerm;
using nlohmann::json;

// Used both to script the double's answers and to look up the requests it recorded, so the two
// have to stay the same string.
constexpr const char* kSheetsPhonePath = "/v1/devices/{phone}";

// A result of a sheet's task, once it ends.
template <class T>
Task<void> sheetsResult(Task<T> task, std::optional<T>* out) {
  *out = co_await std::move(task);
}

// The counterpart of sheetsResult for a task without a value. The flag is written when the task
// resumes, so it must outlive the sheet.
Task<void> sheetsEnded(Task<void> task, bool* done) {
  co_await std::move(task);
  *done = true;
}

// Signs in the demo account and opens an empty box as the page the sheets are shown from. Tests
// spawn a sheet's task, drive the sheet through the navigator, then run the loop until the task's
// result arrives.
class PhoneSheetsTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  PhoneSheetsTest() {
    signInDemo();
    auto made = std::make_unique<Gtk::Box>();
    // Taken before the move below hands the box over; the pointer is good for as long as that page
    // exists.
    host = made.get();
    openPage(std::move(made));
  }
  // The current toast is reached through a static call, so one left up here could be seen by the
  // next test.
  ~PhoneSheetsTest() override { ui::Toast::dismiss(); }

  // Counts refused requests as well as accepted ones.
  std::size_t patches() { return cloud.requestsTo("PATCH", kSheetsPhonePath).size(); }

  Gtk::Box* host = nullptr;
};

// Opens the sheet twice: first for input that must never reach the service, then for a refusal
// followed by a successful second try.
TEST_F(PhoneSheetsTest, TheNameSheetSavesOnlyAChangedTrimmedNameAndKeepsRefusalsInTheSheet) {
  std::optional<bool> saved;
  spawn("test", "rename", sheetsResult(ui::showRenameDeviceSheet(*host, "ph_work"), &saved));
  auto* sheet = waitForSheet<ui::PhoneTextSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->text().text(), "Work phone") << "filled from the phone";
  EXPECT_EQ(sheet->field().options().hint, "My Cloud Phone");

  // Blank input sets an error and leaves the sheet open, which is why the same pointer can be used
  // again below.
  sheet->text().setText("   ");
  sheet->save();
  EXPECT_EQ(sheet->error(), "Give the phone a name.");
  // Trims to the name the phone already has, so the sheet closes with false. The zero count below
  // covers the blank try too.
  sheet->text().setText(" Work phone ");
  sheet->save();
  runLoopUntil([&] { return saved.has_value(); });
  EXPECT_EQ(saved, false) << "unchanged once trimmed";
  EXPECT_EQ(patches(), 0u);

  // A refusal stays under the field; the sheet stays for another try.
  saved.reset();
  // The final 1 limits the refusal to one request, so the second save further down gets the
  // double's ordinary answer.
  cloud.script("PATCH", kSheetsPhonePath, Answer::error(400, "invalid_name", "Bad name"), 1);
  spawn("test", "rename", sheetsResult(ui::showRenameDeviceSheet(*host, "ph_work"), &saved));
  sheet = waitForSheet<ui::PhoneTextSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->text().setText("  Lab phone ");
  sheet->save();
  // Already true when save returns, so the wait below can't end before the request has started.
  EXPECT_TRUE(sheet->saving());
  runLoopUntil([&] { return !sheet->saving(); });
  EXPECT_EQ(sheet->error(), "That name won't work: 1 to 64 characters.");
  // Tests that the optional is still empty, meaning the task hasn't ended; a stored false would
  // pass here as well.
  EXPECT_FALSE(saved);
  ::zelvo::test::settle(window);
  screenshot("phone_name_refused");

  sheet->save();
  runLoopUntil([&] { return saved.has_value(); });
  EXPECT_EQ(saved, true);
  const auto sent = cloud.requestsTo("PATCH", kSheetsPhonePath);
  // The refused try and the accepted one; the first half of the test sent nothing.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent.back().json(), (json{{"name", "Lab phone"}}));
  EXPECT_EQ(state->phones().deviceOrNull("ph_work")->name, "Lab phone");
}

// An empty label is stopped in the sheet, while the unsupported_field code from the service gets
// wording of its own in place of the server's message.
TEST_F(PhoneSheetsTest, TheModelSheetWordsAServerThatCannotChangeTheModel) {
  std::optional<bool> saved;
  spawn("test", "model", sheetsResult(ui::showDeviceModelSheet(*host, "ph_work"), &saved));
  auto* sheet = waitForSheet<ui::PhoneTextSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->field().options().hint, "Pixel 8");
  EXPECT_EQ(sheet->field().options().label, "Model");
  sheet->text().setText("");
  sheet->save();
  EXPECT_EQ(sheet->error(), "Say which model it is.");
  cloud.script("PATCH", kSheetsPhonePath, Answer::error(400, "unsupported_field", "No model"), 1);
  sheet->text().setText("Galaxy Test");
  sheet->save();
  runLoopUntil([&] { return !sheet->saving(); });
  EXPECT_EQ(sheet->error(), "This server can't change the model yet.");
  EXPECT_FALSE(saved);
}

// Adds three scripted handset profiles to the signed-in page. They are set in the constructor,
// before open() makes the sheet ask for them.
class ProfileSheetTest : public PhoneSheetsTest {
 protected:
  ProfileSheetTest() {
    // The version keys differ on purpose: "Android 14" and "14" must both match the phone's
    // version. A false value marks a profile that isn't ready.
    cloud.script("GET", "/v1/device-profiles",
                 Answer::json({{"profiles",
                                {{{"id", "pixel-9"}, {"name", "Pixel 9"}, {"complete", {{"Android 14", true}}}},
                                 {{"id", "pixel-8"}, {"name", "Pixel 8"}, {"complete", {{"14", true}}}},
                                 {{"id", "galaxy-s23"}, {"name", "Galaxy S23"}, {"complete", {{"14", false}}}}}}}));
  }
  // Shows the sheet and waits until its route is shown and it has four rows: the three profiles
  // plus "Custom label". Waiting for the sheet alone could return before the profiles have
  // arrived.
  ui::DeviceProfileSheet* open() {
    spawn("test", "profile", sheetsResult(ui::showDeviceProfileSheet(*host, "ph_work"), &applied));
    ui::DeviceProfileSheet* sheet = nullptr;
    runLoopUntil([&] {
      sheet = topSheetOf<ui::DeviceProfileSheet>(navigator);
      return sheet && navigator.current()->isShown() && sheet->rows().size() == 4;
    });
    return sheet;
  }
  // Stays empty while the sheet's task runs, then holds true for an applied profile or false for a
  // sheet closed without one.
  std::optional<bool> applied;
};

TEST_F(ProfileSheetTest, RowsCheckThePhonesProfileAndMuteTheOnesNotReady) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  ::zelvo::test::settle(window);
  screenshot("phone_profile_sheet");
  const auto& rows = sheet->rows();
  // No profile of its own: the default one is checked, and a version given with its "Android " counts.
  EXPECT_NE(rows[0]->surface(), nullptr);
  EXPECT_TRUE(drawsText(*rows[2], "Not ready for Android 14"));
  EXPECT_EQ(rows[2]->surface(), nullptr) << "not ready: inert";
  EXPECT_TRUE(drawsText(*rows[3], "Custom label"));
  EXPECT_TRUE(textsOutsideBundledFaces(*sheet).empty());

  // A refusal keeps the sheet and says why on it.
  cloud.script("PATCH", kSheetsPhonePath, Answer::error(409, "device_not_running", "Not running"), 1);
  sheet->pick("pixel-8");
  // Busy from the moment of the pick, so waiting for it to clear really waits for the answer.
  EXPECT_TRUE(sheet->busy());
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_EQ(test::shownToastText(), "Work phone is not running");
  EXPECT_FALSE(applied);

  // The same row is picked again after the refusal. This answer reports a restart, and the toast
  // below mentions it.
  cloud.script("PATCH", kSheetsPhonePath, Answer::json({{"restarting", true}}), 1);
  sheet->pick("pixel-8");
  runLoopUntil([&] { return applied.has_value(); });
  EXPECT_EQ(applied, true);
  EXPECT_EQ(test::shownToastText(), "Pixel 8 set; restarting your phone");
  // The refused pick was recorded too, so the last request is the one that went through.
  const json sent = cloud.requestsTo("PATCH", kSheetsPhonePath).back().json();
  EXPECT_EQ(sent, (json{{"model_profile", "pixel-8"}, {"model_on_device", true}, {"restart", true}}));
}

TEST_F(ProfileSheetTest, CustomLabelClosesFalseAndOpensTheModelSheet) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  // The profile sheet ends with false because no profile was applied; the model sheet then opens
  // as a separate sheet with its own text field.
  sheet->customLabel();
  runLoopUntil([&] { return applied.has_value(); });
  EXPECT_EQ(applied, false);
  auto* model = waitForSheet<ui::PhoneTextSheet>(navigator);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->field().options().label, "Model");
}

TEST_F(ProfileSheetTest, ASheetWhosePhoneLeavesTheListClosesFalse) {
  ASSERT_NE(open(), nullptr);
  // The phone is deleted through the app state while the sheet is open, so the sheet has to notice
  // the change and close itself.
  spawn("test", "delete", state->phones().deleteDevice("ph_work"));
  runLoopUntil([&] { return applied.has_value(); });
  EXPECT_EQ(applied, false);
  EXPECT_TRUE(cloud.requestsTo("PATCH", kSheetsPhonePath).empty());
}

TEST_F(PhoneSheetsTest, TheTermSheetCallsBackTheChosenTermAfterClosingAndNothingWhenDismissed) {
  models::Plan plan = models::Plan::named("basic");
  plan.monthlyPrice = 20;
  // The month is on sale at 1600 instead of 2000 cents. The year costs 18000 against 12 x 2000 =
  // 24000, which is the 25% given as its saving.
  plan.terms = {{.id = "week", .days = 7, .priceCents = 700, .listPriceCents = 700},
                {.id = "month", .days = 30, .priceCents = 1600, .listPriceCents = 2000, .onSale = true},
                {.id = "year", .days = 365, .priceCents = 18000, .savingsPct = 25, .listPriceCents = 18000}};
  std::vector<BillingTerm> chosen;
  bool ended = false;
  // Resets the flag before showing the sheet again; otherwise the second wait would end at once on
  // the first run's result.
  const auto run = [&] {
    ended = false;
    spawn("test", "term",
          sheetsEnded(ui::showBillingTermSheet(
                          *host, BillingTerm::month, [&](BillingTerm term) { chosen.push_back(term); }, plan),
                      &ended));
    return waitForSheet<ui::BillingTermSheet>(navigator);
  };
  auto* sheet = run();
  ASSERT_NE(sheet, nullptr);
  ::zelvo::test::settle(window);
  screenshot("billing_term_sheet");
  EXPECT_EQ(sheet->terms().saleHeading, "One term is discounted");
  // Three terms plus the month repeated as the sale row make four, with the year last at index 3.
  ASSERT_EQ(sheet->rows().size(), 4u) << "the sale term stands twice";
  EXPECT_TRUE(drawsText(*sheet, "All terms"));
  EXPECT_TRUE(drawsText(*sheet->rows()[3], "Save 25%"));
  sheet->choose(BillingTerm::month);  // the current term too
  runLoopUntil([&] { return ended; });
  EXPECT_EQ(chosen, std::vector<BillingTerm>{BillingTerm::month});

  sheet = run();
  ASSERT_NE(sheet, nullptr);
  // Dismissing ends the task without a callback, so the count stays at the one choice made above.
  navigator.maybePop();
  runLoopUntil([&] { return ended; });
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(PhoneSheetsTest, ALegalRowClosesTheSheetThenToastsTheAddressTheBrowserRefused) {
  spawn("test", "legal", ui::showLegalSheet(*host));
  auto* sheet = waitForSheet<ui::LegalSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  ::zelvo::test::settle(window);
  screenshot("legal_sheet");
  ASSERT_EQ(sheet->rows().size(), 4u);
  EXPECT_TRUE(drawsText(*sheet->rows()[2], "Acceptable use"));
  // Dismissing opens nothing.
  navigator.maybePop();
  // Waits for the sheet to go and then drains the loop, so a toast raised late by the closing
  // would still be caught.
  runLoopUntil([&] { return !topSheetOf<ui::LegalSheet>(navigator); });
  drainLoop();
  EXPECT_EQ(ui::Toast::current(), nullptr);

  spawn("test", "legal", ui::showLegalSheet(*host));
  sheet = waitForSheet<ui::LegalSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  ::zelvo::test::settle(window);
  // Goes through a real click, so the row's centre is translated into window coordinates after the
  // layout has settled.
  Gtk::Widget& row = *sheet->rows()[2];
  int x = 0, y = 0;
  row.translate_coordinates(window, row.get_allocated_width() / 2, row.get_allocated_height() / 2, x, y);
  // No browser opens it: the full address is told on the page that opened the sheet.
  test::RecordingOpener desktop;
  // The opener reports failure but still records its target, so both the attempt and the fallback
  // toast can be checked.
  desktop.outcome = {false, "no browser"};
  clickAt(window, x, y);
  runLoopUntil([&] { return ui::Toast::current() != nullptr; });
  EXPECT_EQ(topSheetOf<ui::LegalSheet>(navigator), nullptr) << "the sheet closed first";
  EXPECT_EQ(test::shownToastText(), "https://zelvo.cloud/acceptable-use");
  EXPECT_EQ(desktop.targets, std::vector<std::string>{"https://zelvo.cloud/acceptable-use"});
}

TEST_F(PhoneSheetsTest, ACopyLandsOnTheClipboardAndIsToldOnlyWhileTheViewIsShown) {
  runTask(ui::copyAndConfirm(*host, "ZC-4101", "Phone code copied"));
  EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), "ZC-4101");
  EXPECT_EQ(test::shownToastText(), "Phone code copied");
  ui::Toast::dismiss();

  // This label is never put in a window. The text must still reach the clipboard, but no toast may
  // appear.
  Gtk::Label gone("never shown");
  runTask(ui::copyAndConfirm(gone, "402815937461", "Account number copied"));
  EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), "402815937461");
  EXPECT_EQ(ui::Toast::current(), nullptr);
}

TEST_F(PhoneSheetsTest, ThePrivacyPageLeavesOutItsHeaderInsideTheSettingsDialog) {
  auto made = std::make_unique<ui::PrivacyScreen>();
  ui::PrivacyScreen* page = made.get();
  openPage(std::move(made));
  ::zelvo::test::settle(window);
  screenshot("privacy_page");
  EXPECT_TRUE(page->showsHeader());
  EXPECT_TRUE(drawsText(*page, "Nothing is reported from this build"));
  EXPECT_TRUE(drawsText(*page, "No report carries your name, your email or a phone's id."));
  EXPECT_TRUE(textsOutsideBundledFaces(*page).empty());
  // Leaves the standalone page before the same screen is opened again inside a settings host.
  navigator.maybePop();

  auto inside = std::make_unique<ui::SettingsHost>(std::make_unique<ui::PrivacyScreen>());
  // The host owns the screen, so the test reaches it through get_child before the host itself is
  // moved into the navigator.
  auto* embedded = dynamic_cast<ui::PrivacyScreen*>(inside->get_child());
  ASSERT_NE(embedded, nullptr);
  openPage(std::move(inside));
  ::zelvo::test::settle(window);
  EXPECT_FALSE(embedded->showsHeader());
  EXPECT_TRUE(ui::SettingsHost::embedded(*embedded));
  // The plain box page isn't inside a settings host, which shows that embedded() depends on where
  // the widget stands.
  EXPECT_FALSE(ui::SettingsHost::embedded(*host));
}

}  // namespace
}  // namespace zelvo::test
