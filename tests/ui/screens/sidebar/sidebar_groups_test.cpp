#include "ui/screens/sidebar/sidebar_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/models/device_words.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/tooltip.h"
#include "ui/screens/sidebar/app_sidebar.h"
#include "ui/screens/sidebar/sidebar_phone_row.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/device_meta.h"

namespace zelvo::test {
namespace {

using models::DeviceGroup;
using ui::AppSidebar;
using ui::SidebarPhoneList;

// The sidebar over the demo account's phones, with two groups of its own.
class SidebarGroupsTest : public AppWindowFixture {
 protected:
  ~SidebarGroupsTest() override {
    devices::groupNaming().set(std::nullopt);
    ui::overrideReducedMotion(std::nullopt);
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
  }

  void withGroups() {
    signInDemo();
    ASSERT_TRUE(runLoopUntil([&] { return state->preferences().preferencesLoaded(); }));
    const auto& phones = state->phones().devices();
    ASSERT_GE(phones.size(), 5u);
    first = phones[0].id;
    runTask(state->groups().saveDeviceGroup({"g-work", "Work", {phones[0].id, phones[1].id}, "teal"}));
    runTask(state->groups().saveDeviceGroup({"g-lab", "Lab", {phones[1].id, phones[2].id}, "pink"}));
  }

  SidebarPhoneList& open() {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto sidebar = std::make_unique<AppSidebar>(AppSidebar::Inputs{
        .onOpenPhone = [this](const models::CloudPhone& phone) { openedPhones.push_back(phone.id); },
        .search = &search,
        .onOpenGroup = [this](const std::string& id) { openedGroups.push_back(id); }});
    sidebar_ = sidebar.get();
    page->pack_start(*Gtk::manage(sidebar.release()), Gtk::PACK_SHRINK);
    openPage(std::move(page));
    test::settle(window);
    drainLoop();
    EXPECT_NE(sidebar_->phoneList(), nullptr);
    return *sidebar_->phoneList();
  }
  void refresh() {
    drainLoop();
    test::settle(window);
  }
  // Unfolds a folded group by its chevron and waits until its rows stand at their whole height.
  void unfold(const std::string& name) {
    row(name).chevron().options().onTap();
    refresh();
    ASSERT_TRUE(runLoopUntil([&] { return !row(name).chevronTurning(); }));
    test::settle(window);
  }
  // The same on the test's frames: the whole unfolding, 120 ms, stepped through.
  void unfoldOn(test::SteppedFrames& frames, const std::string& name) {
    row(name).chevron().options().onTap();
    sidebar_->phoneList()->rebuildNow();
    frames.step(std::chrono::milliseconds(0));
    frames.step(std::chrono::milliseconds(120));
    refresh();
  }
  std::vector<std::string> groupNames() {
    std::vector<std::string> names;
    for (auto* row : sidebar_->phoneList()->groupRows()) names.push_back(row->look().name);
    return names;
  }
  ui::SidebarGroupRow& row(const std::string& name) {
    for (auto* row : sidebar_->phoneList()->groupRows()) {
      if (row->look().name == name) return *row;
    }
    throw std::runtime_error("no group row " + name);
  }
  std::pair<int, int> inWindow(Gtk::Widget& widget, int x, int y) {
    int wx = 0, wy = 0;
    widget.translate_coordinates(window, x, y, wx, wy);
    return {wx, wy};
  }

