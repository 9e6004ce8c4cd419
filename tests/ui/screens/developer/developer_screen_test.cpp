/*
 * Drives the update check, the seven-tap way into developer settings and the developer page itself
 * through clicks in a window, over a signed-in app state and the service double. A test opens a
 * page, scripts or publishes what the server answers, clicks, and then runs the main loop until a
 * toast, sheet, route or request shows the result. Toast, clipboard, tap chain and palette are
 * shared by the whole process, so the fixture resets them and the tap helper clears the toast
 * first. Time-dependent steps move a test clock instead of waiting.
 */
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>

#include "cloud/published_update.h"
#include "core/api/api_core.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/desktop/appimage_updater.h"
#include "core/settings/developer_rules.h"
#include "core/settings/settings_section.h"
#include "core/state/app_state.h"
#include "support/fake_updater.h"
#include "support/memory_store.h"
#include "support/recording_opener.h"
#include "support/temp_folder.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/account_page_parts.h"
#include "ui/screens/account/account_screen.h"
#include "ui/screens/developer/developer_pages.h"
#include "ui/screens/developer/developer_screen.h"
#include "ui/screens/developer/update_rows.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/screens/settings/settings_pages.h"
#include "ui/screens/settings/settings_sections.h"
#include "ui/screens/welcome/welcome_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/setting_row.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;

// Used both to script the answer and to count the requests, so the two cannot drift apart.
constexpr const char* kReleaseRoute = "/v1/app/release";

// Lists H.264 and nothing else, so a decision based on it has only one codec to choose.
Task<api::CodecProbe> developerH264Probe() {
  api::CodecProbe probe;
  probe.listed = {api::VideoCodec::h264};
  co_return probe;
}

// The co_return is never reached but makes this a coroutine: the exception then travels through
// the task to whoever awaits it, instead of leaving the plain call.
Task<api::CodecProbe> developerFailingProbe() {
  throw std::runtime_error("no decoder");
  co_return api::CodecProbe{};
}

