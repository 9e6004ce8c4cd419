// The install sheet over the service double in a real window: choosing, uploading, installing, failing, retrying.
#include <gtest/gtest.h>

#include <fstream>

#include "../account/drawn_screenshot.h"
#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "core/util/async/completer.h"
#include "support/fake_file_chooser.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/accessible_find.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/files/install_apk_sheet.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::ApkState;
using Sheet = ui::InstallApkSheet;
using namespace std::chrono_literals;

// The sheet and the direct store calls both use this id, so they work on one list of installs.
constexpr const char* kPhone = "ph_work";
// Used both to script answers and to count requests, so both speak of the same route.
constexpr const char* kApks = "/v1/devices/{phone}/apks";

// Sends its first half, then waits until it is let go.
class HeldReader final : public api::ChunkReader {
 public:
  // The gate is shared because the test keeps its own pointer to it and completes it while the
  // upload holds the reader.
  HeldReader(api::Bytes bytes, std::shared_ptr<Completer<void>> gate) : bytes_(std::move(bytes)), gate_(std::move(gate)) {}
  Task<api::Bytes> next() override {
    // Integer division: 65536 bytes give two parts of 32768, and an odd byte would go to the
    // second part.
    const std::size_t half = bytes_.size() / 2;
    if (step_ == 0) {
      step_ = 1;
      co_return api::Bytes(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(half));
    }
    if (step_ == 1) {
      // Set before the wait, so that the call after this one gets the empty chunk and not the
      // second half again.
      step_ = 2;
      co_await gate_->future();
      co_return api::Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(half), bytes_.end());
    }
    co_return api::Bytes{};
  }

 private:
  api::Bytes bytes_;
  std::shared_ptr<Completer<void>> gate_;
  int step_ = 0;
};

// Opens a plain label as the page, over which each test opens the sheet. Tests call the sheet's
// own methods, run the main loop until the state they need is reached, then drain it before they
// look at what is drawn.
class InstallApkSheetTest : public AppWindowFixture {
 protected:
  InstallApkSheetTest() {
    signInDemo();
    auto base = std::make_unique<Gtk::Label>("phone page");
    // Taken before the move gives the label away; the pointer holds for as long as the page stays
    // open.
    page = base.get();
    openPage(std::move(base));
  }
  // The toast and the palette are reached through static calls and not owned by the fixture, so
  // without this the next test would start with what this one left, such as the light palette of
  // the history test.
  ~InstallApkSheetTest() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
  }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder.path() / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  Sheet& open() {
    // Replaces the task of an earlier opening, so a test that opens the sheet twice first waits
    // for that one to be done.
    opening.emplace(ui::showInstallApkSheet(*page, kPhone));
    Sheet* sheet = waitForSheet<Sheet>(navigator);
    EXPECT_NE(sheet, nullptr);
    drainLoop();
    return *sheet;
  }
  void choose(Sheet& sheet, const std::filesystem::path& path) {
    // Set before chooseFile() runs, so the chooser has its answer ready when it is asked.
    chooser.choosePath(path);
    RunningTask<void> choosing(sheet.chooseFile());
    runLoopUntil([&] { return choosing.done(); });
    choosing.result();
    drainLoop();
  }
  // Looks the sheet up afresh each time, because a reference from open() must not be used once the
  // sheet has closed.
  bool sheetOpen() { return topSheetOf<Sheet>(navigator) != nullptr; }
  std::vector<std::string> historyNames(const Sheet& sheet) {
    std::vector<std::string> names;
    for (const files::ApkRow& row : sheet.history()) names.push_back(row->name);
    return names;
  }
  // Goes to the store directly, past the sheet, and returns only once the row has failed, so calls
  // in a row leave entries in a known order. The text in the file is what makes the install fail.
  void failInstall(const std::string& name) {
    const auto row = state->files().installApkFromSource(kPhone, api::UploadSource::file(write(name, "not a package")));
    runLoopUntil([&] { return row->state == ApkState::failed; });
  }

  TempFolder folder;
  FakeFileChooser chooser;
  Gtk::Widget* page = nullptr;
  // Empty until open() is called; done after the sheet has closed.
  std::optional<RunningTask<void>> opening;
};

