// A phone's file manager in a real window over the service double's files, driven with real pointer and keys.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "cloud/fake_cloud.h"
#include "core/files/files_screen_rules.h"
#include "core/state/files_store.h"
#include "core/util/fmt.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/files/file_list.h"
#include "ui/screens/files/files_pages.h"
#include "ui/screens/files/files_screen.h"
#include "ui/screens/files/name_sheet.h"
#include "ui/screens/files/transfer_list.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFilesPhone = "ph_work";
// Both where the tests' files are seeded and the first folder openScreen() shows, which is why
// going back from here may close the page instead of going up.
constexpr const char* kFolder = "/sdcard/Work";

// The tests lean on the seeded entries: one folder and four files, so choosing everything gives 5,
// and the listing runs Archive, budget.xlsx, cover.png, intro.mp3, notes.txt. Changing a name or
// adding an entry shifts the expected ranges, counts and filter matches.
class FilesScreenTest : public AppWindowFixture {
 protected:
  // Runs once, before the first test's fixture is built, so the fonts are registered before a
  // window measures or draws text.
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  FilesScreenTest() {
    signInDemo();
    auto& files = cloud.files().of(kFilesPhone);
    // The first value marks a folder, the second holds a file's content. The length matters for
    // notes.txt: its text is 21 bytes, and the label test expects exactly Fmt::bytes(21).
    files[kFolder] = {true, {}};
    files[std::string(kFolder) + "/Archive"] = {true, {}};
    files[std::string(kFolder) + "/budget.xlsx"] = {false, "numbers"};
    files[std::string(kFolder) + "/cover.png"] = {false, "png"};
    files[std::string(kFolder) + "/intro.mp3"] = {false, "mp3"};
    files[std::string(kFolder) + "/notes.txt"] = {false, "notes for the meeting"};
  }
  // The palette outlives a test's window, so a test that switched to light, or stopped early after
  // doing so, must not pass it on to the next one.
  ~FilesScreenTest() override { ui::applyPalette(theme::AppPalette::dark()); }