  TextController search;
  AppSidebar* sidebar_ = nullptr;
  std::string first;
  std::vector<std::string> openedPhones;
  std::vector<std::string> openedGroups;
};

TEST_F(SidebarGroupsTest, GroupsFoldOpenAndCount) {
  withGroups();
  auto& list = open();
  EXPECT_EQ(groupNames(), (std::vector<std::string>{"Work", "Lab", "Not in a group"}));
  EXPECT_EQ(row("Work").look().count, 2u);
  EXPECT_EQ(row("Work").look().color, 0xFF12A594u);
  EXPECT_TRUE(list.phoneRows().empty()) << "real groups start folded";

  // A tap opens the group in the phone list and unfolds it; the chevron folds it again.
  auto [x, y] = inWindow(row("Work"), 120, 18);
  clickAt(window, x, y);
  runLoopUntil([&] { return !openedGroups.empty(); });
  refresh();
  EXPECT_EQ(openedGroups, std::vector<std::string>{"g-work"});
  ASSERT_EQ(list.phoneRows().size(), 2u);
  EXPECT_EQ(list.phoneRows()[0]->phone().id, first);
  ASSERT_TRUE(runLoopUntil([&] { return !row("Work").chevronTurning(); }));
  test::settle(window);
  EXPECT_EQ(list.foldOf("g-work")->get_allocated_height(), list.foldOf("g-work")->fullHeight()) << "unfolded";
  screenshot("sidebar_groups_open");

  auto [cx, cy] = inWindow(row("Work").chevron(), 14, 18);
  clickAt(window, cx, cy);
  runLoopUntil([&] { return list.phoneRows().empty(); });
  EXPECT_EQ(openedGroups.size(), 1u) << "the chevron only folds";

}

TEST_F(SidebarGroupsTest, TheChevronTurnsOverFromWhereItWas) {
  withGroups();
  open();
  EXPECT_EQ(row("Work").chevronTurn(), 0.0);
  EXPECT_FALSE(row("Work").chevronTurning()) << "a first showing does not turn";
  EXPECT_EQ(row("Not in a group").chevronTurn(), 0.0);

  row("Work").chevron().options().onTap();
  sidebar_->phoneList()->rebuildNow();  // before any frame of the new row
  EXPECT_TRUE(row("Work").chevronTurning());
  EXPECT_LT(row("Work").chevronTurn(), 1.0);
  ASSERT_TRUE(runLoopUntil([&] { return !row("Work").chevronTurning(); }));
  EXPECT_EQ(row("Work").chevronTurn(), 1.0);
  EXPECT_FALSE(row("Lab").chevronTurning()) << "only the folded or unfolded group turns";

  row("Work").chevron().options().onTap();
  sidebar_->phoneList()->rebuildNow();  // before any frame of the new row
  EXPECT_TRUE(row("Work").chevronTurning());
  ASSERT_TRUE(runLoopUntil([&] { return !row("Work").chevronTurning(); }));
  EXPECT_EQ(row("Work").chevronTurn(), 0.0);
}

// The rows under a group grow and shrink with the chevron's turn, frame by frame on the test's frames; a rebuild
// of the list in between carries the rows on from where they were, and a fold turned back midway returns from there.
TEST_F(SidebarGroupsTest, TheRowsUnderAGroupFoldAndUnfoldOverTheChevronsTurn) {
  using std::chrono::milliseconds;
  ui::overrideReducedMotion(false);
  withGroups();
  test::SteppedFrames frames;
  auto& list = open();
  const auto height = [&] {
    test::settle(window);
    ui::GroupFold* fold = list.foldOf("g-work");
    if (!fold) return -1;
    return fold->get_visible() ? fold->get_allocated_height() : 0;
  };
  const auto toggle = [&] {
    row("Work").chevron().options().onTap();
    list.rebuildNow();
  };

  toggle();
  ASSERT_NE(list.foldOf("g-work"), nullptr);
  ASSERT_EQ(list.phoneRows().size(), 2u) << "the rows are there from the start of the unfolding";
  EXPECT_EQ(height(), 0);
  frames.step(milliseconds(0));  // the run's first frame
  const int full = list.foldOf("g-work")->fullHeight();
  ASSERT_GT(full, 60);
  // 120 ms on the chevron's ease-in-out curve, the turn and the height in step.
  const struct {
    int at;
    double shown;
  } unfolding[] = {{30, 0.1291}, {60, 0.5}};
  int elapsed = 0;
  for (const auto& frame : unfolding) {
    SCOPED_TRACE(frame.at);
    frames.step(milliseconds(frame.at - elapsed));
    elapsed = frame.at;
    EXPECT_NEAR(row("Work").chevronTurn(), frame.shown, 0.002);
    EXPECT_NEAR(height(), full * frame.shown, 1.0);
    EXPECT_TRUE(row("Work").chevronTurning());
    screenshot("sidebar_group_unfolding_" + std::to_string(frame.at) + "ms");
  }

  // The phone list changes midway: new rows, the same height, and the run goes on to its end.
  ui::GroupFold* before = list.foldOf("g-work");
  const std::string renamed = "Renamed midway";
  (*cloud.phones().find(fakecloud::kDemoAccountId, first))["name"] = renamed;
  runTask(state->phones().refreshDevices());
  ASSERT_TRUE(runLoopUntil([&] {
    const auto& rows = list.phoneRows();
    return rows.size() == 2 && std::any_of(rows.begin(), rows.end(), [&](auto* row) {
      return row->phone().name == renamed;
    });
  }));
  EXPECT_EQ(list.foldOf("g-work"), before) << "the same rows, their content updated in place";
  EXPECT_NEAR(height(), full * 0.5, 1.0) << "no jump";
  EXPECT_NEAR(row("Work").chevronTurn(), 0.5, 0.002);
  frames.step(milliseconds(60));
  EXPECT_EQ(height(), full);
  EXPECT_FALSE(row("Work").chevronTurning());

  // Folding, turned back midway: it comes back from there over the distance left.
  toggle();
  frames.step(milliseconds(0));
  frames.step(milliseconds(60));
  EXPECT_NEAR(height(), full * 0.5, 1.0);
  toggle();
  EXPECT_NEAR(row("Work").chevronTurn(), 0.5, 0.002) << "turned back where it was";
  frames.step(milliseconds(0));
  frames.step(milliseconds(30));  // half of the 60 ms left
  EXPECT_NEAR(row("Work").chevronTurn(), 0.75, 0.002);
  frames.step(milliseconds(30));
  EXPECT_EQ(height(), full);

  // Folded to the end: the rows go.
  toggle();
  frames.step(milliseconds(0));
  frames.step(milliseconds(90));
  EXPECT_GT(height(), 0);
  EXPECT_EQ(list.phoneRows().size(), 2u) << "still folding";
  frames.step(milliseconds(30));
  ASSERT_TRUE(runLoopUntil([&] { return list.phoneRows().empty(); }));
  EXPECT_EQ(list.foldOf("g-work"), nullptr);
  EXPECT_EQ(row("Work").chevronTurn(), 0.0);
}

// With reduced motion the rows stand at their whole height or go at once, and nothing waits for a frame.
TEST_F(SidebarGroupsTest, ReducedMotionFoldsAtOnce) {
  ui::overrideReducedMotion(true);
  withGroups();
  test::SteppedFrames frames;
  auto& list = open();
  row("Lab").chevron().options().onTap();
  list.rebuildNow();
  ASSERT_NE(list.foldOf("g-lab"), nullptr);
  test::settle(window);
  EXPECT_EQ(list.foldOf("g-lab")->get_allocated_height(), list.foldOf("g-lab")->fullHeight());
  EXPECT_EQ(row("Lab").chevronTurn(), 1.0);
  EXPECT_FALSE(row("Lab").chevronTurning());

  row("Lab").chevron().options().onTap();
  list.rebuildNow();
  EXPECT_EQ(list.foldOf("g-lab"), nullptr);
  EXPECT_TRUE(list.phoneRows().empty());
  EXPECT_EQ(row("Lab").chevronTurn(), 0.0);
}

TEST_F(SidebarGroupsTest, SearchListsMatchesFlat) {
  withGroups();
  auto& list = open();
  search.setText("   ");
  refresh();
  EXPECT_TRUE(list.groupRows().empty());
  EXPECT_EQ(list.phoneRows().size(), state->phones().devices().size()) << "blanks list every phone";

  const std::string name = state->phones().devices()[3].name;
  search.setText(name);
  refresh();
  ASSERT_GE(list.phoneRows().size(), 1u);
  EXPECT_EQ(list.phoneRows()[0]->phone().name, name);
  screenshot("sidebar_search_results");

  search.setText("no phone is called this");
  refresh();
  ASSERT_NE(list.noMatches(), nullptr);
  EXPECT_EQ(list.noMatches()->get_text(), "No phones match");

  search.clear();
  refresh();
  EXPECT_EQ(groupNames(), (std::vector<std::string>{"Work", "Lab", "Not in a group"}));
}

TEST_F(SidebarGroupsTest, ARowRenamesInPlace) {
  withGroups();
  open();
  search.setText("Pixel");
  refresh();
  devices::groupNaming().set("g-lab");
  drainLoop();
  EXPECT_EQ(search.text(), "") << "renaming clears the search";
  ASSERT_NE(row("Lab").nameField(), nullptr);
  // The field asks for the focus once the frame that first drew it is painted (on a busy machine that frame may
  // already have come).
  EXPECT_TRUE(!row("Lab").nameField()->has_focus() || row("Lab").nameField()->focusAsked());
  ASSERT_TRUE(runLoopUntil([&] { return row("Lab").nameField()->focusAsked(); }));
  EXPECT_TRUE(row("Lab").nameField()->has_focus());
  int start = 0, end = 0;
  EXPECT_TRUE(row("Lab").nameField()->get_selection_bounds(start, end));
  EXPECT_EQ(end - start, 3) << "the whole name selected";
  refresh();
  row("Lab").nameField()->set_text("Lab bench two");
  test::settle(window);
  screenshot("sidebar_group_renaming");

  row("Lab").nameField()->activate();
  runLoopUntil([&] { return state->groups().deviceGroup("g-lab")->name == "Lab bench two"; });
  refresh();
  EXPECT_EQ(devices::groupNaming().value(), std::nullopt);
  EXPECT_EQ(row("Lab bench two").nameField(), nullptr);

  // Escape drops the edit; an empty name is not saved.
  devices::groupNaming().set("g-work");
  refresh();
  row("Work").nameField()->set_text("Elsewhere");
  pressKey(window, GDK_KEY_Escape);
  refresh();
  EXPECT_EQ(state->groups().deviceGroup("g-work")->name, "Work");
  devices::groupNaming().set("g-work");
  refresh();
  row("Work").nameField()->set_text("   ");
  row("Work").nameField()->activate();
  refresh();
  EXPECT_EQ(state->groups().deviceGroup("g-work")->name, "Work");
}

// The list changes every few seconds while phones start: a row held down through a change keeps its click.
TEST_F(SidebarGroupsTest, ARowHeldDownThroughAListChangeStillOpensItsPhone) {
  std::vector<std::string> tapped;
  ui::Pages::define(ui::ActionKey::deviceTap, [&](const ui::PageArgs& args) { tapped.push_back(args.phoneId); });
  struct Restore {
    ~Restore() { ui::Pages::clear(); }
  } restore;
  withGroups();
  auto& list = open();
  unfold("Work");
  ASSERT_FALSE(list.phoneRows().empty());
  ui::SidebarDevice& held = *list.phoneRows()[0];
  const std::string id = held.phone().id;
  auto [x, y] = inWindow(held, 60, 18);
  movePointerTo(window, x, y);
  buttonDownAt(window, x, y, 1);
  ASSERT_TRUE(runLoopUntil([&] { return held.pressed(); }));

  (*cloud.phones().find(fakecloud::kDemoAccountId, id))["state"] = "offline";
  runTask(state->phones().refreshDevices());
  runLoopFor(std::chrono::milliseconds(300));
  ASSERT_EQ(state->phones().deviceOrNull(id)->status, models::DeviceStatus::offline);
  ASSERT_FALSE(list.phoneRows().empty());
  EXPECT_EQ(list.phoneRows()[0], &held) << "the held row waits for its release";

  buttonUpAt(window, x, y, 1);
  ASSERT_TRUE(runLoopUntil([&] { return !tapped.empty(); }));
  EXPECT_EQ(tapped, std::vector<std::string>{id});
  // Then the list catches up.
  ASSERT_TRUE(runLoopUntil([&] {
    return !list.phoneRows().empty() && list.phoneRows()[0]->phone().status == models::DeviceStatus::offline;
  }));
}

// A fold asked for while a phone row is held down waits with the rebuild: the chevron and the rows stay as they
// were until the release, then fold together from there.
TEST_F(SidebarGroupsTest, AFoldWaitsWithTheRebuildWhileARowIsHeld) {
  using std::chrono::milliseconds;
  std::vector<std::string> tapped;
  ui::Pages::define(ui::ActionKey::deviceTap, [&](const ui::PageArgs& args) { tapped.push_back(args.phoneId); });
  struct Restore {
    ~Restore() { ui::Pages::clear(); }
  } restore;
  ui::overrideReducedMotion(false);
  withGroups();
  test::SteppedFrames frames;
  auto& list = open();
  unfoldOn(frames, "Work");
  ASSERT_EQ(list.phoneRows().size(), 2u);
  const int full = list.foldOf("g-work")->fullHeight();
  ui::SidebarDevice& held = *list.phoneRows()[0];
  auto [x, y] = inWindow(held, 60, 18);
  movePointerTo(window, x, y);
  buttonDownAt(window, x, y, 1);
  ASSERT_TRUE(runLoopUntil([&] { return held.pressed(); }));

  row("Work").chevron().options().onTap();
  drainLoop();  // the rebuild comes and puts itself off
  frames.step(milliseconds(60));
  refresh();
  EXPECT_EQ(list.phoneRows()[0], &held) << "the held row waits for its release";
  EXPECT_FALSE(row("Work").chevronTurning());
  EXPECT_EQ(row("Work").chevronTurn(), 1.0);
  EXPECT_EQ(list.foldOf("g-work")->get_allocated_height(), full);

  buttonUpAt(window, x, y, 1);
  ASSERT_TRUE(runLoopUntil([&] { return !tapped.empty(); }));
  ASSERT_TRUE(runLoopUntil([&] { return row("Work").chevronTurning(); }));
  EXPECT_EQ(row("Work").chevronTurn(), 1.0) << "from where it was";
  frames.step(milliseconds(0));
  frames.step(milliseconds(60));
  EXPECT_NEAR(row("Work").chevronTurn(), 0.5, 0.002);
  test::settle(window);
  EXPECT_NEAR(list.foldOf("g-work")->get_allocated_height(), full * 0.5, 1.0);
  frames.step(milliseconds(60));
  ASSERT_TRUE(runLoopUntil([&] { return list.phoneRows().empty(); }));
}

// The rows stay through changes of the phone list (live figures every few seconds, another phone's name or
// state): the same widgets show the new content, so a hover and the time-left tooltip on its way go on.
TEST_F(SidebarGroupsTest, RowsAreKeptAndUpdatedInPlace) {
  withGroups();
  auto& list = open();
  unfold("Work");
  ASSERT_EQ(list.phoneRows().size(), 2u);
  ui::SidebarDevice* kept = list.phoneRows()[0];
  ui::SidebarDevice* other = list.phoneRows()[1];
  ui::SidebarGroupRow* work = &row("Work");
  const std::string otherId = other->phone().id;

  // Live figures of another phone wake nothing.
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = otherId, .cpu = 0.5, .memGb = 2, .netMbps = 4});
  ASSERT_EQ(state->phones().device(otherId).cpuPercent, 50);
  refresh();
  EXPECT_EQ(list.phoneRows()[0], kept);
  EXPECT_EQ(list.phoneRows()[1], other);
  EXPECT_EQ(&row("Work"), work);

