/*
 * Drives a window through a stack of pages and pop-ups and checks what pushing, popping, replacing
 * and dismissing do to results, focus, clicks, visibility and observers. The fixture nests a
 * navigator in an overlay host in a window, with one page at the bottom, and switches motion off;
 * the tests of fades switch it on again. Synthetic clicks and keys take effect through the main
 * loop, so tests settle the window, send the input and then wait for its effect. Calls made on the
 * navigator directly are often checked at once. The last part nests a second navigator in a side
 * panel.
 */
#include "ui/runtime/navigator.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <utility>

#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/runtime/overlay_host.h"

namespace zelvo::ui {
namespace {

using navigation::StackChange;
using test::clickAt;
using test::pressKey;
using test::settle;

// A page that paints one colour and counts clicks anywhere on it.
class ColourPage : public Gtk::EventBox {
 public:
  explicit ColourPage(const char* colour) {
    override_background_color(Gdk::RGBA(colour));
    signal_button_release_event().connect([this](GdkEventButton*) {
      ++clicks;
      // Ends the event here, so that no widget further up handles the same click.
      return true;
    });
  }
  int clicks = 0;
};

// A centred card with one button.
std::unique_ptr<Gtk::Widget> card(const char* colour, Gtk::Button** buttonOut = nullptr) {
  auto box = std::make_unique<ColourPage>(colour);
  // Centred in the 640 by 420 window, the card covers x 200 to 440 and y 140 to 280. Its button is
  // therefore hit at 320, 210, while 20, 20 falls on the scrim.
  box->set_size_request(240, 140);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_CENTER);
  // The box owns the button once it is added, so the pointer handed out is good only as long as
  // the card lives.
  auto* button = Gtk::make_managed<Gtk::Button>("OK");
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_valign(Gtk::ALIGN_CENTER);
  box->add(*button);
  box->show_all();
  if (buttonOut) *buttonOut = button;
  return box;
}

// With `dismissible` false, Escape leaves the pop-up standing. `button`, if given, is filled in
// before this returns, so a caller can connect to it straight after the push.
std::unique_ptr<PopupRoute> popup(const char* colour = "#f4f1ea", bool dismissible = true,
                                  Gtk::Button** button = nullptr) {
  return std::make_unique<PopupRoute>(card(colour, button),
                                      PopupOptions{Gdk::RGBA("rgba(10,20,30,0.5)"), "Dismiss", dismissible});
}

class NavigatorTest : public testing::Test {
 protected:
  NavigatorTest() {
    // Switched off before the first push, so that the page does not have to fade in.
    setMotionEnabled(false);
    window_.set_default_size(640, 420);
    host_.add(navigator_);
    window_.add(host_);
    auto page = std::make_unique<ColourPage>("#2a6f97");
    // Borrowed: the route owns the page, so the pointer holds only while that route lives.
    firstPage_ = page.get();
    navigator_.push(std::make_unique<PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window_);
  }
  // The switch is not part of the fixture, so it is turned back on for whatever test runs next.
  ~NavigatorTest() override { setMotionEnabled(true); }

  // A point on the scrim, away from a centred card.
  void clickScrim() { clickAt(window_, 20, 20); }

  // Destroyed in reverse order: the navigator first, then the host that holds it, then the window.
  Gtk::Window window_;
  OverlayHost host_;
  Navigator navigator_;
  ColourPage* firstPage_ = nullptr;
};

TEST_F(NavigatorTest, DismissedPopupGivesNoneAndPoppedOneItsValue) {
  std::vector<std::optional<std::string>> results;
  // Both pushes report here, so the size of the list tells how many have finished and the last
  // entry what the latest one gave.
  auto record = [&](std::optional<std::string> r) { results.push_back(std::move(r)); };

  navigator_.push<std::string>(popup(), record);
  settle(window_);
  clickScrim();
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results.back(), std::nullopt);
  EXPECT_EQ(firstPage_->clicks, 0) << "the scrim keeps the click from the page below";
  EXPECT_EQ(navigator_.depth(), 1u);

  Gtk::Button* ok = nullptr;
  navigator_.push<std::string>(popup("#f4f1ea", true, &ok), record);
  // This pops the route that holds the button while the button is still emitting its signal, so
  // the widget has to outlive the pop.
  ok->signal_clicked().connect([this] { navigator_.pop(std::string("chosen")); });
  settle(window_);
  clickAt(window_, 320, 210);
  ASSERT_TRUE(test::runLoopUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results.back(), "chosen") << "popped from inside its own button's handler";
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u);
}