// Fixture for all tests here. It opens the account or developer page, scrolls to and clicks
// widgets, and runs update checks to their end. Construction and destruction reset the
// process-wide parts: motion, page registry, tap chain, clipboard, toast and palette.
class DeveloperTest : public AppWindowFixture {
 protected:
  DeveloperTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::definePages();
    // The chain outlives a test. With three taps left over, the first tap of the next test would
    // count as the fourth.
    ui::DeveloperUnlock::chain() = {};
    // Emptied so that text found there later was put there by the running test.
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("");
  }
  ~DeveloperTest() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  ui::AccountScreen& openAccount() {
    auto page = std::make_unique<ui::AccountScreen>();
    ui::AccountScreen& made = *page;
    openPage(std::move(page));
    test::settle(window);
    return made;
  }
  // Finds the version rows in the page and scrolls them into view, so a screenshot taken straight
  // afterwards shows them.
  ui::VersionRow& versionRows(ui::AccountScreen& page) {
    ui::VersionRow* rows = findWidget<ui::VersionRow>(page);
    EXPECT_NE(rows, nullptr);
    reveal(*rows);
    return *rows;
  }
  // Looks in the topmost route only. Null therefore means that no T is on top, even if one lies
  // further down the stack, and also covers an empty stack.
  template <class T>
  T* onTop() {
    ui::Route* route = navigator.current();
    return route ? findWidget<T>(route->widget()) : nullptr;
  }
  // Sets the unlocked flag directly, so tests of the page itself do not depend on the seven taps.
  ui::DeveloperScreen& openDeveloper() {
    state->preferences().setDeveloperUnlocked(true);
    auto page = std::make_unique<ui::DeveloperScreen>();
    ui::DeveloperScreen& made = *page;
    openPage(std::move(page));
    test::settle(window);
    return made;
  }
  // Takes the same view in both palettes and ends in dark, so the steps after it go on as before.
  void shoot(const std::string& name) {
    test::settle(window);
    screenshot(name + "_dark");
    ui::applyPalette(theme::AppPalette::light());
    test::settle(window);
    screenshot(name + "_light");
    ui::applyPalette(theme::AppPalette::dark());
    test::settle(window);
  }
  // Scrolls `widget` into the upper middle of its scrolling list, clear of the toasts at the window's foot. Its place
  // in the viewport is where it shows now, so the list's own scroll is added.
  void reveal(Gtk::Widget& widget) {
    // Climbs to the nearest scrolled window and stops there. A widget that is in none is left
    // where it is.
    for (Gtk::Widget* up = widget.get_parent(); up != nullptr; up = up->get_parent()) {
      if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up)) {
        int x = 0, y = 0;
        widget.translate_coordinates(*scroller->get_child(), 0, 0, x, y);
        auto adjustment = scroller->get_vadjustment();
        // Leaves the widget 250 px below the top of the viewport: scrolled to 300 with the widget
        // showing at 400, the new value is 450. Near the top of the list, 0 + 100 - 250 would be
        // negative and becomes 0.
        adjustment->set_value(std::max(0.0, adjustment->get_value() + y - 250));
        test::settle(window);
        return;
      }
    }
  }
  // A toast over the foot of the window would take the click.
  void tap(Gtk::Widget& widget) {
    // Since the old toast goes before the click, a toast read after a tap was caused by that tap
    // or something later.
    ui::Toast::dismiss();
    reveal(widget);
    clickMiddleOf(window, widget);
    test::settle(window);
  }
  void tapRow(ui::SettingsRow& row) { tap(row); }
  // Taps the update row and waits until the check has answered and whatever it opened stands.
  void checkFrom(ui::UpdateCheckRow& row) {
    // The count is taken before the tap, so a check waits for its own request even when earlier
    // checks have already been made. A request is counted before its answer has been handled,
    // hence the second condition.
    const std::size_t before = cloud.requestsTo("GET", kReleaseRoute).size();
    tapRow(row.row());
    EXPECT_TRUE(runLoopUntil([&] {
      return cloud.requestsTo("GET", kReleaseRoute).size() > before && !state->releases().checkingUpdate();
    }));
    test::settle(window);
  }
  // Tests that don't call this keep the updater the state already has, or set one of their own.
  void useFakeUpdater() { state->releases().setUpdater(updater); }

  // Shared with the state, so the test can hold a download back and read what was downloaded and
  // run.
  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
  // Records the addresses the app asks to open and answers with the outcome the test sets.
  RecordingOpener opener;
};

// ---- Update check -----------------------------------------------------------------------------------------------

TEST_F(DeveloperTest, EachOutcomeOfACheckAnswersWithItsToastAndTheRowKeepsIt) {
  signInDemo();
  auto& page = openAccount();
  ui::UpdateCheckRow& row = versionRows(page).updateRow();
  EXPECT_EQ(row.subtitle(), std::nullopt) << "no check yet";
  EXPECT_EQ(findWidget<ui::SettingsGroup>(versionRows(page))->dividerInset(), 44) << "the rebuilt row counts as a row";
  screenshot("update_row_unchecked");

  // One scripted server answer with the toast and the row subtitle it must lead to.
  struct Outcome {
    const char* name;
    Answer answer;
    const char* toast;
    const char* subtitle;
  };
  // An empty version and a 404 mean the same to the user and share their texts, while a 500 reads
  // as a server that could not be reached.
  const std::vector<Outcome> outcomes{
      {"current", Answer::json({{"release", {{"latest_version", "1.13.39"}, {"min_version", "1.0.0"}}}}),
       "You are on the newest version", "This is the newest version"},
      {"nothing published", Answer::json({{"release", {{"latest_version", ""}}}}),
       "No version has been published for this platform yet", "Nothing published for this platform yet"},
      {"404", Answer::json({{"error", {{"code", "not_found"}, {"message", "none"}}}}, 404),
       "No version has been published for this platform yet", "Nothing published for this platform yet"},
      {"server error", Answer::json({{"error", {{"code", "internal"}, {"message", "boom"}}}}, 500),
       "Could not reach the server. Try again in a moment", "Couldn't reach the server"},
  };
  for (const Outcome& one : outcomes) {
    SCOPED_TRACE(one.name);
    // The second and third case expect the same toast, so the one from the case before must be
    // gone first.
    ui::Toast::dismiss();
    cloud.script("GET", kReleaseRoute, one.answer, 1);
    checkFrom(row);
    EXPECT_EQ(shownToastText(), one.toast);
    EXPECT_EQ(row.subtitle(), std::optional<std::string>(one.subtitle));
    // None of these answers offers a newer version, so no sheet may open.
    EXPECT_EQ(onTop<ui::ConfirmationSheet>(), nullptr);
  }
  screenshot("update_row_unreachable");
}