  // The pointer rests on the kept row's time left; halfway through the tooltip's 500 ms another phone is renamed.
  ui::Tooltip* tip = &kept->statusTooltip();
  ASSERT_FALSE(kept->timeSentence().empty()) << "the demo phone has a time sentence";
  auto [x, y] = inWindow(kept->statusArea(), 4, kept->statusArea().get_allocated_height() / 2);
  movePointerTo(window, x, y);
  ASSERT_TRUE(runLoopUntil([&] { return kept->hovered() && tip->area().has_value(); }));
  time.clock.advance(std::chrono::milliseconds(250));
  (*cloud.phones().find(fakecloud::kDemoAccountId, otherId))["name"] = "Renamed beside it";
  runTask(state->phones().refreshDevices());
  refresh();
  ASSERT_EQ(list.phoneRows().size(), 2u);
  EXPECT_EQ(list.phoneRows()[0], kept) << "the same widget";
  EXPECT_EQ(list.phoneRows()[1], other);
  EXPECT_EQ(other->nameLabel().get_text(), "Renamed beside it") << "updated in place";
  EXPECT_EQ(&row("Work"), work);
  EXPECT_EQ(&kept->statusTooltip(), tip);
  EXPECT_TRUE(kept->hovered());
  time.clock.advance(std::chrono::milliseconds(249));
  EXPECT_FALSE(tip->isShowing());
  time.clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(tip->isShowing());
  EXPECT_EQ(tip->text(), *models::deviceTimeSentence(kept->phone(), time.clock.now()));
  ASSERT_TRUE(runLoopUntil([&] { return tip->popup() && tip->popup()->get_mapped(); }));
  test::settle(*tip->popup());
  test::saveScreenshot(*tip->popup(), "sidebar_time_left_tooltip");
  tip->hide();

