/*
 * Drives the welcome slides as a user would and checks where each way out leads: alone in the
 * window, as one half of a split that reports through callbacks, and as a preview lying over
 * another page. Clicks go through window coordinates, and results are read from the carousel's
 * slide, the navigator's depth and the title on top. Motion and the page table are process-wide,
 * so the fixture sets both before a test and puts them back after it. The last test needs no
 * window and paints the cloud into an image in memory.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/welcome/welcome_screen.h"
#include "ui/screens/welcome/welcome_slide.h"

namespace zelvo::test {
namespace {

class WelcomeScreenTest : public AppWindowFixture {
 protected:
  WelcomeScreenTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
  }
  ~WelcomeScreenTest() override {
    ui::setMotionEnabled(true);
    ui::Pages::clear();
  }

  ui::WelcomeScreen& open(ui::WelcomeScreen::Options options = {}) {
    auto screen = std::make_unique<ui::WelcomeScreen>(std::move(options), time.clock);
    // Taken before the move, since the unique_ptr is empty afterwards while the screen lives on in
    // the window.
    ui::WelcomeScreen& shown = *screen;
    openPage(std::move(screen));
    return shown;
  }
  void tap(Gtk::Widget& widget) {
    int x = 0, y = 0;
    // The click is sent to the window, so the widget's middle is converted to window coordinates
    // first. This needs a finished layout.
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    clickAt(window, x, y);
    test::settle(window);
    runLoopFor(std::chrono::milliseconds(250));  // the dots' 200 ms change, for the screenshots
  }
  // Searches the current page depth first and returns the text of the first label, which is the
  // title in the top bar. Without any label the result is empty.
  std::string currentTitle() {
    auto* header = dynamic_cast<Gtk::Container*>(&navigator.current()->widget());
    std::vector<Gtk::Widget*> todo{header};
    while (!todo.empty()) {
      Gtk::Widget* widget = todo.back();
      todo.pop_back();
      if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
      if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
        auto children = container->get_children();
        // Pushed in reverse because the last entry is taken first: of children A, B and C, A is
        // looked at next, with everything inside it, before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
      }
    }
    return {};
  }
};

TEST_F(WelcomeScreenTest, AloneNextTwiceThenGetStartedOpensRegistrationAbove) {
  resize(760, 760);
  auto& screen = open();
  screenshot("welcome_slide_1");
  ASSERT_NE(screen.nextButton(), nullptr);
  EXPECT_TRUE(screen.skipShown());
  tap(*screen.nextButton());
  EXPECT_EQ(screen.carousel().shownSlide(), 1);
  EXPECT_FALSE(screen.skipShown()) << "Skip shows on the first slide only";
  screenshot("welcome_slide_2");
  tap(*screen.nextButton());
  EXPECT_EQ(screen.carousel().shownSlide(), 2);
  screenshot("welcome_slide_3");
  // On the last slide the same button leads on to registration, which is put above the slides,
  // hence the depth of 2.
  tap(*screen.nextButton());
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2; }));
  EXPECT_EQ(currentTitle(), "Create account");
}

TEST_F(WelcomeScreenTest, ALowWindowScrollsTheSlideInsteadOfGrowingTheWindow) {
  resize(760, 900);
  auto& screen = open();
  test::settle(window);
  // After a tall window the drawing is at its full 250: the page still fits the window's least height.
  int minimum = 0, natural = 0;
  screen.get_preferred_height(minimum, natural);
  EXPECT_LE(minimum, 640);
  resize(420, 640);
  test::settle(window);
  // A page that needed more height would push the window beyond 640, so the equal heights show
  // that the slide gave way.
  EXPECT_EQ(window.get_allocated_height(), 640);
  EXPECT_EQ(screen.get_allocated_height(), 640);
  ASSERT_NE(screen.nextButton(), nullptr);
  int x = 0, y = 0;
  screen.nextButton()->translate_coordinates(window, 0, screen.nextButton()->get_allocated_height(), x, y);
  EXPECT_LE(y, 640) << "the button stays in the window";
  screenshot("welcome_low_window");
}

TEST_F(WelcomeScreenTest, HavingAnAccountReplacesTheSlidesWithSignIn) {
  auto& screen = open();
  ASSERT_NE(screen.haveAccountButton(), nullptr);
  tap(*screen.haveAccountButton());
  // The depth is 1 before the tap as well, so only the title tells that sign-in has taken the
  // slides' place.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1 && currentTitle() == "Sign in"; }));
}

TEST_F(WelcomeScreenTest, SplitHalfHasOnlyDotsAndHandsItsWaysOut) {
  int signIns = 0;
  resize(680, 900);
  auto& screen = open({.onSignIn = [&] { ++signIns; }, .onSignUp = [] {}});
  EXPECT_EQ(screen.nextButton(), nullptr);
  EXPECT_EQ(screen.haveAccountButton(), nullptr);
  EXPECT_FALSE(screen.skipShown());
  tap(screen.dot(2));
  EXPECT_EQ(screen.carousel().shownSlide(), 2);
  screenshot("welcome_split_half");
  screen.carousel().toLogin();
  EXPECT_EQ(signIns, 1);
}

TEST_F(WelcomeScreenTest, PreviewClosesOnEveryWayOut) {
  resize(1000, 800);  // within the test screen, so a click reaches the top bar's right end
  // An empty page underneath, so that closing the preview has something to return to.
  openPage(std::make_unique<Gtk::EventBox>());
  auto preview = std::make_unique<ui::WelcomeScreen>(ui::WelcomeScreen::Options{.preview = true}, time.clock);
  auto& screen = *preview;
  navigator.push(std::make_unique<ui::PageRoute>(std::move(preview)));
  // Waits until the route is shown, not merely pushed, so the click on Skip reaches the preview.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); }));
  test::settle(window);
  EXPECT_EQ(screen.haveAccountButton(), nullptr);
  EXPECT_TRUE(screen.skipShown());
  tap(screen.skipButton());
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));
}

TEST(WelcomeCloud, FillsItsShapeAndOutlinesTheUnion) {
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 250);
  auto* cr = cairo_create(surface);
  ui::paintWelcomeCloud(cr, 300, 250, 0, theme::Color{0.8, 0.7, 0.3, 0.5});
  cairo_destroy(cr);
  // Pending drawing has to be written out before the pixels are read directly.
  cairo_surface_flush(surface);
  const auto alphaAt = [&](int x, int y) {
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // A pixel takes four bytes in native order, so on a little-endian machine the alpha is the
    // last of them.
    return row[x * 4 + 3];
  };
  EXPECT_EQ(alphaAt(2, 2), 0) << "outside the cloud";
  EXPECT_GT(alphaAt(150, 200), 0) << "inside the bar";
  // The top of the middle circle is outlined; where the circle meets the bar inside the union there is no line.
  EXPECT_GT(alphaAt(150, static_cast<int>(0.56 * 250 - 58 + 0.5)), alphaAt(150, static_cast<int>(0.56 * 250 - 50)));
  // Rows 165 and 166 lie where circle and bar overlap; equal alpha means no edge runs between
  // them.
  EXPECT_EQ(alphaAt(150, static_cast<int>(0.66 * 250)), alphaAt(150, static_cast<int>(0.66 * 250) + 1));
  // Only after the last check, because alphaAt reads the surface's own memory.
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace zelvo::test