TEST_F(NavigatorTest, GuardRefusesDismissal) {
  // The outer optional tells whether the callback ran at all, the inner one what it was given: a
  // dismissal would leave an engaged outer value holding none.
  std::optional<std::optional<bool>> result;
  auto route = popup();
  int asked = 0;
  route->setPopGuard([&] {
    ++asked;
    return false;
  });
  // Taken before the move below empties `route`.
  Route* guarded = route.get();
  navigator_.push<bool>(std::move(route), [&](std::optional<bool> r) { result = r; });
  settle(window_);

  clickScrim();
  pressKey(window_, GDK_KEY_Escape);
  // One question for the scrim and one for Escape. Waiting for both makes sure that the two
  // refusals have happened before the stack is checked.
  ASSERT_TRUE(test::runLoopUntil([&] { return asked == 2; }));
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(navigator_.current(), guarded);

  // A direct pop goes through although the guard would still refuse, and its callback has run by
  // the time the call returns.
  navigator_.pop(true);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::optional<bool>(true));
}

TEST_F(NavigatorTest, EscapeClosesOnlyTheTopRoute) {
  int closed = 0;
  navigator_.push<int>(popup("#dddddd"), [&](std::optional<int>) { ++closed; });
  navigator_.push<int>(popup("#eeeeee"), [&](std::optional<int>) { ++closed; });
  settle(window_);

  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return closed == 1; }));
  EXPECT_EQ(navigator_.depth(), 2u);

  // A pop-up whose barrier does not dismiss (a side panel) leaves Escape to its own content.
  navigator_.push(popup("#cccccc", false));
  settle(window_);
  pressKey(window_, GDK_KEY_Escape);
  // Nothing is expected to happen, so there is no condition to wait for; the loop just runs until
  // the key has been dealt with.
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 3u);
  navigator_.pop();

  // The panel is gone, so Escape again meets a pop-up that it can close. The press after that
  // finds only the first page.
  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return closed == 2; }));
  pressKey(window_, GDK_KEY_Escape);
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u) << "the first page is no pop-up";
}

TEST_F(NavigatorTest, ObserversHearEachChangeInOrder) {
  std::vector<std::string> heard;
  std::map<Route*, std::string> names{{navigator_.current(), "home"}};
  // A null route reads as "-". An unknown one would read as an empty name, so each route is
  // entered in the map before it is pushed.
  auto name = [&](Route* r) { return r ? names[r] : std::string("-"); };
  auto watch = navigator_.observe([&](const RouteEvent& e) {
    // Indexed by the enum's number, so the order must match that of StackChange's values.
    static const char* kinds[] = {"pushed", "popped", "removed", "replaced"};
    std::string text = std::string(kinds[static_cast<int>(e.change)]) + " " + name(e.route) + " " + name(e.other);
    if (e.covered) text += " covers " + name(e.covered);
    if (e.uncovered) text += " uncovers " + name(e.uncovered);
    heard.push_back(text);
  });

  auto page = std::make_unique<PageRoute>(std::make_unique<ColourPage>("#888888"));
  names[page.get()] = "page";
  Route* pageRoute = page.get();
  navigator_.push(std::move(page));
  auto sheet = popup();
  names[sheet.get()] = "sheet";
  Route* sheetRoute = sheet.get();
  navigator_.push(std::move(sheet));
  // Only the top route is current, while a route covered by another stays active until it leaves
  // the stack.
  EXPECT_TRUE(sheetRoute->isCurrent());
  EXPECT_FALSE(pageRoute->isCurrent());
  EXPECT_TRUE(pageRoute->isActive());

  navigator_.pop();
  EXPECT_FALSE(sheetRoute->isActive());
  auto other = std::make_unique<PageRoute>(std::make_unique<ColourPage>("#444444"));
  names[other.get()] = "other";
  navigator_.replace(*pageRoute, std::move(other));
  navigator_.popToFirst();

  // Each line names the route and then its partner: the one below it for a push or a pop, the one
  // whose place it takes for a replacement. The replacement happens with nothing above it and
  // covers or uncovers nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{"pushed page home covers home", "pushed sheet page covers page",
                                             "popped sheet page uncovers page", "replaced other page",
                                             "popped other home uncovers home"}));
  EXPECT_EQ(Navigator::routeOf(*firstPage_), navigator_.current());
  EXPECT_EQ(Navigator::of(*firstPage_), &navigator_);
}

