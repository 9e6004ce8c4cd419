/*
 * Checks how key bindings from several owners are merged, replaced and dispatched, and how
 * stepping moves between tabs. Each owner publishes one map under its own address, and the bus
 * lists the maps in the order their owners first came. A press runs one action at most, and a
 * change of the maps raises the revision. The shell's own key map is published the same way and
 * then pressed key by key.
 */
#include "core/shell/shortcut_bus.h"

#include <gtest/gtest.h>

#include "core/shell/shell_keys.h"
#include "core/shell/shell_tab.h"

namespace zelvo::shell {
namespace {

// Each action appends its name to ran, which it holds by reference, so ran must still exist when a
// press is dispatched.
BindingMap busMapOf(std::vector<std::pair<ActivatorRef, std::string>> keys, std::vector<std::string>& ran) {
  BindingMap map;
  for (auto& [activator, name] : keys) map.emplace_back(activator, [&ran, name] { ran.push_back(name); });
  return map;
}

TEST(ShortcutBusTest, PublishWithdrawAndTheRevision) {
  ShortcutBus bus;
  std::vector<std::string> ran;
  // Their addresses serve as the owners' identities; the values are never read.
  int a = 0, b = 0;
  EXPECT_EQ(bus.revision().value(), 0);
  bus.publish(&a, busMapOf({{control(keys::digit(1)), "a1"}}, ran));
  bus.publish(&b, busMapOf({{control(keys::digit(2)), "b2"}}, ran));
  EXPECT_EQ(bus.revision().value(), 2);
  // A new map of the same owner keeps the owner's place.
  bus.publish(&a, busMapOf({{control(keys::digit(3)), "a3"}}, ran));
  ASSERT_EQ(bus.bindings().size(), 2u);
  EXPECT_EQ(bus.bindings()[0].first->key, keys::digit(3));
  EXPECT_EQ(bus.revision().value(), 3);
  bus.withdraw(&a);
  EXPECT_EQ(bus.revision().value(), 4);
  bus.withdraw(&a);
  EXPECT_EQ(bus.revision().value(), 4) << "withdrawing an owner with no map changes nothing";

  {
    GlobalShortcuts published(bus, busMapOf({{control(keys::digit(4)), "g4"}}, ran));
    EXPECT_TRUE(bus.publishes(&published));
    published.setMap({});
    EXPECT_FALSE(bus.publishes(&published)) << "an empty map withdraws";
    // Published again so that the end of the scope has a map to withdraw.
    published.setMap(busMapOf({{control(keys::digit(4)), "g4"}}, ran));
  }
  EXPECT_EQ(bus.bindings().size(), 1u) << "gone with its publisher";
}

TEST(ShortcutBusTest, OneSharedActivatorIsOneBindingWithTheLaterAction) {
  ShortcutBus bus;
  std::vector<std::string> ran;
  // One ref used by both owners, whereas control(keys::letter('j')) below is made anew for each.
  // Sharing goes by the ref, not by equal keys, so the list holds shared, first j and second j.
  const auto shared = control(keys::letter('k'));
  int first = 0, second = 0;
  bus.publish(&first, busMapOf({{shared, "first"}, {control(keys::letter('j')), "first j"}}, ran));
  bus.publish(&second, busMapOf({{control(keys::letter('j')), "second j"}, {shared, "second"}}, ran));
  const auto all = bus.bindings();
  ASSERT_EQ(all.size(), 3u) << "alike activators stay separate";
  EXPECT_EQ(all[0].first, shared) << "at the first owner's place";
  EXPECT_TRUE(bus.dispatch({.key = keys::letter('k'), .control = true}));
  EXPECT_TRUE(bus.dispatch({.key = keys::letter('j'), .control = true}));
  // The shared binding runs the later owner's action, but of two separate bindings for Ctrl+J the
  // earlier one wins and the other stays silent.
  EXPECT_EQ(ran, (std::vector<std::string>{"second", "first j"}));
  EXPECT_FALSE(bus.dispatch({.key = keys::letter('k')})) << "Ctrl is required";
  EXPECT_FALSE(bus.dispatch({.key = keys::letter('k'), .control = true, .shift = true})) << "and Shift must be off";
}

TEST(ShortcutBusTest, ABumpDuringAFrameWaitsForItsEnd) {
  ShortcutBus bus;
  std::vector<std::function<void()>> afterFrame;
  bool building = true;
  // Returning true means the callback was taken and will run later; false leaves the bus to raise
  // the revision at once.
  bus.setFrameDeferral([&](std::function<void()> callback) {
    if (!building) return false;
    afterFrame.push_back(std::move(callback));
    return true;
  });
  int owner = 0;
  bus.publish(&owner, {{control(keys::digit(1)), [] {}}});
  EXPECT_EQ(bus.revision().value(), 0);
  EXPECT_EQ(bus.bindings().size(), 1u) << "the bindings change at once";
  building = false;
  for (auto& callback : afterFrame) callback();
  EXPECT_EQ(bus.revision().value(), 1);
  bus.withdraw(&owner);
  EXPECT_EQ(bus.revision().value(), 2);
}

TEST(ShortcutBusTest, ShellKeyMap) {
  std::vector<std::pair<ShellCommand, int>> ran;
  ShortcutBus bus;
  int shell = 0;
  bus.publish(&shell, bindShellKeys(shellKeyMap(kSidebarOrder), [&](ShellCommand command, int tab) {
                ran.emplace_back(command, tab);
              }));
  struct Case {
    KeyPress press;
    std::optional<std::pair<ShellCommand, int>> expected;
  };
  // Digits go by place in the sidebar, not by tab number: Ctrl+3 gives tab 4, the third entry, and
  // Ctrl+7, past the six tabs, opens notifications. Commands without a tab carry -1. An extra
  // modifier spoils the match, so Alt+Left goes back while Ctrl+Alt+Left does nothing. Stepping
  // backwards has a key of its own, leftTab, which is matched with Shift set.
  const std::vector<Case> cases{
      {{.key = keys::digit(1), .control = true}, std::pair{ShellCommand::selectTab, 0}},
      {{.key = keys::digit(2), .control = true}, std::pair{ShellCommand::selectTab, 1}},
      {{.key = keys::digit(3), .control = true}, std::pair{ShellCommand::selectTab, 4}},
      {{.key = keys::digit(4), .control = true}, std::pair{ShellCommand::selectTab, 6}},
      {{.key = keys::digit(5), .control = true}, std::pair{ShellCommand::selectTab, 5}},
      {{.key = keys::digit(6), .control = true}, std::pair{ShellCommand::selectTab, 2}},
      {{.key = keys::digit(7), .control = true}, std::pair{ShellCommand::notifications, -1}},
      {{.key = keys::digit(8), .control = true}, std::nullopt},
      {{.key = keys::digit(9), .control = true}, std::nullopt},
      {{.key = keys::digit(1)}, std::nullopt},
      {{.key = keys::tab, .control = true}, std::pair{ShellCommand::nextTab, -1}},
      {{.key = keys::leftTab, .control = true, .shift = true}, std::pair{ShellCommand::previousTab, -1}},
      {{.key = keys::left, .alt = true}, std::pair{ShellCommand::back, -1}},
      {{.key = keys::right, .alt = true}, std::pair{ShellCommand::forward, -1}},
      {{.key = keys::left, .control = true, .alt = true}, std::nullopt},
      {{.key = keys::left}, std::nullopt},
      {{.key = 'W', .control = true}, std::pair{ShellCommand::closePage, -1}},
      {{.key = 'w', .control = true, .shift = true}, std::nullopt},
      {{.key = keys::comma, .control = true}, std::pair{ShellCommand::settings, -1}},
      {{.key = keys::slash, .control = true}, std::pair{ShellCommand::shortcuts, -1}},
      {{.key = keys::f1}, std::pair{ShellCommand::shortcuts, -1}},
      {{.key = keys::f1, .meta = true}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.press.key << " ctrl " << c.press.control << " shift "
                                    << c.press.shift << " alt " << c.press.alt);
    // Emptied first so that the size check below counts this press alone.
    ran.clear();
    EXPECT_EQ(bus.dispatch(c.press), c.expected.has_value());
    if (c.expected) {
      ASSERT_EQ(ran.size(), 1u);
      EXPECT_EQ(ran[0], *c.expected);
    }
  }
}

TEST(ShortcutBusTest, SteppingGoesThroughTheSidebarOrderWithoutSupport) {
  // The round is 0, 1, 4, 6, 5 and wraps at both ends. A tab outside it counts as place -1: one
  // forward is place 0, Phones; one back is -2, which wraps over five places to 3, tab 6.
  const std::vector<std::tuple<int, int, int>> cases{
      {0, 1, 1}, {1, 1, 4}, {4, 1, 6}, {6, 1, 5}, {5, 1, 0},  // from Learn, next is Phones
      {0, -1, 5},                                             // from Phones, previous is Learn
      {4, -1, 1}, {2, 1, 0}, {3, -1, 6}, {2, -1, 6},           // tabs not in the list step from before the first
  };
  for (auto [from, delta, to] : cases) {
    SCOPED_TRACE(testing::Message() << from << " by " << delta);
    EXPECT_EQ(steppedTab(from, delta), to);
  }
}

}  // namespace
}  // namespace zelvo::shell