TEST_F(InstallApkSheetTest, AChosenFileUploadsInstallsAndClosesTheSheetOnceWithItsToast) {
  Sheet& sheet = open();
  EXPECT_EQ(sheet.body(), Sheet::Body::dropZone);
  EXPECT_EQ(sheet.stepReached(), 0);
  EXPECT_TRUE(sheet.history().empty());
  EXPECT_TRUE(drawsText(sheet, "to Work phone · " + state->phones().deviceOrNull(kPhone)->code));

  // The phone takes its time to install: the card says so, with no Cancel.
  cloud.script("POST", kApks, Answer::json({{"ok", true}}).withDelay(2s), 1);
  // The bytes begin with PK, as a zip archive does, unlike the "not a package" text of the failing
  // tests.
  choose(sheet, write("notes.apk", "PK-notes"));
  ASSERT_EQ(chooser.requests.size(), 1U);
  EXPECT_EQ(chooser.requests[0].title, "Choose an APK");
  // Each letter is a pair in brackets, so a name such as NOTES.APK matches too.
  EXPECT_EQ(chooser.requests[0].kinds.at(0).patterns, std::vector<std::string>{"*.[aA][pP][kK]"});
  // There is no current entry until the install has started, so that is checked before its state.
  runLoopUntil([&] { return sheet.current() && sheet.current()->state == ApkState::installing; });
  drainLoop();
  EXPECT_EQ(sheet.body(), Sheet::Body::upload);
  EXPECT_EQ(sheet.stepReached(), 2);
  EXPECT_TRUE(drawsText(sheet, "Installing…"));

  // Waits until the double holds the delayed answer, then moves the test clock by the full 2 s, so
  // the delay ends without real waiting.
  runLoopUntil([&] { return cloud.heldAnswers() >= 1; });
  time.clock.advance(2s);
  runLoopUntil([&] { return !sheetOpen(); });
  drainLoop();
  EXPECT_EQ(shownToastText(), "notes.apk installed on Work phone");
  // Closed once: the page under it is still there.
  ASSERT_NE(navigator.current(), nullptr);
  EXPECT_EQ(findWidget<Gtk::Label>(navigator.current()->widget()), page);
  runLoopUntil([&] { return opening->done(); });

  // Opened again, the finished install is history.
  Sheet& again = open();
  EXPECT_EQ(again.body(), Sheet::Body::dropZone);
  EXPECT_EQ(historyNames(again), std::vector<std::string>{"notes.apk"});
  EXPECT_TRUE(drawsText(again, "Installed · just now"));
}

TEST_F(InstallApkSheetTest, CancellingAnUploadBringsBackTheDropZoneWithNoHistory) {
  Sheet& sheet = open();
  auto gate = std::make_shared<Completer<void>>();
  const std::string text(64 * 1024, 'x');
  api::Bytes bytes(text.begin(), text.end());
  // Goes past the chooser. The function makes a reader with its own copy of the bytes, while the
  // gate stays the one the test completes.
  sheet.startInstall(api::UploadSource{"travel.apk", static_cast<std::int64_t>(bytes.size()),
                                       [bytes, gate] { return std::make_unique<HeldReader>(bytes, gate); }});
  // The first chunk is 32768 of 65536 bytes, which is 0.5, and the gate holds the upload there, so
  // the 50% below cannot move on.
  runLoopUntil([&] { return sheet.current() && sheet.current()->progress >= 0.5; });
  drainLoop();
  EXPECT_EQ(sheet.body(), Sheet::Body::upload);
  EXPECT_EQ(sheet.stepReached(), 1);
  EXPECT_TRUE(drawsText(sheet, "Uploading…"));
  EXPECT_TRUE(drawsText(sheet, "50%"));
  drawnScreenshot(window, "install_apk_uploading");

  sheet.cancel();
  EXPECT_EQ(shownToastText(), "Upload cancelled");
  // Opened only after the cancel, so the waiting reader can go on. The entry must still leave the
  // store and not turn into an install.
  gate->complete();
  runLoopUntil([&] { return state->files().apksFor(kPhone).empty(); });
  drainLoop();
  EXPECT_EQ(sheet.body(), Sheet::Body::dropZone);
  EXPECT_TRUE(sheet.history().empty());
}

