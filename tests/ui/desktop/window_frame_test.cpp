/*
 * Covers a frame that paints its own ground around one child, and the static title and action
 * values through which others learn of changes. The colours are checked both in a picture and in
 * the child's style.
 */
#include "ui/desktop/window_frame.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "support/ui/gtk_test.h"

namespace zelvo::ui {
namespace {

TEST(WindowFrame, PaintsItsGroundAndGivesItsTextColourToTheContent) {
  auto label = std::make_unique<Gtk::Label>("Pixel 7");
  auto* text = label.get();
  Gtk::Window window;
  window.set_default_size(200, 120);
  WindowFrame frame(std::move(label), theme::Color::fromArgb(0xFF080A0A), theme::Color::fromArgb(0xFFB9BDB5));
  window.add(frame);
  test::showAndWaitForDraw(window);
  auto picture = test::saveScreenshot(window, "window_frame_viewer_colours");
  ASSERT_TRUE(picture);
  EXPECT_EQ(test::pixelAt(picture, 2, 2), (test::Rgb{0x08, 0x0A, 0x0A}));
  const auto colour = text->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  // The getters return 16 bits per channel, so 0xB9B9 shifted right by 8 gives 0xB9.
  EXPECT_EQ(colour.get_red_u() >> 8, 0xB9);
  EXPECT_EQ(colour.get_green_u() >> 8, 0xBD);
  EXPECT_EQ(colour.get_blue_u() >> 8, 0xB5);
  EXPECT_EQ(&frame.child(), text);
  window.remove();
}

TEST(WindowFrame, PublishesTitleAndActionsToListeners) {
  int told = 0;
  auto connection = WindowFrame::actions.addListener([&] { ++told; });
  WindowFrame::actions.set(TitleBarActions{.canGoBack = true});
  WindowFrame::actions.set(std::nullopt);
  EXPECT_EQ(told, 2);
  auto titleConnection = WindowFrame::title.addListener([&] { ++told; });
  WindowFrame::title.set("Pixel 7");
  WindowFrame::title.set("Pixel 7");
  // The counter stood at 2 after the actions; the first title makes it 3 and the equal second one
  // tells nobody.
  EXPECT_EQ(told, 3);
  WindowFrame::title.set(std::nullopt);
}

}  // namespace
}  // namespace zelvo::ui
