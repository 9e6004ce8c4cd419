#include "ui/widgets/app_icon.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/duo_icons.h"
#include "support/ui/gtk_test.h"
#include "ui/widgets/brand_mark.h"

namespace zelvo::ui {
namespace {

using test::pixelAt;
using test::Rgb;

constexpr theme::Color kInk = theme::Color::fromArgb(0xFF2D3A1F);
constexpr Rgb kInkRgb{0x2D, 0x3A, 0x1F};
constexpr Rgb kGround{0xF4, 0xF3, 0xEF};

void style(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Where a widget's top left lies in its window.
std::pair<int, int> origin(Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  return {x, y};
}

bool near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// All shared icons beside their two-tone variants, kept as a picture for people to look at.
TEST(AppIconWindow, DrawsEverySharedIconAndItsVariant) {
  const std::vector<const IconSpec*> rowKeys = {
      &icons::shield, &icons::phone,   &icons::scanFrame, &icons::sparkles, &icons::sliders,  &icons::bell,
      &icons::headset, &icons::book,   &icons::signal,    &icons::link,     &icons::trash,    &icons::wallet,
      &icons::clock,  &icons::document, &icons::lock,     &icons::chat,     &icons::pencil,   &icons::flag,
      &icons::tag,    &icons::picture, &icons::key,       &icons::card,     &icons::download, &icons::folder,
      &icons::calendar, &icons::people, &icons::send};
  const std::vector<const IconSpec*> drawerKeys = {&icons::shield,  &icons::screenshot, &icons::keyboard,
                                                   &icons::soundOn, &icons::soundOff,   &icons::volumeUp,
                                                   &icons::volumeDown, &icons::disconnect};
  std::vector<std::pair<const IconSpec*, const IconSpec*>> pairs;
  for (const IconSpec* key : rowKeys) pairs.emplace_back(key, DuoIcons::forRow(*key));
  for (const IconSpec* key : drawerKeys) pairs.emplace_back(key, DuoIcons::forDrawer(*key));

  Gtk::Window window;
  style(window, "* { background-color: #F4F3EF; }");
  Gtk::Grid grid;
  grid.set_row_spacing(12);
  grid.set_column_spacing(8);
  grid.set_border_width(12);
  std::vector<std::unique_ptr<AppIcon>> shown;
  constexpr int kPairsPerLine = 6;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const int column = static_cast<int>(i % kPairsPerLine) * 3;
    const int line = static_cast<int>(i / kPairsPerLine);
    shown.push_back(std::make_unique<AppIcon>(*pairs[i].first, 48, kInk));
    grid.attach(*shown.back(), column, line);
    shown.push_back(std::make_unique<AppIcon>(*pairs[i].second, 48, kInk));
    grid.attach(*shown.back(), column + 1, line);
    if (column + 2 < kPairsPerLine * 3 - 1) {
      auto gap = Gtk::make_managed<Gtk::Box>();
      gap->set_size_request(16, 1);
      grid.attach(*gap, column + 2, line);
    }
  }
  window.add(grid);
  test::showAndWaitForDraw(window);
  const auto shot = test::saveScreenshot(window, "icons_sheet");
  ASSERT_TRUE(shot);

  // The plain clock (13th pair): its ring at (19.5, 12) on the grid, 39 px right of its box at 48 px; the face
  // inside stays the ground. Its variant fills the face with a light tint.
  const auto [clockX, clockY] = origin(*shown[2 * 12]);
  EXPECT_TRUE(near(pixelAt(shot, clockX + 38, clockY + 24), kInkRgb));
  EXPECT_EQ(pixelAt(shot, clockX + 16, clockY + 24), kGround);
  const auto [duoX, duoY] = origin(*shown[2 * 12 + 1]);
  const Rgb face = pixelAt(shot, duoX + 16, duoY + 24);
  EXPECT_FALSE(near(face, kGround, 5));
  EXPECT_GT(face.r, kInkRgb.r);
}

TEST(AppIconWindow, FollowsTheTextColourAndTheGroundItStandsOn) {
  Gtk::Window window;
  style(window, "* { background-color: #FFFFFF; }");
  Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 0);
  // No colour given: the icon takes the text colour of its place.
  AppIcon plain(icons::clock, 48);
  style(plain, "* { color: #FF0000; }");
  // On a blue row the knob is cut out of the blue, not the default ground.
  Gtk::EventBox row;
  style(row, "* { background-color: #0000FF; }");
  AppIcon sliders(icons::sliders, 48, kInk, std::nullopt, theme::Color::fromArgb(0xFF0000FF));
  row.add(sliders);
  // Same icon, twice the stroke width.
  AppIcon bold(icons::clock, 48, kInk, 3.4);
  box.pack_start(plain, false, false);
  box.pack_start(row, false, false);
  box.pack_start(bold, false, false);
  window.add(box);
  test::showAndWaitForDraw(window);
  const auto shot = test::saveScreenshot(window, "app_icon_colours");
  ASSERT_TRUE(shot);