TEST_F(DeveloperTest, WhileAskingTheRowSpinsAndIgnoresTaps) {
  signInDemo();
  auto& page = openAccount();
  ui::UpdateCheckRow& row = versionRows(page).updateRow();
  // Puts the service double on the test's clock, so the 5 s delay passes only when the test
  // advances it.
  cloud.setClock(time.clock);
  Answer slow = Answer::json({{"release", {{"latest_version", "1.13.39"}}}});
  slow.delay = 5s;
  cloud.script("GET", kReleaseRoute, slow);
  tapRow(row.row());
  // A held answer shows that the request has arrived and is still unanswered, which is the state
  // the row is examined in.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  test::settle(window);
  EXPECT_TRUE(row.checking());
  EXPECT_EQ(row.subtitle(), "Asking the server…");
  EXPECT_NE(findWidget<ui::Spinner>(row), nullptr);
  EXPECT_EQ(row.row().surface(), nullptr) << "no tap while checking";
  shoot("update_row_checking");
  // A tap during the check must not ask again: the count stays at the one request already held.
  tapRow(row.row());
  EXPECT_EQ(cloud.requestsTo("GET", kReleaseRoute).size(), 1u);

  // Exactly the delay set above, which releases the held answer.
  time.clock.advance(5s);
  ASSERT_TRUE(runLoopUntil([&] { return !state->releases().checkingUpdate(); }));
  test::settle(window);
  EXPECT_EQ(findWidget<ui::Spinner>(row), nullptr);
  EXPECT_EQ(shownToastText(), "You are on the newest version");
}

TEST_F(DeveloperTest, AMinimumAboveThisVersionLeavesItToTheUpdateGate) {
  signInDemo();
  auto& page = openAccount();
  ui::UpdateCheckRow& row = versionRows(page).updateRow();
  // The running version is 1.13.39, so a minimum of 9.0.0 makes the update compulsory. The check
  // then shows neither toast nor sheet of its own.
  fakecloud::publishUpdate(cloud, {.version = "9.0.0", .minimum = "9.0.0"});
  checkFrom(row);
  EXPECT_TRUE(state->releases().updateRequired());
  EXPECT_EQ(shownToastText(), "");
  EXPECT_EQ(onTop<ui::ConfirmationSheet>(), nullptr);
}