TEST_F(NavigatorTest, ObserverMayChangeTheStackWhileItIsBeingReplaced) {
  navigator_.push(std::make_unique<PageRoute>(std::make_unique<ColourPage>("#888888")));
  auto home = std::make_unique<PageRoute>(std::make_unique<ColourPage>("#444444"));
  Route* homeRoute = home.get();
  bool greeted = false;
  auto watch = navigator_.observe([&](const RouteEvent& e) {
    if (e.change == StackChange::pushed && e.route == homeRoute && !greeted) {
      // Set before the nested push, which calls this observer again while the outer change is
      // still under way.
      greeted = true;
      navigator_.push(popup());
    }
  });
  // The first page's route is dropped here as well, so firstPage_ is not to be used after this.
  navigator_.replaceAll(std::move(home));
  settle(window_);
  // The new home and the pop-up pushed from the observer. The two old pages are gone, and the
  // pop-up has not been swept out with them.
  EXPECT_EQ(navigator_.depth(), 2u);
  EXPECT_TRUE(homeRoute->isFirst());
  EXPECT_TRUE(dynamic_cast<PopupRoute*>(navigator_.current()));
  // Both are visible, since a pop-up leaves the page under it showing.
  EXPECT_TRUE(navigator_.current()->widget().get_visible());
  EXPECT_TRUE(homeRoute->widget().get_visible());
}

TEST_F(NavigatorTest, FocusMovesIntoThePopupAndComesBack) {
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  firstPage_->add(*entry);
  // The page was already shown when the entry was added, so the entry needs a show of its own
  // before it can take the focus.
  entry->show();
  entry->grab_focus();
  settle(window_);
  ASSERT_EQ(window_.get_focus(), entry);

  Gtk::Button* ok = nullptr;
  navigator_.push(popup("#f4f1ea", true, &ok));
  EXPECT_EQ(window_.get_focus(), ok);
  // Holds if the traversal finds nothing or ends on another widget; it fails only if the focus
  // lands on the entry.
  EXPECT_FALSE(navigator_.child_focus(Gtk::DIR_TAB_FORWARD) && window_.get_focus() == entry)
      << "keyboard traversal does not reach the page under the pop-up";

  navigator_.pop();
  EXPECT_EQ(window_.get_focus(), entry);
}

// A page staged ahead is laid out at the navigator's size and drawn once without being shown; its route later shows
// that widget where it stands. One its owner took back is forgotten: a route of it is placed as any other.
TEST_F(NavigatorTest, AStagedPageIsDrawnUnseenAndItsRouteShowsItWhereItStands) {
  auto staged = std::make_unique<ColourPage>("#aa3333");
  Gtk::Widget* page = staged.get();
  int drawn = 0;
  // Connected before staging so that the first draw is not missed, and ahead of the default
  // handler; returning false lets the page still be drawn.
  auto drawWatch = page->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        ++drawn;
        return false;
      },
      false);
  navigator_.stage(*page);
  ASSERT_TRUE(test::runLoopUntil([&] { return drawn > 0; }));
  EXPECT_FALSE(page->get_mapped()) << "drawn out of sight only";
  EXPECT_EQ(page->get_allocated_width(), navigator_.get_allocated_width());
  EXPECT_EQ(Navigator::routeOf(*page), nullptr);
  EXPECT_EQ(&navigator_.current()->widget(), firstPage_);
  // Kept for comparison after the push: a move to another parent would make GTK unrealize the
  // widget and set it up anew.
  Gtk::Widget* layer = page->get_parent();
  navigator_.push(std::make_unique<PageRoute>(std::move(staged)));
  settle(window_);
  EXPECT_EQ(page->get_parent(), layer) << "shown where it stood";
  EXPECT_TRUE(page->get_mapped());
  EXPECT_EQ(&navigator_.current()->widget(), page);
  // The page stays in the fixture's navigator after this test's locals are gone, so the handler
  // that counts into `drawn` has to go first.
  drawWatch.disconnect();

  auto other = std::make_unique<ColourPage>("#33aa33");
  navigator_.stage(*other);
  // Taken out behind the navigator's back, without unstage, so the push below must not count on
  // finding the page in its layer.
  static_cast<Gtk::Container*>(other->get_parent())->remove(*other);
  Gtk::Widget* taken = other.get();
  navigator_.push(std::make_unique<PageRoute>(std::move(other)));
  settle(window_);
  EXPECT_TRUE(taken->get_mapped());
  EXPECT_EQ(&navigator_.current()->widget(), taken);
}

