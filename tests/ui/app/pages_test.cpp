/*
 * Checks that a static table of page builders and actions answers both keys that have entries and
 * keys that have none. The table outlives a test, so each test empties it first and the fixture
 * empties it again at the end.
 */
#include <gtest/gtest.h>

#include "support/ui/app_window_fixture.h"
#include "ui/app/pages.h"

namespace zelvo::test {
namespace {

class PagesTest : public AppWindowFixture {
 protected:
  // The entries defined below capture a test's locals by reference, so none may stay callable
  // after that test.
  ~PagesTest() override { ui::Pages::clear(); }
};

// A page or action no area has filled yet still leads somewhere: a titled page with a way back.
TEST_F(PagesTest, MissingEntriesOpenATitledPlaceholder) {
  ui::Pages::clear();
  openPage(ui::Pages::build(ui::PageKey::store));
  ASSERT_EQ(navigator.depth(), 1u);

  // Running the action pushes a second page, so the depth goes from 1 to 2 and popping brings it
  // back.
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = &navigator.current()->widget()});
  runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); });
  screenshot("pages_placeholder");
  navigator.maybePop();
  runLoopUntil([&] { return navigator.depth() == 1; });
}

TEST_F(PagesTest, DefinedEntriesAreUsed) {
  ui::Pages::clear();
  int built = 0;
  std::string ran;
  ui::Pages::define(ui::PageKey::store, [&](const ui::PageArgs& args) {
    ++built;
    return std::make_unique<Gtk::Label>(args.tab);
  });
  ui::Pages::define(ui::ActionKey::openPhone, [&](const ui::PageArgs& args) { ran = args.phoneId; });

  auto page = ui::Pages::build(ui::PageKey::store, {.tab = "store"});
  EXPECT_EQ(built, 1);
  EXPECT_EQ(dynamic_cast<Gtk::Label&>(*page).get_text(), "store");
  ui::Pages::run(ui::ActionKey::openPhone, {.phoneId = "ph_1"});
  EXPECT_EQ(ran, "ph_1");
  EXPECT_TRUE(ui::Pages::defined(ui::PageKey::store));
  EXPECT_FALSE(ui::Pages::defined(ui::PageKey::wallet));
}

}  // namespace
}  // namespace zelvo::test