TEST_F(DeveloperTest, GetItInstallsInPlaceThenOffersTheRestartAndASecondGetItDownloadsNothing) {
  useFakeUpdater();
  signInDemo();
  auto& page = openAccount();
  ui::UpdateCheckRow& row = versionRows(page).updateRow();
  // Names no version, so the double publishes its default, 1.14.0, which the subtitle below
  // confirms.
  fakecloud::publishUpdate(cloud, {.message = "Faster phones."});
  checkFrom(row);
  EXPECT_EQ(row.subtitle(), "Version 1.14.0 is out");
  ui::ConfirmationSheet* sheet = onTop<ui::ConfirmationSheet>();
  ASSERT_NE(sheet, nullptr);
  shoot("update_offer");
  // "Not now" ends it.
  clickMiddleOf(window, sheet->cancelControl());
  test::settle(window);
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::ConfirmationSheet>() == nullptr; }));
  EXPECT_TRUE(updater->downloads.empty());

  // Keeps the download pending until complete() is called; otherwise the "Downloading" toast might
  // be replaced before it could be read.
  updater->hold = std::make_shared<Completer<void>>();
  checkFrom(row);
  sheet = onTop<ui::ConfirmationSheet>();
  ASSERT_NE(sheet, nullptr);
  clickMiddleOf(window, sheet->confirmButton());
  ASSERT_TRUE(runLoopUntil([&] { return updater->downloads.size() == 1; }));
  test::settle(window);
  EXPECT_EQ(shownToastText(), "Downloading the update. You can keep working");
  // The space at the end of the search text belongs to the recorded entry and makes sure the file
  // name ends right there.
  EXPECT_NE(updater->downloads[0].find("/downloads/ZelvoCloud-1.14.0-x86_64.AppImage "), std::string::npos);
  updater->hold->complete();
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText().starts_with("The update is ready"); }));
  EXPECT_EQ(state->releases().downloadedVersion(), "1.14.0");

  // Downloaded in this run: the offer leads straight to the restart.
  ui::Toast::dismiss();
  checkFrom(row);
  sheet = onTop<ui::ConfirmationSheet>();
  ASSERT_NE(sheet, nullptr);
  clickMiddleOf(window, sheet->confirmButton());
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText().starts_with("The update is ready"); }));
  // Still one: the second offer went straight to the finished download.
  EXPECT_EQ(updater->downloads.size(), 1u);
  screenshot("update_ready_toast");
  // Its action installs and restarts.
  ui::AppTextButton* restart = findWidget<ui::AppTextButton>(*ui::Toast::current());
  ASSERT_NE(restart, nullptr);
  clickMiddleOf(window, *restart);
  ASSERT_TRUE(runLoopUntil([&] { return !updater->ran.empty(); }));
  EXPECT_EQ(updater->ran, std::vector<std::string>{"1.14.0"});
}

TEST_F(DeveloperTest, AnInstallerWhoseChecksumDiffersIsNeverKeptAndTryAgainRetries) {
  TempFolder folder;
  // The test keeps this half of the store, so it can see what the updater wrote.
  auto local = std::make_shared<MemoryStoreState>();
  // The real updater takes the place of the fake here, because the checksum test is its own. Its
  // target folder is temporary and its store is in memory, so both can be searched for leftovers.
  state->releases().setUpdater(std::make_shared<AppImageUpdater>(AppImageUpdater::Options{
      .appImage = folder.path() / "ZelvoCloud.AppImage",
      .webDomain = "127.0.0.1",
      .arch = "x64",
      .localStore = memoryLocalStore(local)}));
  signInDemo();
  auto& page = openAccount();
  ui::UpdateCheckRow& row = versionRows(page).updateRow();
  fakecloud::publishUpdate(cloud, {.wrongChecksum = true});
  checkFrom(row);
  ui::ConfirmationSheet* sheet = onTop<ui::ConfirmationSheet>();
  ASSERT_NE(sheet, nullptr);
  clickMiddleOf(window, sheet->confirmButton());
  // The wait is given 20 s because a file is really fetched from the double and checked before the
  // failure shows.
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "The update could not be downloaded"; }, 20s));
  EXPECT_EQ(cloud.requestsTo("GET", "/downloads/{file}").size(), 1u);
  EXPECT_EQ(state->releases().downloadedVersion(), std::nullopt);
  EXPECT_TRUE(local->values.empty()) << "nothing kept for the next start";
  // The folder started empty, so any entry, a partial download included, is a failure.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
  shoot("update_failed_toast");

  ui::AppTextButton* again = findWidget<ui::AppTextButton>(*ui::Toast::current());
  ASSERT_NE(again, nullptr);
  clickMiddleOf(window, *again);
  // Both attempts end in the same toast, so it is the second request for the file that proves the
  // retry took place.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/downloads/{file}").size() == 2; }, 20s));
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "The update could not be downloaded"; }, 20s));
  EXPECT_EQ(state->releases().downloadedVersion(), std::nullopt);
}