  const auto [px, py] = origin(plain);
  EXPECT_TRUE(near(pixelAt(shot, px + 38, py + 24), Rgb{255, 0, 0}));
  const auto [sx, sy] = origin(sliders);
  EXPECT_EQ(pixelAt(shot, sx + 30, sy + 17), (Rgb{0, 0, 255}));  // knob centre
  EXPECT_TRUE(near(pixelAt(shot, sx + 22, sy + 17), kInkRgb));   // its line
  // The thin ring spans 37.3 to 40.7 px across; the bold one 35.6 to 42.4.
  const auto [bx, by] = origin(bold);
  EXPECT_EQ(pixelAt(shot, px + 36, py + 24), (Rgb{255, 255, 255}));
  EXPECT_TRUE(near(pixelAt(shot, bx + 36, by + 24), kInkRgb));

  // A changed colour shows at the next draw.
  plain.setColor(theme::Color::fromArgb(0xFF00FF00));
  test::showAndWaitForDraw(window);
  const auto again = test::saveScreenshot(window, "app_icon_colours_changed");
  EXPECT_TRUE(near(pixelAt(again, px + 38, py + 24), Rgb{0, 255, 0}));
}

TEST(BrandMarkWindow, DrawsTheLogoAsASilhouette) {
  const theme::AppPalette before = theme::AppColors::palette();
  theme::AppColors::setPalette(theme::AppPalette::light());
  Gtk::Window window;
  style(window, "* { background-color: #FFFFFF; }");
  Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 8);
  BrandMark mark(92);
  BrandMark small(22, theme::Color::fromArgb(0xFF000000));
  box.pack_start(mark, false, false);
  box.pack_start(small, false, false);
  window.add(box);
  test::showAndWaitForDraw(window);
  const auto shot = test::saveScreenshot(window, "brand_mark");
  ASSERT_TRUE(shot);

  EXPECT_EQ(mark.color(), theme::Color::fromArgb(0xFF2D3A1F));
  const auto [lx, ly] = origin(mark);
  EXPECT_TRUE(near(pixelAt(shot, lx + 46, ly + 10), kInkRgb));            // the disc
  EXPECT_EQ(pixelAt(shot, lx + 46, ly + 46), (Rgb{255, 255, 255}));       // the letter cut out of it
  EXPECT_EQ(pixelAt(shot, lx + 2, ly + 2), (Rgb{255, 255, 255}));         // outside the disc
  const auto [wx, wy] = origin(small);
  EXPECT_EQ(small.get_allocated_width(), 22);
  EXPECT_TRUE(near(pixelAt(shot, wx + 11, wy + 2), Rgb{0, 0, 0}, 40));

  // Without a colour of its own the mark follows the palette it is drawn under.
  theme::AppColors::setPalette(theme::AppPalette::dark());
  mark.queue_draw();
  test::showAndWaitForDraw(window);
  const auto dark = test::saveScreenshot(window, "brand_mark_dark");
  theme::AppColors::setPalette(before);
  ASSERT_TRUE(dark);
  EXPECT_TRUE(near(pixelAt(dark, lx + 46, ly + 10), Rgb{0xD2, 0xB6, 0x67}));
  EXPECT_TRUE(near(pixelAt(dark, wx + 11, wy + 2), Rgb{0, 0, 0}, 40));
}

}  // namespace
}  // namespace zelvo::ui
