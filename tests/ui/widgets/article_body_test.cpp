// Article bodies laid out by our document container: headless on a Cairo image surface for sizes, colours and
// links, and in a real window over the service double for pictures and theme switches.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairo.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "cloud/sample_articles.h"
#include "core/learn/article_body.h"
#include "core/theme/app_colors.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/article_body/article_body_view.h"
#include "ui/widgets/article_body/article_document.h"

namespace zelvo::ui {
namespace {

using theme::AppPalette;

Glib::RefPtr<Gdk::Pixbuf> plainPicture(int width, int height, guint32 rgba) {
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
  picture->fill(rgba);
  return picture;
}

struct Surface {
  cairo_surface_t* surface;
  explicit Surface(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}
  ~Surface() { cairo_surface_destroy(surface); }
  test::Rgb at(int x, int y) const {
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const auto pixel = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
  }
};

// Draws the document on the palette's background; answers the surface.
std::unique_ptr<Surface> paint(ArticleDocument& document, const AppPalette& palette, int width) {
  const int height = std::max(1, document.layout(width));
  auto surface = std::make_unique<Surface>(width, height);
  cairo_t* cr = cairo_create(surface->surface);
  cairo_set_source_rgb(cr, palette.bg.red, palette.bg.green, palette.bg.blue);
  cairo_paint(cr);
  document.draw(cr, 0, 0, width, height);
  cairo_destroy(cr);
  return surface;
}

bool near(const test::Rgb& got, const theme::Color& want, int slack = 3) {
  return std::abs(got.r - std::lround(want.red * 255)) <= slack &&
         std::abs(got.g - std::lround(want.green * 255)) <= slack &&
         std::abs(got.b - std::lround(want.blue * 255)) <= slack;
}

// Whether any pixel of the rows [top, bottom) has the colour.
bool rowsHold(const Surface& surface, int width, int top, int bottom, const theme::Color& colour) {
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      if (near(surface.at(x, y), colour, 2)) return true;
  return false;
}

ArticleDocument::Pictures picturesOf(std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> ready) {
  ArticleDocument::Pictures pictures;
  pictures.ready = [ready](const std::string& src) {
    const auto found = ready.find(src);
    return found == ready.end() ? Glib::RefPtr<Gdk::Pixbuf>() : found->second;
  };
  return pictures;
}

TEST(ArticleDocumentLayout, HeadingsAreLargerAndDrawnInThePrimaryTextColour) {
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    ArticleDocument paragraph("<p>Regions</p>", palette, {});
    ArticleDocument h3("<h3>Regions</h3>", palette, {});
    ArticleDocument h2("<h2>Regions</h2>", palette, {});
    const int p = paragraph.layout(400);
    // Margins: 22 + 8 around an 18 px heading, 18 + 6 around a 16 px one; the paragraph has 12 below.
    EXPECT_GT(h2.layout(400), h3.layout(400));
    EXPECT_GT(h3.layout(400), p);
    const auto body = paint(paragraph, palette, 400);
    const auto heading = paint(h2, palette, 400);
    EXPECT_TRUE(rowsHold(*body, 400, 0, paragraph.height(), palette.textSecondary));
    EXPECT_FALSE(rowsHold(*body, 400, 0, paragraph.height(), palette.textPrimary));
    EXPECT_TRUE(rowsHold(*heading, 400, 0, h2.height(), palette.textPrimary));
  }
}

TEST(ArticleDocumentLayout, TablesHaveBordersInTheBorderColour) {
  const AppPalette palette = AppPalette::light();
  ArticleDocument table("<table><tr><th>Region</th><th>Latency</th></tr><tr><td>Frankfurt</td><td>18 ms</td></tr>"
                        "</table>",
                        palette, {});
  const auto surface = paint(table, palette, 400);
  // The top border sits on the table's first row, below its 10 px margin.
  EXPECT_TRUE(near(surface->at(4, 10), palette.border, 2));
  EXPECT_TRUE(rowsHold(*surface, 400, 0, table.height(), palette.textPrimary)) << "header cells";
}

TEST(ArticleDocumentLayout, PicturesOfTheOtherThemeAndFailedOnesTakeNoHeight) {
  const std::string light = "https://cdn.example/light.png";
  const std::string dark = "https://cdn.example/dark.png";
  const std::string failed = "https://cdn.example/failed.png";
  const std::string html = "<p>Before</p><img class=\"shot-light\" src=\"" + light + "\"><img class=\"shot-dark\" src=\"" +
                           dark + "\"><img src=\"" + failed + "\"><p>After</p>";
  const std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> ready{{light, plainPicture(400, 300, 0xE0403AFF)},
                                                              {dark, plainPicture(800, 200, 0x2F6FD0FF)}};
  ArticleDocument plain("<p>Before</p><p>After</p>", AppPalette::dark(), {});
  const int without = plain.layout(500);
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    const bool isDark = palette.brightness == theme::Brightness::dark;
    ArticleDocument document(html, palette, picturesOf(ready));
    // Contained in 640 x 460 and the width given: 800 x 200 -> 500 x 125; 400 x 300 stays; 12 above and below.
    EXPECT_EQ(document.layout(500), without + (isDark ? 125 : 300) + 24);
    EXPECT_EQ(document.wantedPictures(), (std::vector<std::string>{isDark ? dark : light, failed}))
        << "the other theme's picture is not even asked for";
    const auto surface = paint(document, palette, 500);
    EXPECT_TRUE(rowsHold(*surface, 500, 0, document.height(),
                         theme::Color::fromArgb(isDark ? 0xFF2F6FD0 : 0xFFE0403A)));
    EXPECT_FALSE(rowsHold(*surface, 500, 0, document.height(),
                          theme::Color::fromArgb(isDark ? 0xFFE0403A : 0xFF2F6FD0)));
  }
}

