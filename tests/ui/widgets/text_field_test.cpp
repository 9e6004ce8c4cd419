/*
 * Checks a text field against its controller, its limit and its drawn border. Text set on the
 * controller reaches the entry and the counter unchanged, while an edit in the entry is cut to the
 * limit on its way to the controller. The fixture stacks the fields in one column of a real
 * window. Border colours are read from screenshots, so those tests wait until the box has stopped
 * changing before they take a picture.
 */
#include "ui/widgets/app_text_field.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

using test::settle;
using theme::AppColors;

// The unit may take several bytes, as an emoji does, so the result's size() can be larger than the
// count; zero times gives an empty string.
std::string repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// Theme channels run from 0 to 1 and are scaled and rounded to 0 to 255, so 0.5 becomes 128. All
// three channels must lie within the tolerance, which allows for rounding in drawing.
bool near(test::Rgb a, theme::Color b, int tolerance = 3) {
  const auto channel = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  return std::abs(a.r - channel(b.red)) <= tolerance && std::abs(a.g - channel(b.green)) <= tolerance &&
         std::abs(a.b - channel(b.blue)) <= tolerance;
}

class TextFieldTest : public testing::Test {
 protected:
  TextFieldTest() {
    registerBundledFonts();
    installPaletteStyles();
    column_.set_border_width(24);
    column_.set_spacing(18);
    window_.add(column_);
    // A default height of 0 leaves the height to what the column asks for.
    window_.set_default_size(420, 0);
  }

  // The fields are held by pointer, so a returned reference stays good when the vector grows. Each
  // one is shown here because tests also add fields after the window is up.
  AppTextField& add(TextController& controller, AppTextField::Options options) {
    fields_.push_back(std::make_unique<AppTextField>(controller, std::move(options)));
    column_.pack_start(*fields_.back(), false, false);
    fields_.back()->show();
    return *fields_.back();
  }

  void show() { test::showAndWaitForDraw(window_); }

  Gtk::Window window_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<AppTextField>> fields_;
};

TEST_F(TextFieldTest, CounterAndLimitCountCodePoints) {
  TextController controller;
  AppTextField& field = add(controller, {.label = "Message", .maxRunes = 100});
  show();

  // With a limit of 100 there is no counter at 79; it appears at 80 but does not yet count as
  // being at the limit.
  controller.setText(repeat("x", 79));
  EXPECT_EQ(field.counterText(), std::nullopt);
  controller.setText(repeat("x", 80));
  EXPECT_EQ(field.counterText(), "80/100");
  EXPECT_FALSE(field.counterAtLimit());
  controller.setText(repeat("x", 100));
  EXPECT_TRUE(field.counterAtLimit());

  // A paste that would make 120 keeps the first 100 code points, the caret at the end.
  controller.setText(repeat("x", 80));
  Gtk::Entry& entry = *field.entry();
  // Position -1 means the end of the text, so the paste lands after the 80 characters already
  // there.
  entry.set_position(-1);
  Gtk::Clipboard::get()->set_text(repeat("p", 40));
  entry.paste_clipboard();
  // The clipboard hands its text over through the main loop, so the paste has not happened yet
  // when the call returns. Of its 40 characters 100 - 80 = 20 fit.
  ASSERT_TRUE(test::runLoopUntil([&] { return controller.text().size() > 80; }));
  EXPECT_EQ(controller.text(), repeat("x", 80) + repeat("p", 20));
  EXPECT_EQ(entry.get_position(), 100);
  EXPECT_EQ(field.counterText(), "100/100");

  // Emoji outside the basic plane count once each.
  TextController emoji;
  AppTextField& small = add(emoji, {.maxRunes = 6});
  settle(window_);
  int at = 0;
  // The length is given in bytes, 8 emoji of 4 bytes making 32, while the limit counts code
  // points: 6 emoji stay, which is 24 bytes. A limit in bytes would keep just one.
  small.entry()->insert_text(repeat("\U0001F600", 8), static_cast<int>(repeat("\U0001F600", 8).size()), at);
  EXPECT_EQ(emoji.text(), repeat("\U0001F600", 6));

  // Text set by the caller is not cut until the next edit; its counter shows the overflow.
  controller.setText(repeat("y", 110));
  EXPECT_EQ(field.counterText(), "110/100");
  EXPECT_EQ(entry.get_text(), repeat("y", 110));
  // Deleting one of 110 leaves 109, still too many, so this edit also brings the text down to 100.
  entry.delete_text(0, 1);
  EXPECT_EQ(controller.text(), repeat("y", 100));
}