// The layer holds an input window for each of its pages: a staged one, not yet shown, must not take the clicks
// meant for the page on screen.
TEST_F(NavigatorTest, APageOnScreenKeepsItsClicksWhileAnotherIsStaged) {
  auto staged = std::make_unique<ColourPage>("#aa3333");
  navigator_.stage(*staged);
  // GTK reports a width of 1 for a widget that has no allocation yet, so more than 1 means that
  // the staged page has been laid out.
  ASSERT_TRUE(test::runLoopUntil([&] { return staged->get_allocated_width() > 1; }));
  settle(window_);
  test::clickMiddleOf(window_, *firstPage_);
  EXPECT_TRUE(test::runLoopUntil([&] { return firstPage_->clicks > 0; })) << "the staged page took the click";
  EXPECT_EQ(staged->clicks, 0);
  navigator_.unstage(*staged);
  // Unstaging leaves the page in its parent while `staged` still owns it, so it is taken out
  // before the pointer deletes it.
  static_cast<Gtk::Container*>(staged->get_parent())->remove(*staged);
}

TEST_F(NavigatorTest, PageFadesInThenHidesThePageBelow) {
  // Switched on only now, so the fixture's own page is already in place and just the new one
  // fades.
  setMotionEnabled(true);
  auto page = std::make_unique<PageRoute>(std::make_unique<ColourPage>("#888888"));
  Route* route = page.get();
  navigator_.push(std::move(page));
  bool shown = false;
  // No loop has run since the push, so the fade cannot have finished before this handler is
  // connected.
  auto shownWatch = route->onShown([&] { shown = true; });
  EXPECT_FALSE(route->isShown());
  EXPECT_LT(route->widget().get_opacity(), 0.5);
  EXPECT_TRUE(firstPage_->get_visible()) << "the page below shows through while the new one fades in";
  ASSERT_TRUE(test::runLoopUntil([&] { return !route->fade().running(); }));
  EXPECT_DOUBLE_EQ(route->widget().get_opacity(), 1.0);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(route->isShown());
  // The page below is hidden only once the fade has ended; until then it has to show through.
  EXPECT_FALSE(firstPage_->get_visible());

  navigator_.pop();
  EXPECT_TRUE(firstPage_->get_visible()) << "uncovered at once, under the leaving page";
  ASSERT_TRUE(test::runLoopUntil([&] { return route->widget().get_parent() == nullptr; }));
}

// The frame after the push already draws the page fading in, a frame under way: a fade that spent that frame at
// nothing would show the page a frame late. Pushed after the window drew nothing for a while, as a page that
// follows a timer is.
TEST_F(NavigatorTest, APageFadingInShowsInTheFirstFrameAfterItsPush) {
  setMotionEnabled(true);
  auto page = std::make_unique<ColourPage>("#888888");
  GdkFrameClock* clock = window_.get_frame_clock()->gobj();
  // A pause with nothing to draw, so that the push does not fall into a run of frames already
  // going.
  test::runLoopFor(std::chrono::milliseconds(40));
  std::optional<std::pair<gint64, double>> firstDrawn;  // the frame and the opacity
  auto drawWatch = page->signal_draw().connect(
      [&, widget = page.get()](const Cairo::RefPtr<Cairo::Context>&) {
        if (!firstDrawn) firstDrawn.emplace(gdk_frame_clock_get_frame_counter(clock), widget->get_opacity());
        return false;
      },
      false);
  // Read just before the push: if the counter stands at 12 here, the page must first be drawn in
  // frame 13, with an opacity above zero.
  const gint64 pushedAfter = gdk_frame_clock_get_frame_counter(clock);
  navigator_.push(std::make_unique<PageRoute>(std::move(page)));
  ASSERT_TRUE(test::runLoopUntil([&] { return firstDrawn.has_value(); }));
  EXPECT_EQ(firstDrawn->first, pushedAfter + 1);
  EXPECT_GT(firstDrawn->second, 0.0);
}

TEST_F(NavigatorTest, APopupOnItsWayOutLetsClicksReachThePageUnderIt) {
  // Shown at once (no motion yet); a long exit, so the clicks land while the scrim is still drawn.
  auto first = std::make_unique<PopupRoute>(card("#f4f1ea"), PopupOptions{Gdk::RGBA("rgba(10,20,30,0.5)"), "Dismiss",
                                                                          true, std::chrono::seconds(30)});
  navigator_.push(std::move(first));
  settle(window_);
  clickAt(window_, 600, 400);
  EXPECT_EQ(firstPage_->clicks, 0) << "the scrim of the shown popup keeps the click";
  ASSERT_EQ(navigator_.depth(), 1u) << "the click dismissed it";

  // Closed from a key or a control of its own, with the pointer then moved onto the page.
  auto second = std::make_unique<PopupRoute>(card("#f4f1ea"), PopupOptions{Gdk::RGBA("rgba(10,20,30,0.5)"),
                                                                           "Dismiss", true, std::chrono::seconds(30)});
  Route* again = second.get();
  navigator_.push(std::move(second));
  settle(window_);
  // Switched on after the pop-up has appeared, so it came up at once and only its exit is
  // animated.
  setMotionEnabled(true);
  navigator_.maybePop();
  settle(window_);
  ASSERT_NE(again->widget().get_parent(), nullptr) << "still fading out";
  clickAt(window_, 20, 20);
  EXPECT_TRUE(test::runLoopUntil([&] { return firstPage_->clicks == 1; }));
  // With an exit of 30 seconds the pop-up is still in place, which shows that the click went
  // through it and did not just come after it had gone.
  EXPECT_NE(again->widget().get_parent(), nullptr);
}

