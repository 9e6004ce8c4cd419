/*
 * Checks how a widget finds a scope set on one of its ancestors, and which readers hear of a
 * change. Each test builds the same small widget tree, sets a scope on one box and reads it from
 * labels below and beside that box. Counters in the callbacks show who was told. The window is
 * never shown, so only the parent links matter.
 */
#include "ui/screens/device_stage/stage_scopes.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "ui/screens/devices/device_group_scope.h"

namespace zelvo::ui {
namespace {

// A window with a pane (the stage) and, beside it, a phone window's content; a reader in each.
struct Places {
  // inPane sits beside stagePage, so it is under a scope on the pane yet outside one on the page;
  // phoneWindow is the pane's sibling and sees neither.
  Places() {
    root.add(pane);
    root.add(phoneWindow);
    pane.add(stagePage);
    stagePage.add(inStagePage);
    pane.add(inPane);
    phoneWindow.add(inPhoneWindow);
    window.add(root);
  }
  // Members are destroyed in reverse order, so the labels go before the boxes that hold them and
  // the window goes last.
  Gtk::Window window;
  Gtk::Box root, pane, stagePage, phoneWindow;
  Gtk::Label inPane, inStagePage, inPhoneWindow;
};

TEST(StageScopesTest, DeviceStageGivesItsCallbackAndTellsDependantsOnlyOfANewOne) {
  Places p;
  std::vector<std::string> opened;
  DeviceStageScope stage(p.pane, [&opened](const std::string& id) { opened.push_back("first " + id); });
  int paneHeard = 0, outsideHeard = 0;
  auto paneDependency = DeviceStageScope::of(p.inStagePage, [&] { ++paneHeard; });
  auto outsideDependency = DeviceStageScope::of(p.inPhoneWindow, [&] { ++outsideHeard; });

  ASSERT_TRUE(paneDependency->openPhone());
  paneDependency->openPhone()("ph_1");
  EXPECT_FALSE(outsideDependency->openPhone()) << "none outside the pane";
  EXPECT_FALSE(DeviceStageScope::read(p.inPhoneWindow));
  ASSERT_TRUE(DeviceStageScope::read(p.inPane));
  DeviceStageScope::read(p.inPane)("ph_2");
  EXPECT_EQ(opened, (std::vector<std::string>{"first ph_1", "first ph_2"}));

  // The dependency taken before this change must hand out the new callback without being made
  // again.
  stage.setOpenPhone([&opened](const std::string& id) { opened.push_back("second " + id); });
  EXPECT_EQ(paneHeard, 1);
  EXPECT_EQ(outsideHeard, 0);
  paneDependency->openPhone()("ph_3");
  EXPECT_EQ(opened.back(), "second ph_3");
}

TEST(StageScopesTest, PhoneWindowTellsOnlyOfAnotherPhone) {
  Places p;
  int closed = 0;
  PhoneWindowScope scope(p.phoneWindow, "ph_1", [&closed] { ++closed; });
  int heard = 0;
  auto watch = PhoneWindowScope::watch(p.inPhoneWindow, [&] { ++heard; });

  const PhoneWindowScope* found = PhoneWindowScope::of(p.inPhoneWindow);
  ASSERT_EQ(found, &scope);
  EXPECT_EQ(found->phoneId(), "ph_1");
  EXPECT_EQ(PhoneWindowScope::of(p.inPane), nullptr);
  // Called through the scope at the time of use; a copy of the callback would go stale at the next
  // update, even one that tells nobody.
  found->close();
  EXPECT_EQ(closed, 1);

  int closedByNew = 0;
  scope.update("ph_1", [&closedByNew] { ++closedByNew; });
  EXPECT_EQ(heard, 0) << "a new close callback alone tells nobody";
  found->close();
  EXPECT_EQ(closedByNew, 1) << "yet it is the one used";
  scope.update("ph_2", [] {});
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(PhoneWindowScope::of(p.inPhoneWindow)->phoneId(), "ph_2");
}

TEST(StageScopesTest, StagePageIsFoundOnlyBelowIt) {
  Places p;
  StagePageScope scope(p.stagePage);
  EXPECT_TRUE(StagePageScope::present(p.inStagePage));
  EXPECT_EQ(StagePageScope::of(p.inStagePage), &scope);
  EXPECT_FALSE(StagePageScope::present(p.inPane));
  EXPECT_EQ(StagePageScope::of(p.inPhoneWindow), nullptr);
}

TEST(StageScopesTest, ScopesEndWithTheirOwners) {
  Places p;
  auto stage = std::make_unique<DeviceStageScope>(p.pane, [](const std::string&) {});
  auto page = std::make_unique<StagePageScope>(p.stagePage);
  int heard = 0;
  // Outlives the scope it was taken from, so it must then give an empty callback, not the one of
  // the ended scope.
  auto dependency = DeviceStageScope::of(p.inStagePage, [&] { ++heard; });
  stage.reset();
  page.reset();
  EXPECT_FALSE(dependency->openPhone());
  EXPECT_FALSE(DeviceStageScope::read(p.inPane));
  EXPECT_FALSE(StagePageScope::present(p.inStagePage));
}

TEST(StageScopesTest, GroupScopeSharesTheShellsChoice) {
  Places p;
  DeviceGroupChoice choice;
  DeviceGroupScope scope(p.root, choice);
  int listHeard = 0;
  auto list = DeviceGroupScope::maybeOf(p.inPane, [&] { ++listHeard; });
  ASSERT_NE(list.value(), nullptr);
  // Two steps: value() points at what the scope holds, which in turn leads to the shell's own
  // choice object.
  DeviceGroupChoice& held = **list.value();
  EXPECT_EQ(&held, &choice);
  EXPECT_EQ(held.value(), std::nullopt) << "all phones";

  held.set(std::string(kUngroupedGroup));
  EXPECT_EQ(listHeard, 1);
  EXPECT_EQ(DeviceGroupScope::read(p.inPhoneWindow)->value(), std::optional<std::string>("_ungrouped"));
  held.set(std::string(kUngroupedGroup));
  EXPECT_EQ(listHeard, 1) << "the same choice tells nobody";
  // Set on the shell's object this time, not through the scope: the reader hears of it all the
  // same.
  choice.set(std::nullopt);
  EXPECT_EQ(listHeard, 2);

  Gtk::Label alone;
  EXPECT_EQ(DeviceGroupScope::read(alone), nullptr) << "a screen without the shell keeps its own group";
}

}  // namespace
}  // namespace zelvo::ui