TEST_F(TextFieldTest, FloatingLabelErrorAndReveal) {
  TextController name, password, broken;
  AppTextField& named = add(name, {.hint = "Pixel", .label = "Phone name"});
  AppTextField& secret = add(password, {.hint = "Password", .obscure = true});
  AppTextField& failing = add(broken, {.hint = "Coupon", .label = "Coupon", .error = "This coupon has expired.",
                                       .errorActionLabel = "Try another", .onErrorAction = [] {}});
  show();

  EXPECT_EQ(named.floatingLabel(), std::nullopt) << "an empty field shows only its hint";
  // Measured while the field is empty, to compare with the position once the label floats.
  const int emptyTop = named.textTop();
  named.entry()->set_text("A");
  settle(window_);
  EXPECT_EQ(named.floatingLabel(), "Phone name");
  EXPECT_EQ(named.textTop() - emptyTop, 7) << "the text moves down by 7 under the floating label";
  // The accessible name comes from the label, not from the hint "Pixel".
  EXPECT_EQ(named.entry()->get_accessible()->get_name(), "Phone name");

  EXPECT_TRUE(secret.isMasked());
  EXPECT_FALSE(secret.entry()->get_visibility());
  ASSERT_NE(secret.revealButton(), nullptr);
  EXPECT_EQ(secret.revealButton()->get_accessible()->get_name(), "Show password");
  int x = 0, y = 0;
  // Clicks are given in window coordinates, so a point 17 by 17 inside the button is translated
  // first.
  secret.revealButton()->translate_coordinates(window_, 17, 17, x, y);
  test::clickAt(window_, x, y);
  settle(window_);
  EXPECT_FALSE(secret.isMasked());
  EXPECT_TRUE(secret.entry()->get_visibility());
  EXPECT_EQ(secret.revealButton()->get_accessible()->get_name(), "Hide password");

  // An error keeps its border while focused, and no focus glow.
  ASSERT_NE(failing.errorLine(), nullptr);
  EXPECT_EQ(failing.errorLine()->text(), "This coupon has expired.");
  failing.grabFocus();
  settle(window_);
  // Moving the focus can change the boxes of both the field that loses it and the one that gains
  // it, and a picture taken midway would show a blend of colours.
  ASSERT_TRUE(test::runLoopUntil([&] { return !named.boxChanging() && !failing.boxChanging(); }));
  ASSERT_TRUE(failing.hasFocus());
  int fx = 0, fy = 0;
  // Offset 0 across and 26 down is a point on the left border, beside the text and below the
  // rounded corner. Two pixels further left is outside the box, where a glow would show.
  failing.translate_coordinates(window_, 0, 26, fx, fy);
  auto picture = test::saveScreenshot(window_, "text_fields");
  EXPECT_TRUE(near(test::pixelAt(picture, fx, fy), AppColors::error()));
  // The wide tolerance makes this check stricter: even a colour within 40 of the accent would
  // count as a glow.
  EXPECT_FALSE(near(test::pixelAt(picture, fx - 2, fy), AppColors::accent(), 40)) << "no glow";

  // Focus without an error draws the accent border and its glow.
  named.grabFocus();
  settle(window_);
  ASSERT_TRUE(test::runLoopUntil([&] { return !named.boxChanging() && !failing.boxChanging(); }));
  settle(window_);
  named.translate_coordinates(window_, 0, 26, fx, fy);
  picture = test::saveScreenshot(window_, "text_fields_focused");
  EXPECT_TRUE(near(test::pixelAt(picture, fx, fy), AppColors::accent()));
}


TEST_F(TextFieldTest, TheBorderTurnsToTheErrorColourFrameByFrame) {
  TextController code;
  AppTextField& field = add(code, {.hint = "Code", .label = "Code"});
  show();
  // Shown, the field may take the focus: let that change end first.
  ASSERT_TRUE(test::runLoopUntil([&] { return !field.boxChanging(); }));
  const theme::FieldOutline rest = field.shownOutline();
  // Which colour the field rests in depends on whether showing the window gave it the focus, so
  // both are allowed for.
  EXPECT_EQ(rest.border, (field.hasFocus() ? AppColors::accent() : AppColors::border()));

  // Each frame's look, sampled on the field's own frame clock while the change runs.
  std::vector<theme::Color> frames;
  // Returning true keeps the callback running on each frame. It writes to a local vector, so it is
  // removed below before that goes out of scope.
  const guint tick = field.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    frames.push_back(field.shownOutline().border);
    return true;
  });
  field.setOptions({.hint = "Code", .label = "Code", .error = "That code is not right."});
  EXPECT_TRUE(field.boxChanging());
  EXPECT_EQ(field.shownOutline().border, rest.border) << "the change starts from the look shown";
  ASSERT_TRUE(test::runLoopUntil([&] { return !field.boxChanging(); }));
  field.remove_tick_callback(tick);
  EXPECT_EQ(field.shownOutline().border, AppColors::error());

  // From the old colour toward the error colour, never back, never beyond.
  ASSERT_FALSE(frames.empty());
  // How far a colour has come, judged by red alone: 0 is the resting border and 1 the error
  // colour. Were red to go from 0.2 to 0.8, a frame at 0.5 would give 0.5. The two reds must
  // differ, or this divides by zero.
  const auto progress = [&](const theme::Color& c) {
    return (c.red - rest.border.red) / (AppColors::error().red - rest.border.red);
  };
  // The first sampled frame still shows the resting look; the tiny margins here and below absorb
  // rounding.
  EXPECT_NEAR(progress(frames.front()), 0, 1e-9);
  double last = 0;
  for (const auto& c : frames) {
    EXPECT_GE(progress(c), last - 1e-9);
    EXPECT_LE(progress(c), 1 + 1e-9);
    last = progress(c);
  }
  settle(window_);
  int fx = 0, fy = 0;
  field.translate_coordinates(window_, 0, 26, fx, fy);
  const auto picture = test::saveScreenshot(window_, "text_field_error_faded_in");
  EXPECT_TRUE(near(test::pixelAt(picture, fx, fy), AppColors::error()));
}

TEST_F(TextFieldTest, AMaskedFieldGoesQuietly) {
  // The suite fails any test on a toolkit warning or critical: destroying a masked field must raise none.
  TextController password;
  add(password, {.hint = "Password", .obscure = true});
  show();
  // The field leaves the column first and is destroyed by the pop_back; the controller lives on
  // and serves the next field.
  column_.remove(*fields_.back());
  fields_.pop_back();
  settle(window_);
  // Unmasking and masking again rebuilds the reveal button; that too is quiet.
  AppTextField& again = add(password, {.hint = "Password", .obscure = true});
  // Options are replaced as a whole, so leaving out .obscure is what unmasks the field.
  again.setOptions({.hint = "Password"});
  again.setOptions({.hint = "Password", .obscure = true});
  settle(window_);
}

}  // namespace
}  // namespace zelvo::ui