TEST_F(DeveloperTest, OutsideAnAppImageTheDownloadPageOpensOrItsAddressIsCopied) {
  signInDemo();
  auto& page = openAccount();
  ui::UpdateCheckRow& row = versionRows(page).updateRow();
  // A release answer, whether the browser opens, and the address expected either way.
  struct Case {
    const char* name;
    Answer release;
    bool opens;
    std::string address;
  };
  // The first case sends this with a space on both sides and expects it without them, so the
  // address must be trimmed before it is opened.
  const std::string installer = cloud.origin() + "/downloads/ZelvoCloud-1.14.0.AppImage";
  const std::vector<Case> cases{
      {"the release's address in the browser",
       Answer::json({{"release", {{"latest_version", "1.14.0"}, {"url", " " + installer + " "}}}}), true, installer},
      {"a blank address: the site's download page",
       Answer::json({{"release", {{"latest_version", "1.14.0"}, {"url", "  "}}}}), true,
       "https://zelvo.cloud/download"},
      {"no browser: the address is copied", Answer::json({{"release", {{"latest_version", "1.14.0"}}}}), false,
       "https://zelvo.cloud/download"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    ui::Toast::dismiss();
    // Without this, the address of the case before would satisfy the wait below at once.
    opener.targets.clear();
    opener.outcome = OpenOutcome{one.opens, one.opens ? "" : "no browser"};
    cloud.script("GET", kReleaseRoute, one.release, 1);
    checkFrom(row);
    ui::ConfirmationSheet* sheet = onTop<ui::ConfirmationSheet>();
    ASSERT_NE(sheet, nullptr);
    // The first primary button found in the sheet must be the confirm button, so installing is the
    // offer's main action.
    EXPECT_EQ(findWidget<ui::PrimaryButton>(*sheet), &sheet->confirmButton());
    clickMiddleOf(window, sheet->confirmButton());
    ASSERT_TRUE(runLoopUntil([&] { return !opener.targets.empty(); }));
    test::settle(window);
    EXPECT_EQ(opener.targets, std::vector<std::string>{one.address});
    // A page that opens speaks for itself and gets no toast. If nothing opens, the address must
    // reach the clipboard, and the toast says so.
    if (one.opens) {
      EXPECT_EQ(shownToastText(), "");
    } else {
      ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Nothing could open that; the address is copied"; }));
      EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), one.address);
    }
  }
}

// ---- Video codec row ---------------------------------------------------------------------------------------------

TEST_F(DeveloperTest, TheCodecRowShowsTheStoredDecisionAndReChecks) {
  signInDemo();
  api::VideoCodecChoice& codecs = client->streaming().codecChoice;
  // Set before the page opens, so that no decision can come from a working probe.
  codecs.setProbe(developerFailingProbe);
  auto& page = openDeveloper();
  ui::VideoCodecRow& row = page.codecRow();
  ASSERT_TRUE(runLoopUntil([&] { return row.loaded(); }));
  test::settle(window);
  EXPECT_EQ(row.stored(), std::nullopt);
  auto* recheck = findWidget<ui::AppTextButton>(row);
  ASSERT_NE(recheck, nullptr);
  EXPECT_EQ(recheck->get_accessible()->get_name(), "Check the video codec again");

  // No decision can be made: nothing is stored.
  tap(*recheck);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Decided the next time a phone opens"; }));
  EXPECT_EQ(row.stored(), std::nullopt);
  // A failed check has to end the busy state too, or the button would not come back for another
  // try.
  EXPECT_FALSE(row.busy());

  codecs.setProbe(developerH264Probe);
  // Only the kind "video" gets an answer, with H.264 alone, in agreement with the probe set above.
  codecs.setReceiverCapabilities([](std::string_view kind) -> std::vector<api::CodecCapability> {
    if (kind != "video") return {};
    return {{"video/H264", 90000, {}, "packetization-mode=1;profile-level-id=42e01f", {"nack", "nack pli"}}};
  });
  ui::Toast::dismiss();
  // The row rebuilds its button once the check has ended: the new one is the one to press.
  test::settle(window);
  recheck = findWidget<ui::AppTextButton>(row);
  ASSERT_NE(recheck, nullptr);
  tap(*recheck);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "This device asks for H.264"; }));
  ASSERT_TRUE(row.stored().has_value());
  EXPECT_EQ(row.stored()->codec, api::VideoCodec::h264);
  // The decision is stored together with the app version that made it.
  EXPECT_EQ(row.stored()->app, "1.13.39");
  test::settle(window);
  EXPECT_NE(findWidget<ui::AppTextButton>(row), nullptr) << "the button is back";

  // A page opened later reads the stored decision.
  navigator.pop();
  test::settle(window);
  auto& again = openDeveloper();
  ASSERT_TRUE(runLoopUntil([&] { return again.codecRow().loaded(); }));
  // This is a new page with a new row, so the value comes from what was stored, not from the row
  // that ran the check.
  EXPECT_EQ(again.codecRow().stored()->codec, api::VideoCodec::h264);
}

