/*
 * Builds PhoneFacts and PhoneTitle from a made-up CloudPhone and checks their texts, then puts
 * them in real GTK windows and reads positions and sizes back. Texts, tooltips and accessible
 * names can be read straight after construction. Allocations, ellipses and line breaks exist only
 * once a window of a set width has been shown and drawn, so those tests show the window first and
 * measure afterwards. The widths of 360, 140, 380 and 500 decide whether facts wrap or a name is
 * cut.
 */
#include "ui/widgets/phone_title.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <set>

#include "core/theme/app_colors.h"
#include "kit_window.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/help_link.h"
#include "ui/theme/palette_runtime.h"
#include "widget_search.h"

namespace zelvo::ui {
namespace {

using models::CloudPhone;

class PhoneTitleTest : public testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the widgets of all the tests
  // are built with the same fonts and styles in place.
  static void SetUpTestSuite() {
    registerBundledFonts();
    installPaletteStyles();
  }
};

// Fixes plan and region and leaves the Android text to the caller, since that is the fact whose
// wording varies. The text goes into androidRaw unchanged; shortening it is left to the widget.
CloudPhone phoneOn(std::string android) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.plan.id = "pro";
  phone.plan.name = "Pro";
  phone.region.code = "fra";
  phone.region.name = "Frankfurt";
  phone.androidRaw = std::move(android);
  return phone;
}

// The facts and dots in the order they flow, with the line each sits on.
std::vector<int> linesOf(PhoneFacts& facts) {
  std::vector<int> tops;
  for (std::size_t i = 0; i < facts.count(); ++i) {
    Gtk::Allocation at = facts.child(i).get_allocation();
    // Items of different heights on one line have different tops, so the middle is compared. An
    // item at y 0 with height 20 and one at y 6 with height 8 both give 10.
    tops.push_back(at.get_y() + at.get_height() / 2);
  }
  return tops;
}

TEST_F(PhoneTitleTest, FactsTextsTooltipsAndTheAndroidPrefix) {
  struct Case {
    std::string android, text;
  };
  // Only the exact prefix "Android " is dropped from the visible text: "Android 14" shows 14,
  // while lower-case "android 13" stays whole. Tooltip and accessible name keep the raw text in
  // each case, and an empty text stays empty in all three.
  const Case cases[] = {{"Android 14", "14"}, {"14", "14"}, {"", ""}, {"android 13", "android 13"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.android);
    PhoneFacts facts(phoneOn(c.android), layout::WrapAlign::start);
    EXPECT_EQ(facts.android().text(), c.text);
    EXPECT_EQ(facts.android().tooltip(), c.android);
    EXPECT_EQ(facts.android().get_accessible()->get_name(), c.android);
  }
  PhoneFacts facts(phoneOn("Android 14"), layout::WrapAlign::start);
  // Asserted rather than expected, because child(1) is read further down and needs the item to
  // exist.
  ASSERT_EQ(facts.count(), 5u) << "fact, dot, fact, dot, fact";
  EXPECT_EQ(facts.plan().text(), "Pro");
  EXPECT_EQ(facts.plan().tooltip(), "Pro plan");
  EXPECT_EQ(facts.region().text(), "Frankfurt");
  EXPECT_EQ(facts.region().tooltip(), "Frankfurt server");
  EXPECT_EQ(facts.plan().get_accessible()->get_name(), "Pro plan");
  EXPECT_EQ(facts.child(1).get_accessible()->get_role(), Atk::ROLE_REDUNDANT_OBJECT) << "dots are not read";
  // The cast to a reference throws if the child is not a label, which fails the test instead of
  // reading through a null pointer.
  EXPECT_EQ(dynamic_cast<Gtk::Label&>(facts.child(1)).get_text(), "\u00B7");
}

TEST_F(PhoneTitleTest, NamesAreShownAsTheyAreNeverAsMarkup) {
  CloudPhone phone = phoneOn("Android 14");
  phone.name = "<b>Mine</b> & co";
  phone.plan.name = "<i>Pro</i>";
  PhoneTitle title(phone, "Renew <b>Mine</b> & co");
  EXPECT_EQ(title.nameLabel().get_text(), "<b>Mine</b> & co");
  // The layout holds what is really drawn. Had the name been parsed as Pango markup, its tags
  // would be gone and both texts would read "Mine & co".
  EXPECT_EQ(title.nameLabel().get_layout()->get_text(), "<b>Mine</b> & co");
  EXPECT_EQ(title.facts().plan().text(), "<i>Pro</i>");
}