  // Another set of rows is built anew.
  const std::string third = state->phones().devices()[2].id;
  runTask(state->groups().saveDeviceGroup({"g-work", "Work", {first, otherId, third}, "teal"}));
  refresh();
  ASSERT_EQ(list.phoneRows().size(), 3u);
  EXPECT_TRUE(std::any_of(list.phoneRows().begin(), list.phoneRows().end(),
                          [&](ui::SidebarDevice* row) { return row->phone().id == third; }));
}

// A phone that is starting turns its ring many times a second; in a list that is otherwise still, the turns go
// straight to the window rather than through a repaint of it.
TEST_F(SidebarGroupsTest, AStartingPhonesRingTurnsWithoutARepaintOfTheWindow) {
  signInDemo();
  auto& list = open();
  const auto rows = list.phoneRows();
  const auto booting = std::find_if(rows.begin(), rows.end(), [](ui::SidebarDevice* row) {
    return row->phone().status == models::DeviceStatus::starting;
  });
  ASSERT_NE(booting, rows.end()) << "the demo account has a phone that never finishes starting";
  const ui::PhoneConditionIndicator& ring = (*booting)->statusDot().indicator();
  ASSERT_TRUE(ring.get_is_drawable()) << "the list shows its rows";
  EXPECT_TRUE(runLoopUntil([&] { return ring.turnsPaintedInPlace() >= 5; }));
}