// ---- Seven taps ---------------------------------------------------------------------------------------------------

TEST_F(DeveloperTest, SevenRealTapsOnTheVersionTurnDeveloperSettingsOnAndOpenThem) {
  signInDemo();
  auto& page = openAccount();
  ui::VersionRow& rows = versionRows(page);
  // Entry i is the toast of tap i + 1. The first two taps stay silent; the third leaves four of
  // seven to go and is the first to say so.
  const std::vector<std::string> toasts{"", "", "4 taps from developer settings", "3 taps from developer settings",
                                        "2 taps from developer settings", "One more tap"};
  // A pause of more than 2 s restarts the count at the next tap.
  for (int i = 0; i < 3; ++i) tapRow(rows.versionRow());
  EXPECT_EQ(shownToastText(), "4 taps from developer settings");
  // One millisecond over the 2 s limit, so the next tap counts as the first and shows nothing.
  time.clock.advance(2001ms);
  ui::Toast::dismiss();
  tapRow(rows.versionRow());
  EXPECT_EQ(shownToastText(), "") << "the first tap of a new chain";
  ui::Toast::dismiss();
  // Ends the chain that the single tap above began, so the loop starts counting at one.
  time.clock.advance(2001ms);

  for (std::size_t i = 0; i < toasts.size(); ++i) {
    tapRow(rows.versionRow());
    EXPECT_EQ(shownToastText(), toasts[i]) << "tap " << i + 1;
    if (i == 3) shoot("developer_tap_toast");
    // The limit applies to the gap between two taps, not to the whole chain: six taps at this pace
    // span 7.5 s and still count together.
    time.clock.advance(1500ms);
  }
  // Six taps are not enough; the flag may change only with the seventh.
  EXPECT_FALSE(state->preferences().developerUnlocked());
  clickMiddleOf(window, rows.versionRow());
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::DeveloperScreen>() != nullptr; }));
  test::settle(window);
  EXPECT_TRUE(state->preferences().developerUnlocked());
  EXPECT_EQ(stored("developer_unlocked"), nlohmann::json(1)) << "kept as \"1\"";
  EXPECT_EQ(shownToastText(), "Developer settings are on");
  EXPECT_TRUE(onTop<ui::DeveloperScreen>()->showsHeader());
  shoot("developer_page");

  // Once on, one tap opens the page.
  navigator.pop();
  test::settle(window);
  // The rows are looked up again, as the page may have rebuilt them since the setting changed.
  ui::VersionRow& fresh = versionRows(page);
  tapRow(fresh.versionRow());
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::DeveloperScreen>() != nullptr; }));
}

TEST_F(DeveloperTest, SevenTapsOnTheDialogsVersionOpenThePageAndAddTheSection) {
  signInDemo();
  openPage(std::make_unique<Gtk::Label>("Underneath"));
  (void)ui::showSettingsDialog(navigator, settings::SettingsSection::legal);
  ui::SettingsRowsView* view = nullptr;
  // The assignment inside the condition keeps the pointer of the pass that succeeds.
  ASSERT_TRUE(runLoopUntil([&] { return (view = onTop<ui::SettingsRowsView>()) != nullptr; }));
  test::settle(window);
  for (int i = 0; i < 6; ++i) {
    // Looked up before each tap, so that no pointer is kept across a rebuild of the rows.
    ui::SettingRow* version = view->row("Version");
    ASSERT_NE(version, nullptr);
    tap(version->control());
    time.clock.advance(500ms);
  }
  EXPECT_EQ(shownToastText(), "One more tap");
  tap(view->row("Version")->control());
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::DeveloperScreen>() != nullptr; }));
  test::settle(window);
  EXPECT_TRUE(state->preferences().developerUnlocked());
  EXPECT_TRUE(onTop<ui::DeveloperScreen>()->showsHeader()) << "a page of its own above the dialog";
  // The label, the dialog and the developer page, in that order from the bottom.
  EXPECT_EQ(navigator.depth(), 3u);
  shoot("developer_over_dialog");
  // Back leads to the dialog, which now lists the section.
  navigator.pop();
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2; }));
  test::settle(window);
  // The sections follow from the flag alone; once it is set, the developer section comes last.
  const auto shown = settings::shownSections(state->preferences().developerUnlocked());
  EXPECT_EQ(shown.back(), settings::SettingsSection::developer);
}

