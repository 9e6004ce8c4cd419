/*
 * Exercises toolbar buttons, the two search fields, the help link and the routing of article
 * addresses, mostly in real windows. Toolbar widths are compared with what the buttons report
 * about themselves at two text scales. The search tests follow text from the entry to the
 * controller and the callbacks. The article tests start a coroutine and run the main loop until a
 * page is pushed, a recorded browser receives the address or a toast appears. Text scale and the
 * current toast outlive a single test, so the fixtures reset them.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "core/platform/host.h"
#include "core/text/text_controller.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "kit_window.h"
#include "modal_test_support.h"
#include "support/recording_opener.h"
#include "support/scoped_env.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/support/article_screen.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/search_fields.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/toast.h"
#include "widget_search.h"

namespace zelvo::ui {
namespace {

using test_support::ModalWindow;

// Changes the text scale through the GTK settings object, which is shared by the whole process,
// and restores the earlier value after the test.
class TextScale : public ::testing::Test {
 protected:
  void TearDown() override { Gtk::Settings::get_default()->property_gtk_xft_dpi() = savedDpi_; }
  void setScale(double scale) {
    // GTK takes this setting in 1024ths of a dot per inch. A scale of 1.0 gives 98304 and 1.5
    // gives 147456.
    Gtk::Settings::get_default()->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * scale);
  }

 private:
  // Read while the fixture is being built, before a test body can call setScale, so it holds the
  // value from outside the test.
  int savedDpi_ = Gtk::Settings::get_default()->property_gtk_xft_dpi().get_value();
};

std::unique_ptr<ToolbarButton> button(ToolbarButton::Options options) {
  return std::make_unique<ToolbarButton>(std::move(options));
}

TEST_F(TextScale, ToolbarButtonsMeasureWhatTheyDraw) {
  std::vector<int> widths;
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    // The scale is set before the widgets of this round exist, so they are built and measured with
    // it from the start.
    setScale(scale);
    registerBundledFonts();
    Gtk::Window window;
    window.set_default_size(760, 160);
    // The search field keeps a pointer to this controller. Declared before the toolbar's owner, it
    // is destroyed after it at the end of the round.
    TextController query("pix");
    const auto noop = [] {};
    std::vector<std::unique_ptr<Gtk::Widget>> leading;
    auto title = std::make_unique<Gtk::Label>("Phones");
    leading.push_back(std::move(title));
    leading.push_back(std::make_unique<ToolbarSearch>(ToolbarSearch::Options{
        .controller = &query, .query = "pix", .onClear = noop, .hint = "Search phones", .width = 180}));
    leading.push_back(button({.icon = &icons::clock, .label = "Sort", .onTap = noop, .active = true}));
    leading.push_back(button({.icon = &icons::pencil, .label = "Edit", .onTap = noop, .showLabel = false}));
    std::vector<std::unique_ptr<Gtk::Widget>> trailing;
    auto add = button({.icon = &icons::send, .label = "Add phone", .onTap = noop, .primary = true});
    // The reference is taken before ownership moves into the list. Moving the pointer does not
    // move the button, so the reference stays good while the toolbar lives.
    ToolbarButton& added = *add;
    trailing.push_back(std::move(add));
    auto toolbarOwner = std::make_unique<PaneToolbar>(std::move(leading), std::move(trailing));
    PaneToolbar& toolbar = *toolbarOwner;
    auto body = std::make_unique<Gtk::Label>("Rows");
    SliverPinnedToolbar pinned(std::move(toolbarOwner), std::move(body));
    window.add(pinned);
    pinned.show_all();
    kit_test::waitUntilDrawn(window, added);

    EXPECT_EQ(toolbar.get_allocated_height(), 46);
    EXPECT_EQ(added.get_allocated_height(), 28);
    // Both ways of predicting the width must agree with the width the laid-out button really
    // received, at the normal and at the larger scale.
    EXPECT_EQ(ToolbarButton::measure(added, "Add phone"), added.get_allocated_width());
    EXPECT_EQ(ToolbarButton::widthOf(added, "Add phone"), added.get_allocated_width());
    auto* iconOnly = kit_test::findFirst<ToolbarButton>(toolbar);
    ASSERT_NE(iconOnly, nullptr);
    // Without its label the button is 30 wide in both rounds, so its width does not follow the
    // text scale.
    EXPECT_EQ(ToolbarButton::widthOf(added, "Edit", false), 30);
    widths.push_back(added.get_allocated_width());
    test::saveScreenshot(window, scale == 1.0 ? "pane_toolbar" : "pane_toolbar_large_text");
  }
  // A failed ASSERT in the loop returns from the test, so both widths are present when this line
  // is reached.
  EXPECT_GT(widths[1], widths[0]) << "both grow together with the text";
}

TEST(PaneToolbarWindow, IconOnlyButtonStillAnnouncesItsLabel) {
  Gtk::Window window;
  ToolbarButton edit({.icon = &icons::pencil, .label = "Edit groups", .onTap = [] {}, .showLabel = false});
  edit.set_halign(Gtk::ALIGN_START);
  edit.set_valign(Gtk::ALIGN_START);
  window.add(edit);
  kit_test::waitUntilDrawn(window, edit);
  EXPECT_EQ(edit.get_allocated_width(), 30);
  EXPECT_EQ(edit.get_accessible()->get_name(), "Edit groups");
}

TEST(SearchFieldWindow, ClearEmptiesThenTellsChangedBeforeCleared) {
  Gtk::Window window;
  TextController controller;
  std::vector<std::string> heard;
  SearchField field({.controller = &controller,
                     .onChanged = [&](const std::string& text) { heard.push_back("changed:" + text); },
                     .hint = "Search help",
                     .onCleared = [&] { heard.push_back("cleared"); }});
  window.add(field);
  window.set_default_size(360, -1);
  kit_test::waitUntilDrawn(window, field);
  EXPECT_EQ(field.get_allocated_height(), 44);
  EXPECT_FALSE(field.clearButton().get_visible());
  EXPECT_TRUE(field.field().hintShown());

  // Text set on the inner entry takes the same path as typing: it must reach the controller, bring
  // up the clear button and remove the hint.
  field.field().entry().set_text("wallet");
  EXPECT_EQ(controller.text(), "wallet");
  EXPECT_TRUE(field.clearButton().get_visible());
  EXPECT_FALSE(field.field().hintShown());
  test::settle(window);
  test::saveScreenshot(window, "search_field");
  // The position is read after settling, because the button was hidden until the text arrived and
  // needs a layout pass before its origin means anything.
  auto [x, y] = kit_test::origin(field.clearButton());
  test::clickAt(window, x + 10, y + 10);
  test::settle(window);
  EXPECT_EQ(controller.text(), "");
  // Comparing the whole list checks order and number together. Clearing reports one change with
  // empty text and then the clear itself, so a listener that reacts to the clear has already heard
  // of the empty text.
  EXPECT_EQ(heard, (std::vector<std::string>{"changed:wallet", "changed:", "cleared"}));
  EXPECT_FALSE(field.clearButton().get_visible());
}

// Both fields share a controller that already holds text, so its content cannot explain the
// difference. With an empty query the button is absent, a null pointer, rather than hidden as in
// SearchField.
TEST(ToolbarSearchWindow, ClearButtonFollowsTheQueryNotTheController) {
  TextController controller("typed");
  ToolbarSearch empty({.controller = &controller, .query = "", .hint = "Search phones"});
  EXPECT_EQ(empty.clearButton(), nullptr);
  ToolbarSearch some({.controller = &controller, .query = "typed", .onClear = [] {}, .hint = "Search phones"});
  ASSERT_NE(some.clearButton(), nullptr);
  EXPECT_EQ(some.clearButton()->get_accessible()->get_name(), "Clear search");
}

class OpenArticle : public ::testing::Test {
 protected:
  OpenArticle() { env_.set(Host::kTestModeVariable, std::nullopt); }
  // The destructor body runs before the members are destroyed, so a toast left by a test is
  // dismissed while its window still exists.
  ~OpenArticle() override { Toast::dismiss(); }

  test::ScopedEnv env_;
  test::RecordingOpener browser_;
  ModalWindow w_{640, 420};
};

TEST_F(OpenArticle, SiteArticlesOpenInTheAppUntilClosed) {
  bool done = false;
  // The coroutine receives what it needs as parameters, which are copied into its frame and
  // survive suspension. The flag is passed by pointer, so it has to outlive the task; the test
  // waits for it before returning.
  auto run = [](Gtk::Widget* context, std::string url, bool* finished) -> Task<void> {
    co_await openArticle(context, std::move(url));
    *finished = true;
  };
  spawn("test", "open", run(&w_.navigator, "/kb/reset-password", &done));
  test::settle(w_.window);
  // The starting page counts as one, so a depth of 2 means the article was pushed on top of it.
  ASSERT_EQ(w_.navigator.depth(), 2u);
  auto* page = kit_test::findFirst<ArticleScreen>(w_.navigator.current()->widget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kind(), ArticleKind::guide);
  EXPECT_EQ(page->slug(), "reset-password");
  EXPECT_TRUE(browser_.targets.empty());
  // The awaited call does not return while the article is on screen. Popping the page below is
  // what lets it finish.
  EXPECT_FALSE(done);
  w_.navigator.pop();
  ASSERT_TRUE(test::runLoopUntil([&] { return done; }));
}

TEST_F(OpenArticle, OtherAddressesGoToTheBrowserAndAFailureShowsTheAddress) {
  const std::string address = "https://status.example.org/incidents";
  spawn("test", "open", openArticle(&w_.navigator, address));
  ASSERT_TRUE(test::runLoopUntil([&] { return !browser_.targets.empty(); }));
  EXPECT_EQ(browser_.targets, std::vector<std::string>{address});
  EXPECT_EQ(w_.navigator.depth(), 1u);
  // Gives a late toast the chance to appear before its absence is checked.
  test::drainLoop();
  EXPECT_EQ(Toast::current(), nullptr);

  // The second attempt waits for the toast, since the recorded targets are already filled by the
  // first and would end a wait at once.
  browser_.outcome = {false, "no browser"};
  spawn("test", "open", openArticle(&w_.navigator, address));
  ASSERT_TRUE(test::runLoopUntil([] { return Toast::current() != nullptr; }));
  EXPECT_EQ(Toast::current()->get_accessible()->get_name(), address);
  test::settle(w_.window);
  test::saveScreenshot(w_.window, "open_article_failed");
}

TEST_F(OpenArticle, HelpLinkIsALinkThatOpensItsArticle) {
  auto owner = std::make_unique<HelpLink>(HelpLink::Options{.label = "How proxies work",
                                                            .url = "https://www.zelvo.cloud/news/proxies-2",
                                                            .paddingX = 16,
                                                            .paddingY = 12});
  // Keeps access to the link after the route has taken ownership of it.
  HelpLink& link = *owner;
  link.set_halign(Gtk::ALIGN_START);
  link.set_valign(Gtk::ALIGN_START);
  w_.navigator.push(std::make_unique<PageRoute>(std::move(owner)));
  kit_test::waitUntilDrawn(w_.window, link);
  EXPECT_EQ(link.get_accessible()->get_name(), "How proxies work. Opens the help centre");
  EXPECT_EQ(link.get_accessible()->get_role(), Atk::ROLE_LINK);
  test::saveScreenshot(w_.window, "help_link");

  auto [x, y] = kit_test::origin(link);
  // The click passes the padding of 16 and 12 and lands 4 pixels across and 5 down inside the
  // label area.
  test::clickAt(w_.window, x + 20, y + 17);
  // The link's own page made the depth 2, so the article brings it to 3. The full web address is
  // split as the short path was: its news part gives the kind and the last part the slug.
  ASSERT_TRUE(test::runLoopUntil([&] { return w_.navigator.depth() == 3; }));
  auto* page = kit_test::findFirst<ArticleScreen>(w_.navigator.current()->widget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kind(), ArticleKind::news);
  EXPECT_EQ(page->slug(), "proxies-2");
  EXPECT_TRUE(browser_.targets.empty());
}

}  // namespace
}  // namespace zelvo::ui