// Background colours change over 120 ms on the test's frames: a phone row selected, a group row selected, hovered
// and left.
TEST_F(SidebarGroupsTest, RowColoursChangeOver120ms) {
  using std::chrono::milliseconds;
  ui::overrideReducedMotion(false);
  withGroups();
  test::SteppedFrames frames;
  auto& list = open();
  unfoldOn(frames, "Work");
  ASSERT_EQ(list.phoneRows().size(), 2u);
  ui::SidebarDevice* phone = list.phoneRows()[0];
  ui::SidebarGroupRow* lab = &row("Lab");
  EXPECT_EQ(phone->selectedShade(), 0.0);

  AppSidebar::Inputs inputs = sidebar_->inputs();
  inputs.selectedPhoneId = first;
  inputs.activeGroupId = "g-lab";
  sidebar_->setInputs(inputs);
  refresh();
  ASSERT_EQ(list.phoneRows()[0], phone) << "selected in place";
  ASSERT_EQ(&row("Lab"), lab);
  EXPECT_TRUE(phone->look().selected);
  frames.step(milliseconds(0));
  const struct {
    int at;
    double shade;
  } steps[] = {{30, 0.25}, {60, 0.5}, {90, 0.75}, {120, 1.0}};
  int elapsed = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at);
    frames.step(milliseconds(step.at - elapsed));
    elapsed = step.at;
    EXPECT_NEAR(phone->selectedShade(), step.shade, 0.01);
    EXPECT_NEAR(lab->accentShade(), step.shade, 0.01);
    if (step.at == 60) {
      test::settle(window);
      screenshot("sidebar_rows_selecting_60ms");
    }
  }

  // Hover on a group row that is not selected: in over 120 ms, and out again.
  ui::SidebarGroupRow* work = &row("Work");
  auto [x, y] = inWindow(*work, 120, 18);
  movePointerTo(window, x, y);
  ASSERT_TRUE(runLoopUntil([&] { return work->hovered(); }));
  frames.step(milliseconds(0));
  frames.step(milliseconds(60));
  EXPECT_NEAR(work->hoverShade(), 0.5, 0.01);
  frames.step(milliseconds(60));
  EXPECT_EQ(work->hoverShade(), 1.0);
  EXPECT_EQ(work->borderShade(), 0.0);
  movePointerTo(window, 2, 2);
  ASSERT_TRUE(runLoopUntil([&] { return !work->hovered(); }));
  frames.step(milliseconds(0));
  frames.step(milliseconds(90));
  EXPECT_NEAR(work->hoverShade(), 0.25, 0.01);
  frames.step(milliseconds(30));
  EXPECT_EQ(work->hoverShade(), 0.0);
}