TEST_F(DeveloperTest, TheViewerSwitchesSaveTheirPreferences) {
  signInDemo();
  auto& page = openDeveloper();
  // Both must start off, since one tap flips a switch and the waits below expect it on.
  ASSERT_FALSE(state->preferences().preferences().showStats);
  ASSERT_FALSE(state->preferences().preferences().lowLatencyAudio());
  tap(*findWidget<ui::AppSwitch>(*page.row("Show connection stats")));
  ASSERT_TRUE(runLoopUntil([&] { return state->preferences().preferences().showStats; }));
  tap(*findWidget<ui::AppSwitch>(*page.row("Low-latency audio")));
  ASSERT_TRUE(runLoopUntil([&] { return state->preferences().preferences().lowLatencyAudio(); }));
  test::settle(window);
  EXPECT_TRUE(findWidget<ui::AppSwitch>(*page.row("Show connection stats"))->value());
  EXPECT_TRUE(findWidget<ui::AppSwitch>(*page.row("Low-latency audio"))->value());
  const auto saved = cloud.requestsTo("PATCH", "/v1/account/preferences");
  ASSERT_FALSE(saved.empty());
  // The last request holds both settings, so saving the second did not lose the first. They travel
  // in different parts of the body, one under viewer and the other under extras.
  EXPECT_EQ(saved.back().json()["viewer"]["show_stats"], true);
  EXPECT_EQ(saved.back().json()["extras"]["viewer_low_latency_audio"], true);
}

// ---- The page -----------------------------------------------------------------------------------------------------

TEST_F(DeveloperTest, ThePageShowsTheEndpointsAndCopiesDiagnosticsWithoutSecrets) {
  signInDemo();
  auto& page = openDeveloper();
  ui::SettingsRow* api = page.row("API");
  ASSERT_NE(api, nullptr);
  EXPECT_NE(page.row("Realtime"), nullptr);
  EXPECT_NE(page.row("Version"), nullptr);
  EXPECT_NE(page.row("System"), nullptr);
  EXPECT_NE(page.row("Copy diagnostics"), nullptr);
  EXPECT_EQ(page.row("Log file"), nullptr) << "no log file in tests";
  // Whether regions are loaded depends on the catalogue, so either form is accepted, but the
  // placeholder row and real rows must not appear together.
  if (state->catalogue().regions().empty()) {
    EXPECT_NE(page.row("No regions loaded"), nullptr);
  } else {
    EXPECT_EQ(page.row("No regions loaded"), nullptr);
    EXPECT_NE(page.row("Region " + state->catalogue().regions().front().code), nullptr);
  }

  tapRow(*page.row("Copy diagnostics"));
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Diagnostics copied"; }));
  const std::string text = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text();
  // Shows that the clipboard holds exactly what the state yields now. The checks after it pin the
  // wording itself, which this comparison cannot, as both sides come from the same function.
  EXPECT_EQ(text, settings::diagnosticsText(ui::diagnosticsFactsOf(*state)));
  EXPECT_TRUE(text.starts_with("Zelvo Cloud 1.13.39\n"));
  // The line breaks on both sides tie the match to one complete line, so a shortened or extended
  // address would fail.
  EXPECT_NE(text.find("\napi=" + cloud.origin() + "\n"), std::string::npos) << "the whole address";
  EXPECT_NE(text.find("\npush_token=-\n"), std::string::npos);
  EXPECT_EQ(text.find("server_min="), std::string::npos) << "no check yet";
  EXPECT_TRUE(text.ends_with(" devices=" + std::to_string(state->phones().devices().size())));
  // A guard: nothing that names or opens the account.
  const auto& tokens = client->currentTokens();
  // The search below means something only if there are tokens that could have leaked.
  ASSERT_TRUE(tokens.has_value());
  const std::vector<std::string> secrets{tokens->accessToken, tokens->refreshToken,
                                         std::string(fakecloud::kDemoAccountId), std::string(fakecloud::kDemoEmail)};
  for (std::size_t i = 0; i < secrets.size(); ++i) {
    // Names the secret by its index, so a failure does not print its value.
    EXPECT_EQ(text.find(secrets[i]), std::string::npos) << "secret " << i;
  }

  tapRow(*page.row("Forget cached previews"));
  EXPECT_EQ(shownToastText(), "Previews forgotten");
  tapRow(*page.row("Reload everything"));
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Reloaded"; }));
  shoot("developer_page_tools");
}