TEST(ArticleDocumentLayout, LinksAreTappedWhereTheyAreDrawnAndTextIsNot) {
  ArticleDocument document("<p>Read <a href=\"/kb/open-a-phone\">Open a phone</a> first.</p>", AppPalette::dark(), {});
  document.layout(400);
  std::optional<std::pair<int, int>> on;
  for (int x = 0; x < 400 && !on; x += 2)
    if (document.linkAt(x, 10)) on = std::pair{x + 4, 10};
  ASSERT_TRUE(on);
  EXPECT_EQ(document.tap(on->first, on->second), "/kb/open-a-phone");
  EXPECT_EQ(document.tap(1, 10), std::nullopt);
  const auto items = document.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Read");
  EXPECT_EQ(items[1].kind, ArticleDocument::Item::Kind::link);
  EXPECT_EQ(items[1].text, "Open a phone");
  EXPECT_EQ(items[2].text, "first.");
}

TEST(ArticleDocumentLayout, NothingActiveIsDrawnAndNothingIsAskedForButPictures) {
  const std::string html = fakecloud::articles::guideBody("http://127.0.0.1:1/pictures/");
  ArticleDocument document(html, AppPalette::dark(), {});
  EXPECT_GT(document.layout(600), 200);
  for (const std::string& asked : document.wantedPictures()) {
    EXPECT_EQ(asked.rfind("http://127.0.0.1:1/pictures/", 0), 0u) << asked;
  }
  for (const auto& item : document.items()) {
    EXPECT_EQ(item.text.find("document.title"), std::string::npos) << "a script's text is no body text";
  }
}

// ---- In a window over the service double ----------------------------------------------------------------------------

class ArticleBodyInWindow : public test::AppWindowFixture {
 protected:
  ArticleBodyInWindow() { applyPalette(AppPalette::dark()); }
  ~ArticleBodyInWindow() override { applyPalette(AppPalette::dark()); }
  std::size_t pictureReads() { return cloud.requestsTo("GET", "/pictures/{name}").size(); }
};

TEST_F(ArticleBodyInWindow, AGuideBodyLoadsItsThemesPicturesOnlyAndSwapsThemOnAThemeSwitch) {
  std::vector<std::string> taps;
  auto view = std::make_unique<ArticleBodyView>(fakecloud::articles::guideBody(cloud.origin() + "/pictures/"),
                                                [&](const std::string& address) { taps.push_back(address); });
  ArticleBodyView& body = *view;
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  auto column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(20);
  column->set_margin_end(20);
  column->pack_start(*Gtk::manage(view.release()), false, false);
  scroller->add(*column);
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->show_all();
  openPage(std::move(scroller));
  ASSERT_TRUE(test::runLoopUntil([&] { return body.picturesShown() == 1; }));
  test::settle(window);
  EXPECT_EQ(cloud.requestsTo("GET", "/pictures/{name}").size(), 1u);
  EXPECT_EQ(cloud.requestsTo("GET", "/pictures/{name}")[0].path, "/pictures/photo.jpg");
  const int darkHeight = body.get_allocated_height();
  screenshot("article_body_dark");

  applyPalette(AppPalette::light());
  ASSERT_TRUE(test::runLoopUntil([&] { return body.picturesShown() == 2; }));
  test::settle(window);
  screenshot("article_body_light");
  EXPECT_NE(body.get_allocated_height(), darkHeight) << "a 640 x 360 picture in place of a 400 x 300 one";
  // Nothing but the two pictures was asked of anybody: no stylesheet, import or frame.
  for (const auto& request : cloud.requests()) {
    EXPECT_TRUE(request.path.rfind("/pictures/", 0) == 0 || request.path.rfind("/v1/", 0) == 0) << request.path;
  }
  EXPECT_EQ(pictureReads(), 2u);
  EXPECT_TRUE(taps.empty());
}

}  // namespace
}  // namespace zelvo::ui
