// A conversation's row and status views and the pick chips, in a real window over a signed-in app state of the
// service double, in both palettes.
#include "ui/screens/support/support_status_views.h"

#include <gtest/gtest.h>

#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/screens/support/pick_chip.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/status_label.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using theme::AppColors;
using models::SupportStatus;

// Each test here works in its own signed-in window. A test that needs widgets calls openHost()
// first, which signs in, waits for the phone list and opens a page whose box is kept in `host`. It
// then adds widgets through place() and lets them settle before it measures, clicks or takes a
// picture. ticket() builds conversation models dated against the fixture's clock, so the ages
// shown come out the same on every run.
class SupportStatusViewsTest : public AppWindowFixture {
 protected:
  // The palette is set by a free function and not per window, so the screenshot test's switch to
  // light would otherwise carry over to whatever runs next. A destructor does this even when an
  // ASSERT ends the test early.
  ~SupportStatusViewsTest() override { ui::applyPalette(theme::AppPalette::dark()); }

  void openHost() {
    signInDemo();
    // The rows take the phone's name from this list. Built before it has loaded, a row for a
    // listed phone would look like one whose phone is gone.
    ASSERT_TRUE(runLoopUntil([&] { return state->phones().devicesLoaded(); }));
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    // The plain pointer is taken before openPage() receives the box; from then on the page owns it
    // and `host` just refers to it.
    host = page.get();
    host->set_margin_top(30);
    host->set_margin_start(40);
    host->set_margin_end(900);
    openPage(std::move(page));
  }
  template <class W>
  W& place(std::unique_ptr<W> widget) {
    // The reference has to be taken before release() empties the pointer. Gtk::manage then leaves
    // the widget's lifetime to `host`, so callers may use the result as long as the page stands.
    W& placed = *widget;
    host->pack_start(*Gtk::manage(widget.release()), false, false);
    placed.show();
    return placed;
  }
  models::SupportTicket ticket(SupportStatus status, std::optional<std::string> phone,
                               models::SupportCategory category) {
    // The update time lies five hours before the fixture's clock, which is where the "5h" in the
    // expected row text comes from.
    return {.id = "tk",
            .subject = "The picture freezes after a minute",
            .status = status,
            .category = category,
            .deviceId = std::move(phone),
            .updatedAt = time.clock.now() - 5h};
  }

  Gtk::Box* host = nullptr;
};

TEST_F(SupportStatusViewsTest, RowsFollowThePhoneListAndAccentWhatWaitsOnTheUser) {
  openHost();
  // "ph_test" is on the demo account's list under the name "Test bench", so the row ends with that
  // name and not with the category.
  auto& waiting = place(std::make_unique<ui::SupportRowLabel>(
      ticket(SupportStatus::waitingUser, "ph_test", models::SupportCategory::device)));
  // "ph_gone" is on no list, so the row falls back to the label of its category, "Streaming".
  auto& gone = place(std::make_unique<ui::SupportRowLabel>(
      ticket(SupportStatus::open, "ph_gone", models::SupportCategory::streaming)));
  test::settle(window);
  EXPECT_TRUE(waiting.line().starts_with("Waiting on you · 5h")) << waiting.line();
  EXPECT_TRUE(waiting.line().ends_with(" · Test bench")) << waiting.line();
  // The accent is a length in bytes from the start of the line: 14 for "Waiting on you", so it
  // stops before the dot and the age. A status that does not wait on the user has length 0.
  EXPECT_EQ(waiting.accentLength(), std::string("Waiting on you").size());
  EXPECT_TRUE(gone.line().ends_with(" · Streaming")) << gone.line();
  EXPECT_EQ(gone.accentLength(), 0u);
  EXPECT_GE(waiting.get_allocated_height(), 38);

  // The phone leaves the list: the row names the category instead.
  cloud.phones().remove(fakecloud::kDemoAccountId, "ph_test");
  // The removal above changes the double alone. The app learns of it through this refresh, and the
  // row already on screen must then rewrite its own text without being built again.
  runTask(state->phones().refreshDevices());
  ASSERT_TRUE(runLoopUntil([&] { return waiting.line().ends_with(" · Phone"); })) << waiting.line();
}

TEST_F(SupportStatusViewsTest, StatusTagsTakeTheirDotColourByStatus) {
  const struct {
    SupportStatus status;
    theme::Color dot;
  } cases[] = {
      {SupportStatus::open, AppColors::textMuted()},     {SupportStatus::waitingUser, AppColors::warning()},
      {SupportStatus::waitingAdmin, AppColors::textMuted()}, {SupportStatus::solved, AppColors::online()},
      {SupportStatus::closed, AppColors::offline()},
  };
  // The colour function and the finished tag are checked side by side, so a status added to the
  // enum needs a line in the table above for both.
  for (const auto& one : cases) {
    SCOPED_TRACE(std::string(models::labelOf(one.status)));
    EXPECT_EQ(ui::supportStatusColor(one.status, AppColors::palette()), one.dot);
    EXPECT_EQ(ui::makeSupportStatusTag(one.status)->label(), models::labelOf(one.status));
  }
}

