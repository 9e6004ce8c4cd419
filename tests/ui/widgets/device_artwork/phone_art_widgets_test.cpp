/*
 * Puts the decorative phone widgets into real GTK windows and checks their allocated sizes, some
 * pixels and whether they animate. Motion and palette are process-wide settings that the tests
 * change, so the fixture's teardown puts both back for whatever runs next. Bundled fonts are
 * registered once, before the first test. One test holds motion still to make its pixels
 * repeatable, and the other allows it and reads the animation state from the drawn artwork.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/artwork/device_artwork.h"
#include "core/theme/app_colors.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/motion.h"
#include "ui/widgets/device_artwork/device_artwork_view.h"
#include "ui/widgets/device_artwork/empty_device_illustration.h"
#include "ui/widgets/device_artwork/mock_android_home.h"
#include "ui/widgets/device_artwork/signal_glyph.h"
#include "ui/theme/fonts.h"
#include "../kit_window.h"

namespace zelvo::ui {
namespace {

using artwork::ArtworkDetail;
using artwork::ArtworkTier;
using artwork::DeviceArtwork;

class PhoneArtWidgets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }
  void TearDown() override {
    overrideReducedMotion(std::nullopt);
    theme::AppColors::setPalette(theme::AppPalette::dark());
  }
};

// The decorative phones of the store and the provisioning screen, the empty-list drawing and the home screen, in
// one window as users meet them.
TEST_F(PhoneArtWidgets, ShowInAWindow) {
  overrideReducedMotion(true);
  const auto& palette = theme::AppPalette::light();
  theme::AppColors::setPalette(palette);
  Gtk::Window window;
  kit_test::paintGround(window, palette);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 24);
  row.set_border_width(24);
  DeviceArtworkView store({.width = 92, .height = 162, .tier = artwork::tierForRank(3, 4)});
  DeviceArtworkView building({.width = 96, .height = 168, .detail = ArtworkDetail::provisioning});
  DeviceArtworkView ready({.width = 132, .height = 231, .tier = ArtworkTier::polished});
  SignalGlyph glyph(34);
  EmptyDeviceIllustration empty;
  MockAndroidHome home("21:42", "Thursday, August 13");
  home.set_size_request(220, 470);
  // Start alignment keeps each widget at its own height. With GTK's default fill, the row would
  // stretch them to at least the 470 pixels requested for the home screen, and the 162 expected of
  // the store phone would fail.
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{&store, &building, &ready, &glyph, &empty, &home}) {
    widget->set_valign(Gtk::ALIGN_START);
    row.pack_start(*widget, Gtk::PACK_SHRINK);
  }
  window.add(row);
  window.show_all();
  test::showAndWaitForDraw(window);
  test::runLoopFor(std::chrono::milliseconds(100));
  auto shot = test::saveScreenshot(window, "phone_art_widgets");

  EXPECT_EQ(store.get_allocated_width(), 92);
  EXPECT_EQ(store.get_allocated_height(), 162);
  EXPECT_EQ(empty.get_allocated_width(), 150);
  int x = 0, y = 0;
  // The screenshot covers the whole window, so the widget's own origin is first translated into
  // window coordinates. Adding 48 then lands halfway across the 96 pixel wide phone.
  building.translate_coordinates(window, 0, 0, x, y);
  // The building sweep's ground, still while motion is off.
  EXPECT_TRUE(kit_test::near(test::pixelAt(shot, x + 48, y + 120), artwork::kFillingGround, 2));
  glyph.translate_coordinates(window, 0, 0, x, y);
  EXPECT_TRUE(kit_test::near(test::pixelAt(shot, x + 17, y + 22), palette.accent, 8));
}

TEST_F(PhoneArtWidgets, ShownPhonesAnimateOnTheFrameClockWhileMotionIsAllowed) {
  overrideReducedMotion(false);
  Gtk::Window window;
  DeviceArtworkView robot({.width = 96, .height = 168, .detail = ArtworkDetail::off, .restarting = true});
  window.add(robot);
  window.show_all();
  test::showAndWaitForDraw(window);
  EXPECT_TRUE(robot.drawn().isAnimating());
  // The new options leave out restarting, so one live widget must go from moving to still without
  // being rebuilt.
  robot.setArtwork({.width = 96, .height = 168, .detail = ArtworkDetail::clock});
  EXPECT_FALSE(robot.drawn().isAnimating());  // the wallpaper does not move
}

}  // namespace
}  // namespace zelvo::ui