// Of the width left between the state dot and the time left, the name takes at most three parts and its signs one.
TEST_F(SidebarGroupsTest, TheNameAndItsSignsShareTheWidthThreeToOne) {
  withGroups();
  auto& list = open();
  search.setText(" ");
  refresh();
  ui::SidebarDevice* signed_ = nullptr;
  for (ui::SidebarDevice* row : list.phoneRows()) {
    if (row->nameAndSigns().signsWidth() > 0) signed_ = row;
  }
  ASSERT_NE(signed_, nullptr) << "a demo phone with a sign";
  const std::string id = signed_->phone().id;
  (*cloud.phones().find(fakecloud::kDemoAccountId, id))["name"] = "A phone with a name far too long for the sidebar";
  runTask(state->phones().refreshDevices());
  refresh();
  ASSERT_EQ(signed_->nameLabel().get_text(), "A phone with a name far too long for the sidebar");
  const int shared = signed_->nameAndSigns().get_allocated_width();
  ASSERT_GT(shared, 80);
  const Gtk::Allocation name = signed_->nameLabel().get_allocation();
  const Gtk::Allocation signs = signed_->signs().get_allocation();
  EXPECT_EQ(name.get_width(), shared * 3 / 4) << "the name is cut at its three parts";
  EXPECT_EQ(signs.get_x(), name.get_x() + name.get_width()) << "the signs follow the name";
  EXPECT_EQ(signs.get_width(), std::min(signed_->nameAndSigns().signsWidth(), shared - shared * 3 / 4));
  EXPECT_TRUE(signed_->nameLabel().get_layout()->is_ellipsized());

  // A short name takes only its own width, and the signs stand right after it.
  (*cloud.phones().find(fakecloud::kDemoAccountId, id))["name"] = "Pi";
  runTask(state->phones().refreshDevices());
  refresh();
  const Gtk::Allocation shortName = signed_->nameLabel().get_allocation();
  EXPECT_LT(shortName.get_width(), shared / 4);
  EXPECT_EQ(signed_->signs().get_allocation().get_x(), shortName.get_x() + shortName.get_width());

  // Both palettes, looked at.
  search.clear();
  refresh();
  AppSidebar::Inputs inputs = sidebar_->inputs();
  inputs.selectedPhoneId = first;
  sidebar_->setInputs(inputs);
  for (const auto& [palette, tag] :
       {std::pair{theme::AppPalette::dark(), "dark"}, std::pair{theme::AppPalette::light(), "light"}}) {
    ui::applyPalette(palette);
    refresh();
    if (!sidebar_->phoneList()->openGroups().count("g-work")) unfold("Work");
    runLoopFor(std::chrono::milliseconds(200));
    test::settle(window);
    screenshot(std::string("sidebar_phone_rows_") + tag);
  }
  ui::applyPalette(theme::AppPalette::dark());
}

