/*
 * Checks the single current toast: how a new one replaces it, when it expires, what its action
 * does and how it is announced. Time comes from a virtual clock tied to the window, so the tests
 * step through durations without waiting. The toast and the announcement sink are shared by the
 * whole process, and the fixture clears both after each test.
 */
#include "ui/widgets/toast.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "core/util/virtual_clock.h"
#include "modal_test_support.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"
#include "ui/widgets/announce.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using test::settle;
using test_support::ModalWindow;

class ToastTest : public testing::Test {
 protected:
  ~ToastTest() override {
    // Runs before the members are destroyed, so the toast goes while its window and clock still
    // exist.
    Toast::dismiss();
    setAnnouncementSink(nullptr);
  }

  VirtualClock clock_;
  ModalWindow w_{640, 420};
  // Holds the clock's address, so it stands after the clock and is destroyed before it.
  ClockScope clockScope_{w_.window, &clock_};
};

TEST_F(ToastTest, ANewToastReplacesTheCurrentOneAndLivesItsOwnDuration) {
  Toast::show(w_.navigator, "Proxy in use", {.duration = 10s});
  Gtk::Widget* first = Toast::current();
  ASSERT_NE(first, nullptr);
  clock_.advance(6s);
  Toast::show(w_.navigator, "Direct connection", {.accent = theme::AppColors::warning(), .duration = 8s});
  Gtk::Widget* second = Toast::current();
  EXPECT_NE(second, first);
  settle(w_.window);
  EXPECT_EQ(second->get_parent(), &w_.host) << "in the window's pop-up layer";
  test::saveScreenshot(w_.window, "toast");

  // The first toast would have ended at 10s. The second began at 6s and lives 8s, to 14s. This
  // step reaches 11s, past the first end, and the next one reaches 14s exactly.
  clock_.advance(5s);
  EXPECT_EQ(Toast::current(), second) << "the replaced toast's timer never dismisses the new one";
  clock_.advance(3s);
  EXPECT_EQ(Toast::current(), nullptr);
  Toast::dismiss();  // safe with none shown
}

TEST_F(ToastTest, ActionDismissesFirstThenRuns) {
  int undone = 0;
  Toast::show(w_.navigator, "Phone renamed", {.actionLabel = "Undo", .onAction = [&] {
                                                 // Checked inside the callback, because afterwards
                                                 // one could not tell whether the toast left before
                                                 // or after the action ran.
                                                 EXPECT_EQ(Toast::current(), nullptr);
                                                 ++undone;
                                               }});
  settle(w_.window);
  test::saveScreenshot(w_.window, "toast_with_action");
  // The action sits at the right end of the toast's row.
  const auto rect = w_.host.rectOf(*Toast::current());
  ASSERT_TRUE(rect.has_value());
  // The point is 46 in from the right edge and 40 down: a toast at x 100 and 400 wide is clicked
  // at x 454.
  test::clickAt(w_.window, rect->get_x() + rect->get_width() - 16 - 30, rect->get_y() + 16 + 24);
  ASSERT_TRUE(test::runLoopUntil([&] { return undone == 1; }));

  Toast::show(w_.navigator, "Copied", {.actionLabel = "View"});
  settle(w_.window);
  const auto again = w_.host.rectOf(*Toast::current());
  test::clickAt(w_.window, again->get_x() + again->get_width() - 16 - 30, again->get_y() + 16 + 24);
  ASSERT_TRUE(test::runLoopUntil([&] { return Toast::current() == nullptr; })) << "without onAction it only dismisses";
}

TEST_F(ToastTest, AnnouncesOnceWhereSupportedElseIsTheNotification) {
  Toast::show(w_.navigator, "Saved");
  // With no sink set, the toast carries the notification role itself. With one set, the message
  // goes there and the role is dropped, so it is not announced twice.
  EXPECT_EQ(Toast::current()->get_accessible()->get_role(), Atk::ROLE_NOTIFICATION);

  std::vector<std::string> heard;
  setAnnouncementSink([&](Gtk::Widget&, const std::string& message) { heard.push_back(message); });
  Toast::show(w_.navigator, "Proxy in use");
  EXPECT_EQ(heard, std::vector<std::string>{"Proxy in use"});
  EXPECT_NE(Toast::current()->get_accessible()->get_role(), Atk::ROLE_NOTIFICATION);

  Gtk::Window view;
  LoadingAnnouncer announcer(false, "Plans loaded");
  view.add(announcer);
  // Still not loading, so nothing is said. Speech comes on the step from true to false, with that
  // call's text; the repeat after it is silent.
  announcer.update(false, "Plans loaded");
  announcer.update(true, "Plans loaded");
  announcer.update(true, "Plans loaded");
  announcer.update(false, "12 phones");
  announcer.update(false, "12 phones");
  EXPECT_EQ(heard, (std::vector<std::string>{"Proxy in use", "12 phones"}));
}

}  // namespace
}  // namespace zelvo::ui