TEST_F(NavigatorTest, ScreenshotOfAPopupOverAPage) {
  navigator_.push(popup());
  settle(window_);
  auto shot = test::saveScreenshot(window_, "navigator_popup_scrim");
  ASSERT_TRUE(shot);
  // The page's blue under a half-black scrim, and the card unshaded in the middle.
  auto scrim = test::pixelAt(shot, 20, 20);
  // At half opacity each channel is the mean of page and scrim: blue (151 + 30) / 2 = 90 and red
  // (42 + 10) / 2 = 26. The margin of 3 allows for rounding.
  EXPECT_NEAR(scrim.b, (0x97 + 30) / 2, 3);
  EXPECT_NEAR(scrim.r, (0x2a + 10) / 2, 3);
  // At 220, 160: inside the card, near its corner and clear of the button in the middle.
  EXPECT_EQ(test::pixelAt(shot, 320 - 100, 210 - 50), (test::Rgb{0xf4, 0xf1, 0xea}));
}

}  // namespace
}  // namespace zelvo::ui

namespace zelvo::ui {
namespace {

// A side panel: a pop-up whose barrier does not dismiss, holding a navigator of its own. It closes itself on
// Escape while its route is current, and when its own stack runs empty.
class SidePanelBody : public Gtk::Box {
 public:
  SidePanelBody() {
    set_size_request(240, -1);
    set_halign(Gtk::ALIGN_END);
    pack_start(pages, true, true);
    // Pushed before the observer is connected, so the panel does not hear of its own first page.
    pages.push(std::make_unique<PageRoute>(std::make_unique<Gtk::Button>("first page")));
    emptied_ = pages.observe([this](const RouteEvent&) {
      if (pages.depth() == 0) close();
    });
    signal_key_press_event().connect([this](GdkEventKey* event) {
      // Looked up for each key, because the panel is built before the route that will hold it.
      Route* route = Navigator::routeOf(*this);
      // Returning false passes the key on, for instance when a sheet covers the panel and should
      // get Escape itself.
      if (event->keyval != GDK_KEY_Escape || !route || !route->isCurrent()) return false;
      close();
      return true;
    });
    show_all();
  }
  void close() {
    // Asks the outer navigator to remove this route wherever it stands in the stack. The check for
    // an active route makes a call without effect once the panel has left, or before it has a
    // route.
    if (Route* route = Navigator::routeOf(*this); route && route->isActive()) route->navigator()->remove(*route);
  }
  Navigator pages;

 private:
  ScopedConnection emptied_;
};

PopupOptions panelOptions() { return {Gdk::RGBA("rgba(0,0,0,0.3)"), "Close", false}; }

TEST_F(NavigatorTest, SidePanelKeepsItsOwnStackAndEscapeReachesTheTopFirst) {
  auto body = std::make_unique<SidePanelBody>();
  SidePanelBody* panel = body.get();
  navigator_.push(std::make_unique<PopupRoute>(std::move(body), panelOptions()));
  settle(window_);
  // `of` gives the nearest navigator around a widget and `rootOf` the outermost, so a page inside
  // the panel leads to both stacks.
  EXPECT_EQ(Navigator::of(*panel->pages.current()->widget().get_parent()), &panel->pages);
  EXPECT_EQ(Navigator::rootOf(panel->pages.current()->widget()), &navigator_);

  // A sheet above the panel takes the first Escape; the panel, current again, the second.
  navigator_.push(popup());
  settle(window_);
  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return navigator_.depth() == 2; }));
  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return navigator_.depth() == 1; }));

  // A panel whose only page pops itself closes.
  auto again = std::make_unique<SidePanelBody>();
  panel = again.get();
  navigator_.push(std::make_unique<PopupRoute>(std::move(again), panelOptions()));
  // The inner pop empties the panel's stack, its observer calls close, and that removes the panel
  // from the outer stack, all before this call returns.
  panel->pages.pop();
  EXPECT_EQ(navigator_.depth(), 1u);
}

}  // namespace
}  // namespace zelvo::ui