  void openScreen() {
    auto page = std::make_unique<ui::FilesScreen>(kFilesPhone, kFolder);
    // The plain pointer is taken before the move, because openPage() takes over the page.
    screen = page.get();
    openPage(std::move(page));
    ASSERT_TRUE(loaded());
  }
  // Waits for the model and the widgets together. A listing that has arrived is not enough: the
  // rows must match the shown entries in number and have their places, or a click would be aimed
  // by old geometry. The result is false if that does not come about in time.
  bool loaded() {
    return runLoopUntil([&] {
      return screen->model() && screen->model()->listing() && !screen->model()->busy() &&
             screen->list().rows().size() == screen->model()->shown().size() && laidOut();
    });
  }
  // A row that is not mapped, or is under 100 pixels wide, has not had its real allocation yet. An
  // empty list counts as laid out, which lets loaded() succeed in the empty Archive folder.
  bool laidOut() {
    for (ui::FileRow* row : screen->list().rows())
      if (!row->get_mapped() || row->get_allocated_width() < 100) return false;
    return true;
  }
  std::string path(const std::string& name) const { return std::string(kFolder) + "/" + name; }
  // The list must be showing the name now. The lookup goes through path(), so it searches under
  // kFolder even when the screen has moved to another folder.
  ui::FileRow& row(const std::string& name) {
    ui::FileRow* found = screen->list().rowOf(path(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // Clicks the row's name, away from its check box.
  void clickRow(const std::string& name, unsigned button = 1) {
    // The box is read afresh on each call, in window coordinates, since resizing and the bars that
    // come and go can move the rows. Button 3 is the right button.
    Gdk::Rectangle box = boxIn(window, row(name));
    const int x = box.get_x() + box.get_width() / 3;
    const int y = box.get_y() + box.get_height() / 2;
    buttonDownAt(window, x, y, button);
    buttonUpAt(window, x, y, button);
    test::settle(window);
  }
  // Holds the modifier down for the whole of act, so presses, drags and releases inside it all see
  // it. Calls can be nested for two modifiers, as the name sheet test does for Ctrl+Shift+N.
  void withKey(guint modifier, const std::function<void()>& act) {
    keyDown(window, modifier);
    act();
    keyUp(window, modifier);
    test::settle(window);
  }
  // Tests compare this as an ordered list. Expected names are written in listing order, whichever
  // way they were chosen: a band drawn from the bottom up still gives cover.png before notes.txt.
  std::vector<std::string> selected() const { return screen->model()->selection().paths(); }
  std::vector<std::string> paths(std::initializer_list<const char*> names) const {
    std::vector<std::string> out;
    for (const char* name : names) out.push_back(path(name));
    return out;
  }
  // Null unless the topmost route is a popup holding a menu, so the same call serves to wait for a
  // menu to open and for it to be gone.
  ui::detail::MenuStage* menu() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  std::vector<std::string> menuLabels() {
    std::vector<std::string> labels;
    if (ui::detail::MenuStage* stage = menu())
      for (const auto& item : stage->surface().content().rows) labels.push_back(item.label);
    return labels;
  }
  void key(guint keyval) {
    pressKey(window, keyval);
    test::settle(window);
  }

  // Not owned: the page belongs to the window's navigator. Set by openScreen(), or found in the
  // widget tree when an action built the page.
  ui::FilesScreen* screen = nullptr;
};

TEST_F(FilesScreenTest, WideScreenDrawsItsBarsHeadsAndRowsAndClicksChooseRanges) {
  openScreen();
  EXPECT_FALSE(screen->compact());
  EXPECT_TRUE(screen->filterShown());
  ASSERT_NE(findAccessible(*screen, "Back"), nullptr);
  ASSERT_NE(findAccessible(*screen, "Upload folder"), nullptr);
  ASSERT_NE(findAccessible(*screen, "Sort by Modified"), nullptr);
  ASSERT_NE(findAccessible(*screen, "Up one folder"), nullptr);
  // Folders first, then by name; each row read out by its facts.
  EXPECT_EQ(row("Archive").label(), "Archive, folder");
  // The date is taken from the row's own entry because the seeding gives no time, so only its
  // formatting is checked here.
  EXPECT_EQ(row("notes.txt").label(), "notes.txt, " + Fmt::bytes(21) + " · " +
                                          Fmt::date(*row("notes.txt").entry()->modTime()));
  ASSERT_NE(findAccessible(*screen, "Select notes.txt"), nullptr);

  clickRow("budget.xlsx");
  EXPECT_EQ(selected(), paths({"budget.xlsx"}));
  withKey(GDK_KEY_Control_L, [&] { clickRow("notes.txt"); });
  EXPECT_EQ(selected(), paths({"budget.xlsx", "notes.txt"}));
  // The Ctrl click left notes.txt, the fifth row, as the fixed end. Shift on cover.png, the third,
  // takes rows three to five and replaces the earlier choice, so budget.xlsx in row two drops out.
  withKey(GDK_KEY_Shift_L, [&] { clickRow("cover.png"); });
  EXPECT_EQ(selected(), paths({"cover.png", "intro.mp3", "notes.txt"}));  // from the row to the last one toggled
  ASSERT_TRUE(runLoopUntil([&] { return screen->headCheck() && screen->headCheck()->partial(); }));
  EXPECT_TRUE(row("notes.txt").selected());
  ASSERT_NE(findAccessible(*screen, "3 selected"), nullptr);
  ASSERT_NE(findAccessible(*screen, "Delete"), nullptr) << "wide: the actions sit in the selection bar";
  EXPECT_EQ(findAccessible(*screen, "Rename"), nullptr) << "rename only with one chosen";
  drainLoop();
  screenshot("files_screen_wide_dark");

  // The mixed head box then chooses everything shown; a second tap clears.
  clickMiddleOf(window, *screen->headCheck());
  ASSERT_TRUE(runLoopUntil([&] { return selected().size() == 5; }));
  clickMiddleOf(window, *screen->headCheck());
  ASSERT_TRUE(runLoopUntil([&] { return selected().empty(); }));
}

TEST_F(FilesScreenTest, LightPaletteWideAndCompact) {
  ASSERT_TRUE(ui::applyPalette(theme::AppPalette::light()));
  openScreen();
  withKey(GDK_KEY_Control_L, [&] { clickRow("cover.png"); });
  withKey(GDK_KEY_Control_L, [&] { clickRow("notes.txt"); });
  drainLoop();
  screenshot("files_screen_wide_light");
  // One pixel under the 640 limit. The wait that follows also asks for laid out rows, so the
  // picture is not taken halfway through the change.
  resize(639, 800);
  ASSERT_TRUE(runLoopUntil([&] { return screen->compact() && laidOut(); }));
  drainLoop();
  screenshot("files_screen_compact_light");
}

TEST_F(FilesScreenTest, CompactBelow640MovesActionsUnderTheListAndDropsTheFilter) {
  openScreen();
  // Chosen while still wide: the choice has to survive the change of layout for Rename, which
  // needs exactly one chosen, to be found below.
  withKey(GDK_KEY_Control_L, [&] { clickRow("cover.png"); });
  resize(639, 800);
  ASSERT_TRUE(runLoopUntil([&] { return screen->compact() && !screen->filterShown(); }));
  ASSERT_TRUE(runLoopUntil([&] { return row("cover.png").modifiedLabel().get_text() == "Jan 1"; }));
  drainLoop();
  screenshot("files_screen_compact_dark");
  // The actions stand in the inline bar, once.
  ASSERT_NE(findAccessible(*screen, "Rename"), nullptr);

  // 640 itself is already wide. With 639 above, this pins both sides of the limit.
  resize(640, 800);
  ASSERT_TRUE(runLoopUntil([&] { return !screen->compact() && screen->filterShown(); }));
  EXPECT_NE(row("cover.png").modifiedLabel().get_text(), "Jan 1") << "the wide column has the time too";
}

TEST_F(FilesScreenTest, RubberBandFromEmptySpaceChoosesTheRowsItCoversAndAddsWithCtrl) {
  openScreen();
  ui::FileList& list = screen->list();
  const Gdk::Rectangle area = boxIn(window, list);
  const Gdk::Rectangle second = boxIn(window, row("budget.xlsx"));
  const Gdk::Rectangle third = boxIn(window, row("cover.png"));
  const int x = area.get_x() + area.get_width() / 2;
  const int below = area.get_y() + area.get_height() - 20;  // empty space under the rows
  // Makes sure the window is tall enough: the last row must end above the press point, or the drag
  // would start on a row and not on empty space.
  ASSERT_GT(below, boxIn(window, row("notes.txt")).get_y() + ui::FileList::kRowHeight);

  buttonDownAt(window, x, below, 1);
  // A first short step turns the press into a drag before the pointer goes on to the rows. The
  // band then ends 5 pixels inside cover.png and so touches the third, fourth and fifth rows.
  stepPointerOnto(window, x, below - 30);
  stepPointerOnto(window, x + 10, third.get_y() + 5);
  ASSERT_TRUE(runLoopUntil([&] { return list.banding(); }));
  drainLoop();
  screenshot("files_screen_rubber_band");
  buttonUpAt(window, x + 10, third.get_y() + 5, 1);
  test::settle(window);
  EXPECT_EQ(selected(), paths({"cover.png", "intro.mp3", "notes.txt"}));

  // With Ctrl held the band adds to what was chosen.
  clickRow("Archive");
  // Ctrl stays down until after the button is released. The band reaches up to budget.xlsx and
  // covers four rows; with Archive, chosen just before and outside the band, that makes five.
  withKey(GDK_KEY_Control_L, [&] {
    buttonDownAt(window, x, below, 1);
    stepPointerOnto(window, x, below - 30);
    stepPointerOnto(window, x, second.get_y() + 5);
    buttonUpAt(window, x, second.get_y() + 5, 1);
  });
  EXPECT_EQ(selected(), paths({"Archive", "budget.xlsx", "cover.png", "intro.mp3", "notes.txt"}));

  // A tap on the empty space clears it.
  clickAt(window, x, below);
  test::settle(window);
  EXPECT_TRUE(selected().empty());
}

TEST_F(FilesScreenTest, RightClickOnAnUnchosenRowChoosesItAloneAndTheMenusFollowTheClipboard) {
  openScreen();
  withKey(GDK_KEY_Control_L, [&] {
    clickRow("budget.xlsx");
    clickRow("cover.png");
    clickRow("intro.mp3");
  });
  ASSERT_EQ(selected().size(), 3u);

  // notes.txt is the one row among the files that is not chosen yet, so the three chosen before
  // must give way to it. With one chosen the menu includes Rename; with two, further down, it does
  // not.
  clickRow("notes.txt", 3);
  ASSERT_TRUE(runLoopUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(selected(), paths({"notes.txt"}));
  EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Download", "Copy", "Cut", "Rename", "Delete"}));
  key(GDK_KEY_Escape);
  ASSERT_TRUE(runLoopUntil([&] { return menu() == nullptr; }));

  // On a chosen row the menu acts on all chosen: Cut leaves them faint until moved, and the paste bar offers them.
  withKey(GDK_KEY_Control_L, [&] { clickRow("cover.png"); });
  clickRow("cover.png", 3);
  ASSERT_TRUE(runLoopUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(selected().size(), 2u);
  EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Download", "Copy", "Cut", "Delete"}));
  // Rows count from zero: Download is 0, Copy 1 and Cut 2.
  clickMiddleOf(window, *menu()->surface().rowWidget(2));
  ASSERT_TRUE(runLoopUntil([&] { return row("cover.png").waiting() && selected().empty(); }));
  EXPECT_TRUE(row("notes.txt").waiting());
  EXPECT_FALSE(row("intro.mp3").waiting());
  EXPECT_LT(row("cover.png").get_opacity(), 0.5);
  ASSERT_NE(findAccessible(*screen, "Move here"), nullptr);
  ASSERT_NE(findAccessible(*screen, "2 items cut"), nullptr);

  // The empty space's menu offers the paste of this phone's clipboard. The Cut's menu is gone and the paste bar laid
  // out before the place of the empty space is read.
  ASSERT_TRUE(runLoopUntil([&] { return menu() == nullptr; }));
  test::settle(window);
  const Gdk::Rectangle area = boxIn(window, screen->list());
  buttonDownAt(window, area.get_x() + 40, area.get_y() + area.get_height() - 10, 3);
  buttonUpAt(window, area.get_x() + 40, area.get_y() + area.get_height() - 10, 3);
  ASSERT_TRUE(runLoopUntil([&] { return menu() != nullptr; }));
  // The 2 is the number of files cut above. The press has to miss the rows, since a row would
  // bring up its own menu.
  EXPECT_EQ(menuLabels(),
            (std::vector<std::string>{"Paste 2", "Upload files", "Upload a folder", "New folder", "Refresh"}));
  key(GDK_KEY_Escape);
}

TEST_F(FilesScreenTest, DoubleClickOpensAFolderAndKeysOnlyTakeWhatTheirTableSays) {
  openScreen();
  // With nothing chosen yet, Down starts at the first row, which is the folder.
  key(GDK_KEY_Down);
  EXPECT_EQ(selected(), paths({"Archive"}));
  withKey(GDK_KEY_Shift_L, [&] { key(GDK_KEY_Down); });
  EXPECT_EQ(selected(), paths({"Archive", "budget.xlsx"}));
  // The keypad's Enter with two chosen does nothing; Escape clears; Ctrl+A takes everything shown.
  key(GDK_KEY_KP_Enter);
  EXPECT_EQ(screen->model()->path(), kFolder);
  EXPECT_EQ(selected().size(), 2u);
  key(GDK_KEY_Escape);
  EXPECT_TRUE(selected().empty());
  withKey(GDK_KEY_Control_L, [&] { key(GDK_KEY_a); });
  EXPECT_EQ(selected().size(), 5u);
  key(GDK_KEY_Escape);

  // Two clicks on a folder open it (the app's clock stands still here: they fall within the span).
  clickRow("Archive");
  clickRow("Archive");
  // The path is checked before loaded(), since the old folder's listing would satisfy loaded() by
  // itself.
  ASSERT_TRUE(runLoopUntil([&] { return screen->model()->path() == path("Archive") && loaded(); }));
  ASSERT_TRUE(runLoopUntil([&] { return screen->noticeText() == std::string(files::kEmptyFolder); }));
  ASSERT_NE(findAccessible(*screen, "Upload files here"), nullptr);
  // Back from the folder: a refused pop goes up instead of leaving.
  ui::Route* route = ui::Navigator::routeOf(*screen);
  ASSERT_NE(route, nullptr);
  // Asking is also what sets off the move: the call answers false and the screen then goes up to
  // kFolder. An extra call here would not be a harmless query.
  EXPECT_FALSE(route->allowsPop());
  ASSERT_TRUE(runLoopUntil([&] { return screen->model()->path() == kFolder && loaded(); }));
  EXPECT_TRUE(route->allowsPop()) << "at its first folder with nothing chosen the page may close";
  // Backspace goes above the folder the page was opened at, where a pop would have closed the
  // page.
  key(GDK_KEY_BackSpace);
  ASSERT_TRUE(runLoopUntil([&] { return screen->model()->path() == "/sdcard"; }));
}

TEST_F(FilesScreenTest, FilterThatMatchesNothingSaysWhatWasTyped) {
  openScreen();
  Gtk::Entry& entry = findWidget<ui::ToolbarSearch>(*screen)->field().entry();
  entry.grab_focus();
  // Sent as real keys through the window, not with set_text(), so that the screen's shortcuts get
  // their chance to take them wrongly.
  for (guint keyval : {GDK_KEY_z, GDK_KEY_e, GDK_KEY_b}) pressKey(window, keyval);
  test::settle(window);
  ASSERT_TRUE(runLoopUntil([&] { return screen->noticeText() == files::noMatchNotice("zeb"); }));
  EXPECT_EQ(screen->model()->filterText(), "zeb");
  EXPECT_TRUE(selected().empty()) << "typed letters are not shortcuts";
  drainLoop();
  screenshot("files_screen_no_match");
  entry.set_text("not");
  ASSERT_TRUE(runLoopUntil([&] { return !screen->noticeText() && screen->list().rows().size() == 1; }));
}

TEST_F(FilesScreenTest, NameSheetRefusesSlashesAndMakesTheFolder) {
  openScreen();
  withKey(GDK_KEY_Control_L, [&] { withKey(GDK_KEY_Shift_L, [&] { key(GDK_KEY_n); }); });
  ui::NameSheet* sheet = nullptr;
  ASSERT_TRUE(runLoopUntil([&] { return (sheet = findWidget<ui::NameSheet>(window)) != nullptr; }));
  ASSERT_TRUE(runLoopUntil([&] { return sheet->field().hasFocus(); }));
  Gtk::Entry* entry = sheet->field().entry();
  int start = 0, end = 0;
  // The selection may come after the focus, so it is waited for. Bounds of 0 and 10 mean the
  // suggested name starts out selected and typing replaces it.
  ASSERT_TRUE(runLoopUntil([&] { return entry->get_selection_bounds(start, end) && end == 10; }));
  EXPECT_EQ(start, 0);
  entry->set_text("a/b");
  key(GDK_KEY_Return);
  ASSERT_TRUE(runLoopUntil([&] { return sheet->error() == std::string(files::kBadName); }));
  drainLoop();
  screenshot("files_name_sheet_refused");
  // The sheet stays open after a refusal and takes a second try. The spaces around the name are
  // dropped: the service ends up with "Reports", and the reloaded list has it chosen.
  entry->set_text("  Reports ");
  key(GDK_KEY_Return);
  ASSERT_TRUE(runLoopUntil([&] { return cloud.files().of(kFilesPhone).contains(path("Reports")); }));
  ASSERT_TRUE(runLoopUntil([&] { return selected() == paths({"Reports"}) && loaded(); }));
}

TEST_F(FilesScreenTest, SidePanelShowsCloseAndCrumbsAndEscapeClearsBeforeClosing) {
  ui::defineFilesPages();
  auto anchor = std::make_unique<Gtk::Box>();
  // The box stays on the page beneath the panel, so it can serve as the starting widget for both
  // openings.
  Gtk::Box* from = anchor.get();
  openPage(std::move(anchor));
  ui::Pages::run(ui::ActionKey::openFiles, {.phoneId = kFilesPhone, .from = from});
  ASSERT_TRUE(runLoopUntil([&] { return (screen = findWidget<ui::FilesScreen>(window)) != nullptr; }));
  ASSERT_TRUE(runLoopUntil([&] { return screen->model() && screen->model()->listing() && screen->compact(); }));
  EXPECT_TRUE(screen->inSidePanel());
  EXPECT_FALSE(screen->filterShown());
  ASSERT_NE(findAccessible(*screen, "Close"), nullptr);
  ASSERT_NE(findAccessible(*screen, "Internal storage"), nullptr);
  EXPECT_EQ(findAccessible(*screen, "Back"), nullptr);
  // The phone's storage opens at the root: open the folder from its row.
  ASSERT_TRUE(runLoopUntil([&] { return screen->list().rowOf("/sdcard/Work") != nullptr && laidOut(); }));
  // clickRow() cannot be used here: it would look for the name inside kFolder, while this row is
  // kFolder itself.
  Gdk::Rectangle box = boxIn(window, *screen->list().rowOf("/sdcard/Work"));
  clickAt(window, box.get_x() + box.get_width() / 3, box.get_y() + box.get_height() / 2);
  test::settle(window);
  key(GDK_KEY_Return);
  ASSERT_TRUE(runLoopUntil([&] { return screen->model()->path() == kFolder && loaded(); }));
  clickRow("notes.txt");
  drainLoop();
  screenshot("files_screen_side_panel_dark");
  ASSERT_NE(findAccessible(*screen, "Rename"), nullptr) << "compact: the actions sit under the list";

  // Taken with the panel open and a file chosen. The first Escape must leave the depth alone and
  // only clear the choice; the second takes one route off.
  const std::size_t depth = navigator.depth();
  key(GDK_KEY_Escape);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(navigator.depth(), depth);
  key(GDK_KEY_Escape);
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == depth - 1; })) << "the second Escape closes the panel";

  ASSERT_TRUE(ui::applyPalette(theme::AppPalette::light()));
  ui::Pages::run(ui::ActionKey::openFiles, {.phoneId = kFilesPhone, .from = from});
  ASSERT_TRUE(runLoopUntil([&] {
    // Looked up anew on each pass: this is another panel with its own screen, and the pointer to
    // the closed one must not be used again.
    screen = findWidget<ui::FilesScreen>(window);
    return screen && screen->model() && screen->model()->listing() && screen->compact() && laidOut();
  }));
  drainLoop();
  screenshot("files_screen_side_panel_light");
  ui::Pages::clear();
}

TEST_F(FilesScreenTest, TransferMetersMoveInPlaceWhileProgressArrives) {
  // Added before the screen opens, so the first listing includes it. 24 << 20 is 25,165,824 bytes,
  // large enough for progress to arrive in several steps.
  cloud.files().addGenerated(kFilesPhone, path("big.bin"), 24u << 20);
  openScreen();
  ui::TransferList& transfers = screen->transfers();
  transfers.setExpanded(true);
  // Stands in for the step that puts the finished file in its place: it accepts whatever path it
  // is given and reports success.
  FilesStore::SaveStep keep = [](std::filesystem::path) -> Task<bool> { co_return true; };
  RunningTask<DownloadOutcome> download(state->files().downloadFromDevice(kFilesPhone, *row("big.bin").entry(), keep));
  // Read without turning the loop first, so starting the task must already have added the row. The
  // handle is kept to watch its progress change.
  const FilesStore::TransferRow running = state->files().transfersFor(kFilesPhone).front();
  ASSERT_TRUE(runLoopUntil([&] { return running->progress > 0 && transfers.rowCount() == 1; }));
  // Both counts are taken once the row stands and progress has begun, so building the first row is
  // not counted. If wakes were 3, at least 5 rebuilds would be needed at the end, while
  // rowBuilds() may rise by exactly one.
  const int builds = transfers.rowBuilds();
  const int wakes = transfers.rebuilds();
  ASSERT_TRUE(runLoopUntil([&] { return download.done(); }, 30s));
  EXPECT_GT(transfers.rebuilds(), wakes + 1) << "progress arrived in several steps";
  EXPECT_EQ(transfers.rowBuilds(), builds + 1) << "rows are made again only when the download ended";
}

}  // namespace
}  // namespace zelvo::test