TEST_F(SidebarGroupsTest, APhoneDraggedOntoAGroupIsSaved) {
  withGroups();
  auto& list = open();
  unfold("Work");
  ASSERT_FALSE(list.phoneRows().empty());
  ui::SidebarDevice& dragged = *list.phoneRows()[0];
  const std::string id = dragged.phone().id;
  const std::vector<std::string> lab = state->groups().deviceGroup("g-lab")->devices;
  ASSERT_EQ(std::find(lab.begin(), lab.end(), id), lab.end());

  auto [sx, sy] = inWindow(dragged, 60, 18);
  auto [tx, ty] = inWindow(row("Lab"), 120, 18);
  movePointerTo(window, sx, sy);
  buttonDownAt(window, sx, sy, 1);
  for (int step = 1; step <= 12; ++step) {
    movePointerTo(window, sx + (tx - sx) * step / 12, sy + (ty - sy) * step / 12);
    runLoopFor(std::chrono::milliseconds(30));
  }
  runLoopUntil([&] { return row("Lab").dropHovered(); });
  screenshot("sidebar_group_drop");
  buttonUpAt(window, tx, ty, 1);
  const auto saved = [&] {
    auto lab = state->groups().deviceGroup("g-lab");
    return lab && std::find(lab->devices.begin(), lab->devices.end(), id) != lab->devices.end();
  };
  ASSERT_TRUE(runLoopUntil(saved));
  auto work = state->groups().deviceGroup("g-work");
  EXPECT_EQ(std::find(work->devices.begin(), work->devices.end(), id), work->devices.end())
      << "moved out of the group it was dragged from";
}

}  // namespace
}  // namespace zelvo::test
