// The signed-out pages' drawn pieces on image surfaces, and the sign-in page's place in the table of pages.
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include "core/theme/color.h"
#include "support/ui/app_window_fixture.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_widgets.h"
#include "ui/screens/auth/login_screen.h"

namespace zelvo::test {
namespace {

// Paints the Google mark and the glow onto in-memory surfaces and reads single pixels back through
// authPixelAt(), so the drawing is checked without a window. Channels run from 0 to 255 and stay
// multiplied by alpha, as the surface stores them. The page test needs a real window, and its
// fixture empties the static page table afterwards.
struct AuthPixel {
  int r, g, b, a;
};

// Flushing finishes pending drawing before the bytes are read. The position is not checked, so it
// must lie on the surface.
AuthPixel authPixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  surface->flush();
  const unsigned char* row = surface->get_data() + y * surface->get_stride();
  const auto* p = row + x * 4;  // premultiplied BGRA on little-endian machines
  return {p[2], p[1], p[0], p[3]};
}

TEST(AuthWidgetsTest, TheGoogleMarkFillsItsFourColoursOnItsSquare) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 96, 96);
  auto canvas = Cairo::Context::create(surface);
  ui::paintGoogleG(canvas, 96);  // twice the mark's 48 units
  struct Spot {
    const char* name;
    int x, y;
    int r, g, b, a;
  };
  // Positions are in the doubled size: (80, 48) is unit (40, 24) of the mark. The solid spots have
  // full alpha, so their stored colours equal the plain ones.
  const Spot spots[] = {
      {"blue bar", 80, 48, 0x42, 0x85, 0xF4, 255},
      {"green bottom", 48, 90, 0x34, 0xA8, 0x53, 255},
      {"yellow left", 6, 48, 0xFB, 0xBC, 0x05, 255},
      {"red top", 40, 8, 0xEA, 0x43, 0x35, 255},
      {"the open middle", 60, 34, 0, 0, 0, 0},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.name);
    const AuthPixel p = authPixelAt(surface, s.x, s.y);
    EXPECT_EQ(p.a, s.a);
    EXPECT_NEAR(p.r, s.r, 2);
    EXPECT_NEAR(p.g, s.g, 2);
    EXPECT_NEAR(p.b, s.b, 2);
  }
}

TEST(AuthWidgetsTest, TheGlowFadesFromATenthOfItsColourToNothing) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 520, 520);
  auto canvas = Cairo::Context::create(surface);
  ui::paintAmbientGlow(canvas, 520, theme::Color::fromArgb(0xFFFF0000), 0.1);
  // A tenth of full alpha is 25.5, hence about 26 at the centre.
  EXPECT_NEAR(authPixelAt(surface, 260, 260).a, 26, 2);
  EXPECT_LT(authPixelAt(surface, 390, 260).a, authPixelAt(surface, 300, 260).a);
  EXPECT_EQ(authPixelAt(surface, 0, 0).a, 0);
  // The middle of an edge is nearer to the centre than a corner, so the glow must have ended by
  // there too.
  EXPECT_EQ(authPixelAt(surface, 519, 260).a, 0);
}

class AuthPagesTest : public AppWindowFixture {
 protected:
  ~AuthPagesTest() override { ui::Pages::clear(); }
};

TEST_F(AuthPagesTest, TheTableBuildsTheSignInPageAndAddAccountModeLeadsBack) {
  ui::Pages::clear();
  ui::definePages();
  auto built = ui::Pages::build(ui::PageKey::login);
  ASSERT_NE(dynamic_cast<ui::LoginScreen*>(built.get()), nullptr);

  signInDemo();
  runTask(state->account().beginAddAccount());
  ASSERT_TRUE(state->account().addingFrom());
  // The cast relies on the type check above, and the pointer is taken before the page is moved
  // away.
  auto* page = static_cast<ui::LoginScreen*>(built.get());
  openPage(std::move(built));
  runLoopUntil([&] { return page->backToLabel().has_value(); });
  EXPECT_EQ(page->backToLabel(), "Demo User");
  runTask(state->account().cancelAddAccount());
  runLoopUntil([&] { return !page->backToLabel(); });
  EXPECT_EQ(homes, std::vector<std::string>{"Back to Demo User"});
}

}  // namespace
}  // namespace zelvo::test