TEST_F(PhoneTitleTest, FactsWrapWhenNarrowAndAlignAsAsked) {
  Gtk::Window wideWindow;
  PhoneFacts wide(phoneOn("Android 14"), layout::WrapAlign::start);
  wideWindow.add(wide);
  // The height of 10 is only a starting value: GTK does not make a window smaller than its content
  // needs, so the width is what this sets.
  wideWindow.set_default_size(360, 10);
  wide.show();
  test::showAndWaitForDraw(wideWindow);

  // Both alignments in a column 140 wide.
  Gtk::Window window;
  kit_test::paintGround(window, theme::AppColors::palette());
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 16);
  PhoneFacts narrow(phoneOn("Android 14"), layout::WrapAlign::start);
  PhoneFacts centred(phoneOn("Android 14"), layout::WrapAlign::center);
  column.pack_start(narrow, false, false);
  column.pack_start(centred, false, false);
  window.add(column);
  window.set_default_size(140, 10);
  column.show_all();
  test::showAndWaitForDraw(window);
  test::drainLoop();
  test::saveScreenshot(window, "phone_facts_wrapping");

  const auto wideLines = linesOf(wide);
  // The set merges equal middles, so its size is the number of lines the items stand on.
  EXPECT_EQ(std::set<int>(wideLines.begin(), wideLines.end()).size(), 1u) << "one line with room";
  EXPECT_EQ(wide.child(0).get_allocation().get_x(), 0);
  // The first fact starts at x 0, so its width is also its right edge, and the difference is the
  // gap before the dot.
  EXPECT_EQ(wide.child(1).get_allocation().get_x() - wide.child(0).get_allocated_width(), 7) << "7 apart";

  // The checks below count from a right edge at 140. A content minimum above that would widen the
  // window and make them meaningless, so the test stops here if it happens.
  ASSERT_EQ(narrow.get_allocated_width(), 140);
  const auto narrowLines = linesOf(narrow);
  EXPECT_GT(std::set<int>(narrowLines.begin(), narrowLines.end()).size(), 1u) << "narrow space wraps";
  for (std::size_t i = 0; i < narrow.count(); ++i) {
    const auto at = narrow.child(i).get_allocation();
    EXPECT_LE(at.get_x() + at.get_width(), 140) << "item " << i;
  }
  EXPECT_EQ(narrow.child(0).get_allocation().get_x(), 0) << "lines start at the start";
  // Centred lines: the last fact sits in the middle of its line.
  const auto last = centred.child(4).get_allocation();
  // Compares the free space left of the last fact with the space right of it. One pixel is allowed
  // because odd space cannot be halved: a fact 61 wide leaves 79, split into 39 and 40. This holds
  // only while the fact is alone on its line.
  EXPECT_LE(std::abs(last.get_x() - (140 - (last.get_x() + last.get_width()))), 1);
}

TEST_F(PhoneTitleTest, LongNameIsCutWhileThePlanMarkStaysWhole) {
  Gtk::Window window;
  kit_test::paintGround(window, theme::AppColors::palette());
  CloudPhone phone = phoneOn("Android 14");
  phone.name = "A phone with a very long name that cannot fit on one line of a narrow page";
  bool backed = false;
  // Passing a back action is what gives the title its chip; the test after this one leaves the
  // argument out and expects none.
  PhoneTitle title(phone, "Renew " + phone.name, [&backed] { backed = true; });
  window.add(title);
  title.show();
  window.set_default_size(380, 10);
  test::showAndWaitForDraw(window);
  test::drainLoop();
  test::saveScreenshot(window, "phone_title_long_name");

  // Cutting happens in the label's layout alone: title() still returns the whole string while the
  // drawn name ends in an ellipsis.
  EXPECT_EQ(title.title(), "Renew " + phone.name);
  EXPECT_TRUE(title.nameLabel().get_layout()->is_ellipsized());
  EXPECT_EQ(title.nameLabel().get_layout()->get_line_count(), 1);
  EXPECT_EQ(title.planMark().get_allocated_width(), 21);
  EXPECT_EQ(title.planMark().get_allocated_height(), 21);
  ASSERT_NE(title.backChip(), nullptr);
  EXPECT_EQ(title.backChip()->get_allocated_width(), 36);
  EXPECT_EQ(kit_test::origin(*title.backChip()).first, 0) << "the chip sits at the start edge";
  const auto [contentX, contentY] = kit_test::origin(title.content());
  // The side room is kept free at both ends, although the chip stands only at the start.
  EXPECT_GE(contentX, CenteredTitle::kSideRoom);
  EXPECT_LE(contentX + title.content().get_allocated_width(), 380 - CenteredTitle::kSideRoom);
  EXPECT_NE(kit_test::findFirst<PageName>(title), nullptr);
  int titleMin = 0, titleNat = 0, contentMin = 0, contentNat = 0;
  title.get_preferred_height_for_width(380, titleMin, titleNat);
  title.content().get_preferred_height_for_width(380, contentMin, contentNat);
  EXPECT_EQ(titleNat, contentNat + 10) << "5 above and below";
}

TEST_F(PhoneTitleTest, WithoutABackActionNoChipAndNoSpace) {
  Gtk::Window window;
  CloudPhone phone = phoneOn("Android 14");
  PhoneTitle title(phone, "Subscription");
  window.add(title);
  title.show();
  window.set_default_size(500, 10);
  test::showAndWaitForDraw(window);
  test::drainLoop();
  test::saveScreenshot(window, "phone_title");
  EXPECT_EQ(title.backChip(), nullptr);
  // The PageName comes with the back action too: the title above has one, this one does not.
  EXPECT_EQ(kit_test::findFirst<PageName>(title), nullptr);
  int titleMin = 0, titleNat = 0, contentMin = 0, contentNat = 0;
  title.get_preferred_height_for_width(500, titleMin, titleNat);
  title.content().get_preferred_height_for_width(500, contentMin, contentNat);
  EXPECT_EQ(titleNat, contentNat) << "no space above or below";
  EXPECT_FALSE(title.nameLabel().get_layout()->is_ellipsized());
  // Centred across the width.
  const auto [x, y] = kit_test::origin(title.content());
  // The content's x is the free space on its left, and this is the space on its right. Content 301
  // wide would leave 199, split into 99 and 100, hence the tolerance of 1.
  const int right = 500 - (x + title.content().get_allocated_width());
  EXPECT_LE(std::abs(x - right), 1);
}

}  // namespace
}  // namespace zelvo::ui
