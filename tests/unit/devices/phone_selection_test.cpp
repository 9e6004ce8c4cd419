/*
 * Drives the phone selection and the marquee through scripted input and checks the order of the
 * chosen phones, the anchor, the mode and the notices that come out. The click test is a table in
 * which each case starts from a new selection and plays its steps in order. The mode test instead
 * carries one selection from start to end, so its later expectations rest on the earlier steps.
 * The marquee tests share a fixture whose callbacks read their tiles and base selection from it
 * and record what is reported back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/devices/marquee_selection.h"
#include "core/devices/phone_selection.h"

namespace zelvo::test {
namespace {

using devices::ClickKeys;
using devices::ClickOutcome;
using devices::MarqueeRect;
using devices::PhoneSelection;
using SelIds = std::vector<std::string>;

// One step of a selection script: a click with keys, or a mode change.
struct SelStep {
  // The kind decides which fields count: start and stop read no other field, toggle reads only the
  // id, and click reads all of them.
  enum Kind { click, start, stop, toggle } kind = click;
  std::string id;
  ClickKeys keys;
  ClickOutcome outcome = ClickOutcome::toggled;
};

// `visible` is handed to each click of the script, while `chosen`, `anchor` and `choosing`
// describe the state after the last step. `chosen` is compared in order, so a case also fixes how
// the ids are sorted.
struct SelCase {
  const char* name;
  SelIds visible;
  std::vector<SelStep> steps;
  SelIds chosen;
  std::optional<std::string> anchor;
  bool choosing = false;
};

constexpr ClickKeys kCtrl{.controlOrMeta = true, .shift = false};
constexpr ClickKeys kShift{.controlOrMeta = false, .shift = true};
constexpr ClickKeys kPlain{.controlOrMeta = false, .shift = false};

SelStep selClick(std::string id, ClickKeys keys = kPlain, ClickOutcome outcome = ClickOutcome::toggled) {
  return {SelStep::click, std::move(id), keys, outcome};
}
// The outcome given here is a filler, because the runner compares outcomes for clicks only.
SelStep selMode(SelStep::Kind kind, std::string id = {}) { return {kind, std::move(id), kPlain, ClickOutcome::toggled}; }

TEST(PhoneSelectionTest, ClicksFollowTheirRules) {
  const SelIds abcd{"a", "b", "c", "d"};
  // In the first case c, a, b are added and a is taken out again, leaving c, b; the anchor is
  // still a, since a toggle moves the anchor even when it removes the phone. In the second the
  // anchor a stays put, so shift on c and then on b ends with a, b: each range replaces the one
  // before. Toggles keep the adding order, ranges take the visible one.
  const std::vector<SelCase> cases = {
      {"ctrl toggles in and out and keeps the adding order",
       abcd,
       {selClick("c", kCtrl), selClick("a", kCtrl), selClick("b", kCtrl),
        selClick("a", kCtrl)},
       {"c", "b"},
       "a"},
      {"a shift range forwards, then shrinking back from the same anchor",
       abcd,
       {selClick("a", kCtrl), selClick("c", kShift, ClickOutcome::ranged),
        selClick("b", kShift, ClickOutcome::ranged)},
       {"a", "b"},
       "a"},
      {"a shift range backwards takes the visible order",
       abcd,
       {selClick("d", kCtrl), selClick("b", kShift, ClickOutcome::ranged)},
       {"b", "c", "d"},
       "d"},
      {"shift without an anchor takes the phone alone",
       abcd,
       {selClick("b", kShift, ClickOutcome::ranged)},
       {"b"},
       std::nullopt},
      {"the anchor survives escape",
       abcd,
       {selMode(SelStep::start), selClick("b"), selMode(SelStep::stop), selClick("d", kShift, ClickOutcome::ranged)},
       {"b", "c", "d"},
       "b"},
      {"in choosing mode shift toggles",
       abcd,
       {selMode(SelStep::start), selClick("a"), selClick("c", kShift)},
       {"a", "c"},
       "c",
       true},
      {"an anchor no longer visible does nothing",
       {"b", "c"},
       {selMode(SelStep::toggle, "a"), selClick("c", kShift, ClickOutcome::nothing)},
       {"a"},
       "a"},
      {"a plain click empties the selection and opens, choosing stays off",
       abcd,
       {selClick("a", kCtrl), selClick("b", kCtrl), selClick("c", kPlain, ClickOutcome::open)},
       {},
       "b"},
  };
  for (const SelCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A new selection for each case keeps anchors and modes from leaking into the next.
    PhoneSelection selection;
    for (const SelStep& step : test.steps) {
      switch (step.kind) {
        case SelStep::start:
          selection.startChoosing();
          break;
        case SelStep::stop:
          selection.stopChoosing();
          break;
        // toggle takes no visible list, which lets a case choose "a" while only b and c are
        // visible.
        case SelStep::toggle:
          selection.toggle(step.id);
          break;
        case SelStep::click:
          // The id is streamed because the trace names only the case, not the step that failed.
          EXPECT_EQ(selection.click(step.id, test.visible, step.keys), step.outcome) << step.id;
          break;
      }
    }
    EXPECT_EQ(selection.chosen(), test.chosen);
    EXPECT_EQ(selection.anchor(), test.anchor);
    EXPECT_EQ(selection.choosing(), test.choosing);
  }
}

TEST(PhoneSelectionTest, ModesMenusDragsAndNotices) {
  PhoneSelection selection;
  int notices = 0;
  auto listening = selection.addListener([&] { ++notices; });
  EXPECT_FALSE(selection.ticking());
  selection.stopChoosing();
  EXPECT_EQ(notices, 0) << "nothing to stop";

  selection.toggle("a");
  EXPECT_TRUE(selection.ticking()) << "a chosen phone shows the ticks without choosing mode";
  EXPECT_FALSE(selection.choosing());
  selection.toggle("b");
  // The result tells whether the menu is for the whole selection. True leaves both phones chosen;
  // the two false answers below, for a phone outside and for a sole chosen phone, also empty the
  // selection.
  EXPECT_TRUE(selection.secondaryClick("a")) << "a phone of a larger selection opens the multi-phone menu";
  EXPECT_EQ(selection.size(), 2u);
  // Dragging one chosen phone takes them all, in selection order and not with the dragged one
  // first.
  EXPECT_EQ(selection.dragIds("b"), (SelIds{"a", "b"}));
  EXPECT_TRUE(selection.dragIds("c").empty());
  EXPECT_FALSE(selection.secondaryClick("c")) << "a phone outside the selection has its own menu";
  EXPECT_TRUE(selection.empty());

  selection.toggle("a");
  EXPECT_FALSE(selection.secondaryClick("a")) << "a selection of one is just that phone";
  EXPECT_TRUE(selection.empty());

  // The repeated x is dropped and keeps its first place.
  selection.replace({"x", "y", "x"});
  EXPECT_EQ(selection.chosen(), (SelIds{"x", "y"}));
  // Earlier steps have already raised the counter, so only the difference from here matters.
  const int before = notices;
  selection.replace({"x", "y"});
  EXPECT_EQ(notices, before) << "an unchanged selection notifies nobody";
  selection.startChoosing();
  // x and y are still chosen here, and && runs the second clear only once the first has returned
  // true.
  EXPECT_FALSE(selection.clear() && selection.clear()) << "a second clear finds nothing";
  EXPECT_TRUE(selection.choosing()) << "emptying keeps choosing mode";
}

// ---- The marquee

using Marquee = devices::MarqueeSelection<std::string>;

// Tiles are x, y, width, height: a at the origin, b to its right and c below it, each 20 px away.
// The fourth tile has no rectangle. The callbacks capture `this`, so the fixture must stay where
// it was built, and the marquee comes last so that the members it reads exist before it.
struct MarqueeFixture {
  std::vector<Marquee::Tile> tiles{{"a", MarqueeRect{0, 0, 100, 100}},
                                   {"b", MarqueeRect{120, 0, 100, 100}},
                                   {"c", MarqueeRect{0, 120, 100, 100}},
                                   {"hidden", std::nullopt}};
  // No tile is called z, so a z in a change can only come from the base selection.
  SelIds current{"z"};
  std::vector<SelIds> changes;
  int emptyTaps = 0;
  Marquee marquee{{.tiles = [this] { return tiles; },
                   .extra = [] { return std::vector<MarqueeRect>{{0, -40, 400, 40}}; },
                   .selection = [this] { return current; },
                   .onChanged = [this](SelIds ids) { changes.push_back(std::move(ids)); },
                   .onEmptyTap = [this] { ++emptyTaps; }}};
};

TEST(MarqueeSelectionTest, GeometryThresholdAndBaseSelection) {
  MarqueeFixture f;
  // From the gap between the tiles (x 110) down-left into a and c: strict overlap only.
  ASSERT_TRUE(f.marquee.press({.x = 110, .y = 110}));
  // (112, 112) is about 2.8 px from the press at (110, 110).
  EXPECT_FALSE(f.marquee.move(112, 112)) << "under 4 px draws nothing";
  EXPECT_FALSE(f.marquee.drawing());
  // The band now spans 100 to 110 on both axes, and a ends at exactly 100.
  EXPECT_TRUE(f.marquee.move(100, 100)) << "a band touching a's corner";
  ASSERT_EQ(f.changes.size(), 1u);
  EXPECT_TRUE(f.changes.back().empty()) << "touching edges do not overlap";
  f.marquee.move(99, 99);
  EXPECT_EQ(f.changes.back(), (SelIds{"a"}));
  // The band spans x 99 to 110 and y 110 to 130: below a, which ends at 100, and into c, which
  // starts at 120.
  f.marquee.move(99, 130);
  EXPECT_EQ(f.changes.back(), (SelIds{"c"})) << "turning down leaves a behind";
  // A detour across a and back must give the same answer as before, since the band's present
  // extent decides and not its path.
  f.marquee.move(-5, -5);
  f.marquee.move(99, 130);
  EXPECT_EQ(f.changes.back(), (SelIds{"c"}));
  // Now x runs from 110 to 125 and y from 50 to 110, which reaches b at x 120 but not a or c.
  f.marquee.move(125, 50);
  EXPECT_EQ(f.changes.back(), (SelIds{"b"})) << "shrinking and turning drops what is no longer covered";
  EXPECT_TRUE(f.marquee.release());
  EXPECT_EQ(f.emptyTaps, 0);
  EXPECT_FALSE(f.marquee.band());

  // With a modifier the band adds to the selection it started from and never takes its phones away.
  ASSERT_TRUE(f.marquee.press({.x = 110, .y = 110, .modifier = true}));
  // The base selection comes first and the covered tiles follow it.
  f.marquee.move(99, 99);
  EXPECT_EQ(f.changes.back(), (SelIds{"z", "a"}));
  // This is again under 4 px from the press, but the band is already drawn, so it keeps being
  // followed and now covers no tile.
  f.marquee.move(108, 108);
  EXPECT_EQ(f.changes.back(), (SelIds{"z"}));
  f.marquee.release();
}

TEST(MarqueeSelectionTest, PressesThatDrawNothing) {
  MarqueeFixture f;
  EXPECT_FALSE(f.marquee.press({.x = 0, .y = 0})) << "a press on a tile's top-left corner is the tile's";
  // Tiles own their left and top edges but not the right one, so a ends just before x 100 and this
  // press lands in the gap.
  EXPECT_TRUE(f.marquee.press({.x = 100, .y = 50})) << "its right edge is outside it";
  // Passing true cancels the press; the count of empty taps further down shows that it was not
  // taken for a tap.
  f.marquee.release(true);
  EXPECT_FALSE(f.marquee.press({.x = 300, .y = -10})) << "the toolbar region";
  EXPECT_FALSE(f.marquee.press({.x = 300, .y = 300, .button = 3})) << "the secondary button";
  EXPECT_FALSE(f.marquee.press({.x = 300, .y = 300, .onlyButton = false}));
  EXPECT_FALSE(f.marquee.press({.x = 300, .y = 300, .mouse = false})) << "a touch";
  EXPECT_EQ(f.emptyTaps, 0) << "a cancelled press is no tap";

  // A 3 px wiggle and a release is a tap on empty space.
  ASSERT_TRUE(f.marquee.press({.x = 300, .y = 300}));
  f.marquee.move(303, 300);
  EXPECT_FALSE(f.marquee.release());
  EXPECT_EQ(f.emptyTaps, 1);
  EXPECT_TRUE(f.changes.empty());
  // The distance would be far over the threshold, but the release has ended the press.
  EXPECT_FALSE(f.marquee.move(350, 350)) << "moves after the release are not followed";
}

}  // namespace
}  // namespace zelvo::test