TEST_F(InstallApkSheetTest, AFailedInstallIsRetriedOrReplacedAndStaysInTheHistory) {
  Sheet& sheet = open();
  choose(sheet, write("broken.apk", "not a package"));
  runLoopUntil([&] { return sheet.current()->state == ApkState::failed; });
  drainLoop();
  EXPECT_EQ(sheet.body(), Sheet::Body::failed);
  // The same step as a running install in the first test: the failure belongs to installing, not
  // to uploading.
  EXPECT_EQ(sheet.stepReached(), 2);
  EXPECT_TRUE(drawsText(sheet, "This file is not an app package."));
  EXPECT_NE(findAccessible(sheet, "Which apps work. Opens the help centre"), nullptr);
  drawnScreenshot(window, "install_apk_failed");

  // Retry: a new entry at the top, the failed one in the history.
  const files::ApkRow first = sheet.current();
  sheet.retry(first);
  // Both entries are for broken.apk, so the rows themselves are compared. The loop has not run
  // since retry(), so the new entry is there at once.
  EXPECT_NE(sheet.current(), first);
  runLoopUntil([&] { return sheet.current()->state == ApkState::failed; });
  drainLoop();
  // The history leaves out the current entry, so of two failures it lists one.
  EXPECT_EQ(sheet.history(), std::vector<files::ApkRow>{first});
  // Another file: the drop zone again, both failures listed; Retry on a listed one starts a new entry.
  sheet.chooseAnother();
  drainLoop();
  EXPECT_EQ(sheet.body(), Sheet::Body::dropZone);
  // With no current entry any more, the second failure joins the first in the history.
  EXPECT_EQ(sheet.history().size(), 2U);
  sheet.retry(first);
  runLoopUntil([&] { return sheet.current()->state == ApkState::failed; });
  drainLoop();
  EXPECT_EQ(state->files().apksFor(kPhone).size(), 3U);
  // Newest first: the third attempt is current and left out, the second is at 0 and the first at
  // 1.
  EXPECT_EQ(sheet.history().at(1), first);
  EXPECT_EQ(first->state, ApkState::failed);
  EXPECT_EQ(cloud.requestsTo("POST", kApks).size(), 3U);

  // A file this computer no longer keeps opens the chooser instead.
  state->files().forgetPhone(kPhone);
  // With no path set, the chooser has no file to hand over, so the retry ends there and the count
  // of uploads below stays at 3.
  chooser.chosen.reset();
  // The chooser was already asked once for broken.apk, so only a rise above this count shows that
  // the retry asked again.
  const std::size_t asked = chooser.requests.size();
  sheet.retry(sheet.current());
  runLoopUntil([&] { return chooser.requests.size() > asked && !sheet.picking(); });
  EXPECT_EQ(cloud.requestsTo("POST", kApks).size(), 3U);
}

TEST_F(InstallApkSheetTest, TheHistoryListsTheNewestThreeAndTheSheetGoesWithItsPhone) {
  // One more than the history shows, so one.apk, the oldest, has to drop out.
  for (const char* name : {"one.apk", "two.apk", "three.apk", "four.apk"}) failInstall(name);
  ui::applyPalette(theme::AppPalette::light());
  // Opened as the phone's tools and the viewer open it: through the page table.
  ui::Pages::clear();
  // The page table is static: it is emptied before these definitions and again right after the
  // action has run, so nothing stays in it for another test.
  ui::definePages();
  ui::Pages::run(ui::ActionKey::showInstallApkSheet, ui::PageArgs{.phoneId = kPhone, .from = page});
  ui::Pages::clear();
  Sheet* shown = waitForSheet<Sheet>(navigator);
  ASSERT_NE(shown, nullptr);
  drainLoop();
  Sheet& sheet = *shown;
  EXPECT_EQ(historyNames(sheet), (std::vector<std::string>{"four.apk", "three.apk", "two.apk"}));
  EXPECT_TRUE(drawsText(sheet, "Recent installs"));
  drawnScreenshot(window, "install_apk_history_light");

  runTask(state->phones().deleteDevice(kPhone));
  runLoopUntil([&] { return !sheetOpen(); });
  // The sheet closes without a word here, unlike after an install, where a toast names the app.
  EXPECT_EQ(shownToastText(), "");
}

TEST(InstallAppRow, TakesNoSpaceWithEitherFlag) {
  for (bool rule : {false, true}) {
    ui::InstallAppRow row(rule);
    // This would make an ordinary widget visible; the row has to stay hidden all the same.
    row.show_all();
    int minimum = -1, natural = -1;
    row.get_preferred_height(minimum, natural);
    EXPECT_EQ(natural, 0);
    EXPECT_FALSE(row.get_visible());
  }
}

}  // namespace
}  // namespace zelvo::test
