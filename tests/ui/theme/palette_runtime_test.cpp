#include "ui/theme/palette_runtime.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_css.h"
#include "ui/theme/pango_text.h"
#include "core/theme/app_text.h"

#include <array>
#include <cmath>

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppPalette;
using theme::AppText;

test::Rgb rgbOf(theme::Color color) {
  const auto argb = color.argb();
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

class PaletteRuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    applyPalette(AppPalette::dark());
    installPaletteStyles();
  }
  void TearDown() override { applyPalette(AppPalette::dark()); }
};

TEST_F(PaletteRuntimeTest, CssNamesEveryRoleWithItsColour) {
  const std::string css = paletteCss(AppPalette::light());
  EXPECT_NE(css.find("@define-color bg rgba(255,255,255,1.0000);"), std::string::npos);
  EXPECT_NE(css.find("@define-color scrim rgba(0,0,0,0.3020);"), std::string::npos);  // 0x4D
  EXPECT_NE(css.find("@define-color accentSoft rgba(45,58,31,0.1200);"), std::string::npos);
  EXPECT_NE(css.find(".fg-textMuted { color: @textMuted; }"), std::string::npos);
  // GTK accepts it as it is.
  auto provider = Gtk::CssProvider::create();
  EXPECT_NO_THROW(provider->load_from_data(css));
}

// One swap changes what CSS paints and what a Cairo painter paints, without the widgets doing anything.
TEST_F(PaletteRuntimeTest, SwitchingThePaletteRedrawsCssAndPainters) {
  Gtk::Window window;
  window.set_default_size(240, 120);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL);
  Gtk::Label styled("  ");
  styled.set_size_request(120, 120);
  styled.get_style_context()->add_class("bg-surface3");
  Gtk::DrawingArea painted;
  painted.set_size_request(120, 120);
  int paints = 0;
  painted.signal_draw().connect([&paints](const Cairo::RefPtr<Cairo::Context>& cr) {
    ++paints;
    setSourceColor(cr->cobj(), AppColors::accent());
    cr->paint();
    return true;
  });
  row.pack_start(styled);
  row.pack_start(painted);
  window.add(row);
  test::showAndWaitForDraw(window);

  auto before = test::saveScreenshot(window, "palette_dark");
  EXPECT_EQ(test::pixelAt(before, 60, 60), rgbOf(AppPalette::dark().surface3));
  EXPECT_EQ(test::pixelAt(before, 180, 60), rgbOf(AppPalette::dark().accent));

  int changes = 0;
  auto listening = onPaletteChanged([&changes] { ++changes; });
  const int paintsBefore = paints;
  EXPECT_TRUE(applyPalette(AppPalette::light()));
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(test::runLoopUntil([&] { return paints > paintsBefore; }));
  Gdk::Display::get_default()->sync();
  test::drainLoop();

  auto after = test::saveScreenshot(window, "palette_light");
  EXPECT_EQ(test::pixelAt(after, 60, 60), rgbOf(AppPalette::light().surface3));
  EXPECT_EQ(test::pixelAt(after, 180, 60), rgbOf(AppPalette::light().accent));

  // The same palette again is no swap.
  EXPECT_FALSE(applyPalette(AppPalette::light()));
  EXPECT_EQ(changes, 1);
}

// The colour a label's attributes draw its text in, as 8-bit channels and alpha.
std::array<int, 4> foregroundOf(Gtk::Label& label) {
  std::array<int, 4> colour{-1, -1, -1, 255};
  PangoAttrIterator* at = pango_attr_list_get_iterator(gtk_label_get_attributes(label.gobj()));
  if (auto* fg = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(at, PANGO_ATTR_FOREGROUND))) {
    colour = {fg->color.red >> 8, fg->color.green >> 8, fg->color.blue >> 8, 255};
  }
  if (auto* alpha = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(at, PANGO_ATTR_FOREGROUND_ALPHA))) {
    colour[3] = alpha->value >> 8;
  }
  pango_attr_iterator_destroy(at);
  return colour;
}
std::array<int, 4> channels(theme::Color color) {
  const auto rgb = rgbOf(color);
  return {rgb.r, rgb.g, rgb.b, static_cast<int>(std::lround(color.alpha * 65535)) >> 8};
}

// Text colours live in a label's attributes: a swap gives each styled label its roles' colours in the new palette,
// at the same strength, and leaves alone a colour that is no role and a label styled after the swap.
TEST_F(PaletteRuntimeTest, StyledLabelsTakeTheirRolesColoursInTheNewPalette) {
  const theme::TextStyle base = AppText::bodyFace(400, 13, 18);
  const theme::Color own{0, 0.8, 0.4, 1};
  Gtk::Label primary("Primary"), faint("Faint"), fixed("Fixed"), later("Later");
  applyTextStyle(primary, base.withColor(AppColors::textPrimary()));
  applyTextStyle(faint, base.withColor(AppColors::textSecondary().withAlphaScaled(0.5)));
  applyTextStyle(fixed, base.withColor(own));
  {
    Gtk::Label gone("Gone");
    applyTextStyle(gone, base.withColor(AppColors::textPrimary()));
  }

  ASSERT_TRUE(applyPalette(AppPalette::light()));
  EXPECT_EQ(foregroundOf(primary), channels(AppPalette::light().textPrimary));
  EXPECT_EQ(foregroundOf(faint), channels(AppPalette::light().textSecondary.withAlphaScaled(0.5)));
  EXPECT_EQ(foregroundOf(fixed), channels(own));
  // Styled in the new palette: its colour stands; the next swap takes it along with the rest.
  applyTextStyle(later, base.withColor(AppColors::textMuted()));
  EXPECT_EQ(foregroundOf(later), channels(AppPalette::light().textMuted));

  ASSERT_TRUE(applyPalette(AppPalette::dark()));
  EXPECT_EQ(foregroundOf(primary), channels(AppPalette::dark().textPrimary));
  EXPECT_EQ(foregroundOf(later), channels(AppPalette::dark().textMuted));
}

}  // namespace
}  // namespace zelvo::ui