TEST_F(SupportStatusViewsTest, ChipsShowTheirFlagsWithErrorOverAttentionAndAreInertWithoutAnAction) {
  // The four rows are every combination of the two flags. With both set the chip looks exactly as
  // with the error alone, so attention must be tested after error.
  const struct {
    bool attention;
    bool error;
    theme::Color border;
    theme::Color text;
  } cases[] = {
      {false, false, AppColors::divider(), AppColors::textPrimary()},
      {true, false, AppColors::warning().withAlphaScaled(0.5), AppColors::warning()},
      {false, true, AppColors::error(), AppColors::error()},
      {true, true, AppColors::error(), AppColors::error()},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(testing::Message() << "attention " << one.attention << ", error " << one.error);
    // The look is computed from the two flags without a widget, which is why this part can run
    // before openHost().
    const ui::PickChipLook look = ui::pickChipLook(one.attention, one.error);
    EXPECT_EQ(look.border, one.border);
    EXPECT_EQ(look.text, one.text);
  }
  openHost();
  int taps = 0;
  auto& tappable = place(std::make_unique<ui::PickChip>(ui::PickChip::Options{.label = "Phone", .onTap = [&] { ++taps; }}));
  auto& inert = place(std::make_unique<ui::PickChip>(ui::PickChip::Options{.label = "Test bench"}));
  test::settle(window);
  EXPECT_EQ(tappable.get_allocated_height(), 34);
  EXPECT_NE(findWidget<ui::PressScale>(tappable), nullptr);
  // A chip without onTap gets no PressScale, so the missing wrapper is how the test tells an inert
  // chip from a tappable one.
  EXPECT_EQ(findWidget<ui::PressScale>(inert), nullptr);
  EXPECT_EQ(inert.get_accessible()->get_name(), "Test bench");
  // The click aims at the chip's allocated middle, so it has to come after settle() has laid the
  // window out.
  clickMiddleOf(window, tappable);
  EXPECT_TRUE(runLoopUntil([&] { return taps == 1; }));
}

TEST_F(SupportStatusViewsTest, Screenshots) {
  openHost();
  int retries = 0;
  for (SupportStatus status : {SupportStatus::open, SupportStatus::waitingUser, SupportStatus::waitingAdmin,
                               SupportStatus::solved, SupportStatus::closed}) {
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto label = std::make_unique<ui::SupportRowLabel>(ticket(status, "ph_test", models::SupportCategory::device));
    label->set_size_request(280, -1);
    row->pack_start(*Gtk::manage(label.release()), false, false);
    if (status == SupportStatus::waitingUser) row->pack_start(*Gtk::manage(new ui::SupportUnreadDot()), false, false);
    auto tag = ui::makeSupportStatusTag(status);
    tag->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*Gtk::manage(tag.release()), false, false);
    // place() calls show() on the outer widget alone, so the children of a composed row have to be
    // shown here first.
    row->show_all();
    place(std::move(row));
  }
  auto chips = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  // The four chips cover the looks in turn: plain, attention, error and inert.
  chips->pack_start(*Gtk::manage(new ui::PickChip({.label = "Refund", .onTap = [] {}})), false, false);
  chips->pack_start(*Gtk::manage(new ui::PickChip({.label = "Choose a top-up", .onTap = [] {}, .icon = nullptr,
                                                   .attention = true})),
                    false, false);
  chips->pack_start(*Gtk::manage(new ui::PickChip({.label = "Choose a phone", .onTap = [] {}, .error = true})), false,
                    false);
  chips->pack_start(*Gtk::manage(new ui::PickChip({.label = "Test bench"})), false, false);
  chips->show_all();
  place(std::move(chips));
  auto failed = std::make_unique<ui::LoadFailed>("We couldn't load this conversation. Check your connection.",
                                                 [&] { ++retries; });
  failed->set_size_request(320, -1);
  failed->set_halign(Gtk::ALIGN_START);
  auto& retry = place(std::move(failed));
  test::settle(window);
  screenshot("support_status_views_dark");
  // The same widgets stay on screen through the switch, so the second picture also shows whether
  // live widgets follow a palette change.
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_status_views_light");
  // The retry button is pressed after the switch, so its handler must still work in the restyled
  // widget.
  clickMiddleOf(window, *findWidget<ui::SecondaryButton>(retry));
  EXPECT_TRUE(runLoopUntil([&] { return retries == 1; }));
}

}  // namespace
}  // namespace zelvo::test
