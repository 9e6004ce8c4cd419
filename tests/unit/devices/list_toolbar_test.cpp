/*
 * Checks how the phone list's toolbar picks its form from the pane width, and how its labels,
 * filter options and selection count come out. The layout tests pass in a measuring function with
 * a fixed width per character, so button widths can be worked out by hand and no real font is
 * needed. The same facts are laid out again after small changes, which shows what each change
 * does. The later tests feed small phone lists to the option and count functions, where a filter
 * that is already set must stay offered and ids of unlisted phones must drop out.
 */
#include <gtest/gtest.h>

#include "core/devices/list_toolbar.h"

namespace zelvo::test {
namespace {

using devices::ToolbarFacts;
using devices::ToolbarForm;
using models::CloudPhone;
using models::DeviceFilter;
using models::DeviceStatus;

// Every character 7 wide, as a fixed font would be; buttons add their padding and extra.
double toolbarMeasure(const std::string& label, double extra) { return 7.0 * label.size() + 22 + extra; }

struct ToolbarCase {
  const char* name;
  double width;
  ToolbarForm form;
  // The expected width of the search field, followed by whether the title is expected to show.
  double search;
  bool title;
};

// The widths sit close to the limits on purpose. At 1000 the wide form leaves 143, enough for the
// title of 100; at 900 it leaves 43, so the title goes. At 856, one short of the full width, the
// toolbar folds, and 588, one short of 589, makes it narrow. A narrow search of 80 at 350 means
// the rest takes 270; at 300 only 30 would be left, which is raised to 72.
TEST(ListToolbarTest, ThreeFormsOverAFixedMeasure) {
  // Not choosing, no groups: full width 857, folded 589 (see the measure above).
  const std::vector<ToolbarCase> cases = {
      {"everything fits, with the title beside it", 1000, ToolbarForm::wide, 200, true},
      {"wide without room for the title", 900, ToolbarForm::wide, 200, false},
      {"just past the full width folds", 856, ToolbarForm::folded, 150, true},
      {"folded with room for the title", 720, ToolbarForm::folded, 150, true},
      {"past the folded width is narrow; search clamped to 150", 588, ToolbarForm::narrow, 150, false},
      {"narrow search fits what is left", 350, ToolbarForm::narrow, 80, false},
      {"narrow search never under 72", 300, ToolbarForm::narrow, 72, false},
  };
  for (const ToolbarCase& test : cases) {
    SCOPED_TRACE(test.name);
    const devices::ToolbarLayout layout =
        devices::toolbarLayout({.paneWidth = test.width, .titleWidth = 100}, toolbarMeasure);
    // Both widths are the same for each case, because they come from the contents and not from the
    // pane they are compared with.
    EXPECT_DOUBLE_EQ(layout.fullWidth, 857);
    EXPECT_DOUBLE_EQ(layout.foldedWidth, 589);
    EXPECT_EQ(layout.form, test.form);
    EXPECT_DOUBLE_EQ(layout.searchWidth, test.search);
    EXPECT_EQ(layout.titleShows, test.title);
    const bool narrow = test.form == ToolbarForm::narrow;
    EXPECT_EQ(layout.viewSwitchShows, !narrow);
    EXPECT_EQ(layout.refreshShows, !narrow);
    // Filters, Sort, Refresh, Edit group, Select all fold; Select, Add phone, Actions only when narrow; Done never.
    EXPECT_EQ(layout.iconOnly(true, false), test.form != ToolbarForm::wide);
    // The first argument marks a button that loses its text as soon as the toolbar folds, the
    // second one that keeps it until narrow. With neither set, the text stays in each form.
    EXPECT_EQ(layout.iconOnly(false, true), narrow);
    EXPECT_FALSE(layout.iconOnly(false, false));
  }
}

TEST(ListToolbarTest, GroupsChoosingAndTheTitle) {
  // One set of facts is changed step by step, so the order matters: the last check below still has
  // the narrow pane of 300 and differs only in having a group chosen.
  ToolbarFacts facts{.paneWidth = 2000, .groupsShow = true, .groupLabel = "All phones (4)", .titleWidth = 100};
  devices::ToolbarLayout layout = devices::toolbarLayout(facts, toolbarMeasure);
  EXPECT_TRUE(layout.groupChoiceShows);
  EXPECT_FALSE(layout.titleShows) << "the group choice stands in for the title";
  facts.paneWidth = 300;
  EXPECT_FALSE(devices::toolbarLayout(facts, toolbarMeasure).groupChoiceShows) << "narrow drops it";
  facts.groupChosen = true;
  EXPECT_TRUE(devices::toolbarLayout(facts, toolbarMeasure).groupChoiceShows) << "unless a group is chosen";

  // Choosing: "<n> selected" counts only with something chosen; a larger text scale folds sooner.
  ToolbarFacts choosing{.paneWidth = 2000, .choosing = true};
  // The width with nothing chosen is the baseline, so the next check sees only what the count text
  // adds.
  const double empty = devices::toolbarLayout(choosing, toolbarMeasure).fullWidth;
  choosing.chosen = 3;
  // "3 selected" has 10 characters, 70 at 7 each; with the fixed 42 and 8 the toolbar grows by
  // 120.
  EXPECT_DOUBLE_EQ(devices::toolbarLayout(choosing, toolbarMeasure).fullWidth - empty, 7 * 10 + 42 + 8);
  choosing.paneWidth = 1000;
  EXPECT_EQ(devices::toolbarLayout(choosing, toolbarMeasure).form, ToolbarForm::wide);
  // Only the text part is scaled by 1.5; the padding stays. At the same pane width of 1000 the
  // wider labels alone push the toolbar from wide to folded.
  auto larger = [](const std::string& label, double extra) { return 1.5 * 7.0 * label.size() + 22 + extra; };
  EXPECT_EQ(devices::toolbarLayout(choosing, larger).form, ToolbarForm::folded);
}

TEST(ListToolbarTest, LabelsAndFilterOptions) {
  const DeviceListView none;
  EXPECT_EQ(devices::filterLabel(none), "Filters");
  // Change::to marks a field to be set, so fields left out of copyWith keep their value; two still
  // has its status and region when the query is added below.
  const DeviceListView two = none.copyWith({.status = DeviceListView::Change<DeviceFilter>::to(DeviceFilter::running),
                                            .region = DeviceListView::Change<std::string>::to("us")});
  EXPECT_EQ(devices::filterLabel(two), "Filters · 2");
  EXPECT_EQ(devices::filterLabel(two.copyWith({.query = "x"})), "Filters · 2") << "the search does not count";
  EXPECT_EQ(devices::sortLabel(DeviceSort::expiring), "Sort: Expiring");
  EXPECT_EQ(devices::sortLongLabel(DeviceSort::recent), "Recently used");

  std::vector<CloudPhone> phones{{.id = "a", .status = DeviceStatus::online},
                                 {.id = "b", .status = DeviceStatus::reconnecting}};
  // Online and reconnecting both fall under the running filter, so the two phones give one option,
  // not two.
  EXPECT_EQ(devices::statusOptions(phones, std::nullopt), std::vector<DeviceFilter>{DeviceFilter::running});
  EXPECT_EQ(devices::statusOptions(phones, DeviceFilter::expired),
            (std::vector<DeviceFilter>{DeviceFilter::running, DeviceFilter::expired}))
      << "a set value stays offered while nothing matches it, in the fixed order";
  EXPECT_TRUE(devices::statusOptions({}, std::nullopt).empty());
  EXPECT_TRUE(devices::shareOptions(phones, std::nullopt).empty());
  EXPECT_EQ(devices::shareOptions(phones, models::ShareFilter::sharedByMe),
            std::vector<models::ShareFilter>{models::ShareFilter::sharedByMe});
}

TEST(ListToolbarTest, TheChosenCountHoldsListedPhonesAndSaysHowManyAreHidden) {
  const std::vector<CloudPhone> phones{{.id = "a"}, {.id = "b"}, {.id = "c"}, {.id = "d"}};
  struct Case {
    const char* name;
    std::vector<std::string> chosen;
    std::vector<std::string> visible;
    // First the chosen phones that are still listed, then how many of those are out of sight.
    devices::ChosenCount count;
    const char* text;
  };
  // An id must be in the phone list to count at all, and is hidden when it is listed but not
  // visible. In the third case "gone" is dropped, while b is listed and not visible, giving 1 and
  // 1.
  const Case cases[] = {
      {"all in sight", {"a", "b"}, {"a", "b", "c", "d"}, {2, 0}, "2 selected"},
      {"the search hides two", {"a", "b", "c"}, {"a"}, {3, 2}, "3 selected, 2 hidden"},
      {"a phone gone from the list counts nowhere", {"gone", "b"}, {"a"}, {1, 1}, "1 selected, 1 hidden"},
      {"nothing left", {"gone"}, {"a"}, {0, 0}, "0 selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const devices::ChosenCount count = devices::chosenCount(c.chosen, phones, c.visible);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(devices::chosenCountText(count), c.text);
  }
  // The flag adds the word "phones" and leaves the hidden part as it was.
  EXPECT_EQ(devices::chosenCountText({3, 2}, true), "3 phones selected, 2 hidden");
}

TEST(ListToolbarTest, RegionOptionsHoldTheCatalogueThenThePhonesRegionsItDoesNotName) {
  const std::vector<models::Region> catalogue{{.code = "us", .name = "US East"}, {.code = "de", .name = "Frankfurt"}};
  // Two phones share sg, which the catalogue lacks, so the cases below also show that it is
  // offered once. A region made from its code alone shows the code in capitals as its name.
  const std::vector<CloudPhone> phones{{.id = "a", .region = catalogue[1]},
                                       {.id = "b", .region = models::Region::named("sg")},
                                       {.id = "c", .region = models::Region::named("sg")}};
  // Joins code and name, so one comparison covers the order, the codes and the displayed names.
  auto codes = [](const std::vector<models::Region>& regions) {
    std::vector<std::string> out;
    for (const auto& region : regions) out.push_back(region.code + ":" + region.name);
    return out;
  };
  struct Case {
    std::vector<models::Region> catalogue;
    std::vector<CloudPhone> phones;
    std::optional<std::string> current;
    // Catalogue regions come first in their own order, then those found only on phones, then the
    // set filter if it is still absent. So jp is added at the end, while us, already in the
    // catalogue, adds nothing. With an empty catalogue the phones' regions stand alone, and
    // Frankfurt keeps its name because the phone carries it.
    std::vector<std::string> offered;
  } const cases[] = {
      {catalogue, {}, std::nullopt, {"us:US East", "de:Frankfurt"}},  // every region, with or without phones
      {catalogue, phones, std::nullopt, {"us:US East", "de:Frankfurt", "sg:SG"}},
      {catalogue, phones, "jp", {"us:US East", "de:Frankfurt", "sg:SG", "jp:JP"}},  // a set filter stays clearable
      {catalogue, phones, "us", {"us:US East", "de:Frankfurt", "sg:SG"}},
      {{}, phones, std::nullopt, {"de:Frankfurt", "sg:SG"}},  // before the catalogue arrives
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.value_or("none"));
    EXPECT_EQ(codes(devices::regionOptions(c.catalogue, c.phones, c.current)), c.offered);
  }
}

}  // namespace
}  // namespace zelvo::test