TEST_F(DeveloperTest, TheTourIsReplayedOnlyOnceSeen) {
  signInDemo();
  auto& page = openDeveloper();
  // The demo account starts with the tour already seen, which is what makes the row tappable.
  ASSERT_TRUE(state->viewerSupport().viewerTourSeen());
  ui::SettingsRow* tour = page.row("Getting-started tour");
  ASSERT_NE(tour, nullptr);
  ASSERT_NE(tour->surface(), nullptr);
  tapRow(*tour);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "The tour runs next time you open a phone"; }));
  EXPECT_FALSE(state->viewerSupport().viewerTourSeen());
  test::settle(window);
  // Fetched again after the change. A row without a surface takes no taps, so the tour cannot be
  // reset twice.
  tour = page.row("Getting-started tour");
  ASSERT_NE(tour, nullptr);
  EXPECT_EQ(tour->surface(), nullptr) << "nothing to replay";

  tapRow(*page.row("Welcome slides"));
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::WelcomeScreen>() != nullptr; }));
}

TEST_F(DeveloperTest, TurningOffClosesThePushedPage) {
  signInDemo();
  // Gives the developer page something to return to, so that closing it shows as a depth going
  // from 2 to 1.
  openPage(std::make_unique<Gtk::Label>("Underneath"));
  auto& page = openDeveloper();
  ASSERT_EQ(navigator.depth(), 2u);
  tapRow(*page.row("Turn off developer settings"));
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));
  EXPECT_FALSE(state->preferences().developerUnlocked());
  drainLoop();
  // Turning the settings off removes the key altogether instead of storing a value for "off".
  EXPECT_FALSE(store->values.contains("developer_unlocked"));
}

TEST_F(DeveloperTest, InTheDialogThePageHasNoHeaderAndTurningOffClosesTheDialog) {
  signInDemo();
  // The dialog lists the developer section only when this is set, so it has to come before the
  // dialog opens.
  state->preferences().setDeveloperUnlocked(true);
  openPage(std::make_unique<Gtk::Label>("Underneath"));
  (void)ui::showSettingsDialog(navigator, settings::SettingsSection::developer);
  ui::DeveloperScreen* page = nullptr;
  ASSERT_TRUE(runLoopUntil([&] { return (page = onTop<ui::DeveloperScreen>()) != nullptr; }));
  test::settle(window);
  EXPECT_FALSE(page->showsHeader());
  shoot("developer_in_dialog");
  // The label and the dialog. Here the developer page is content of the dialog rather than a route
  // of its own, so turning it off takes the whole dialog away.
  ASSERT_EQ(navigator.depth(), 2u);
  ui::SettingsRow* off = page->row("Turn off developer settings");
  ASSERT_NE(off, nullptr);
  tapRow(*off);
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));
  EXPECT_FALSE(state->preferences().developerUnlocked());
}

}  // namespace
}  // namespace zelvo::test
