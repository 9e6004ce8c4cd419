// Article bodies laid out by our document container: headless on a Cairo image surface for sizes, colours and
// links, and in a real window over the service double for pictures and theme switches.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairo.h>

#include <atk/atk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
#include "ui/widgets/article_body/article_pieces.h"

namespace zelvo::ui {
namespace {

using theme::AppPalette;

// The pixbuf has no alpha channel, so only the upper three bytes of `rgba` count: 0xE0403AFF fills
// with red E0, green 40 and blue 3A, and the last FF is dropped.
Glib::RefPtr<Gdk::Pixbuf> plainPicture(int width, int height, guint32 rgba) {
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
  picture->fill(rgba);
  return picture;
}

// Owns the Cairo surface and destroys it with itself. A copy would hold the same pointer and
// destroy it a second time, so `paint` hands the object out in a unique_ptr.
struct Surface {
  cairo_surface_t* surface;
  explicit Surface(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}
  ~Surface() { cairo_surface_destroy(surface); }
  // RGB24 keeps a pixel in one native-endian 32-bit word with red in bits 16 to 23, so the word is
  // read whole and shifted, which works in either byte order. The flush must come first, because
  // Cairo may still hold drawing back from the memory. The coordinates are not checked: x and y
  // must lie on the surface.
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
  // At least one row, so that a body without height still gives a surface with pixels. This lays
  // the document out at `width`, so after `paint` a caller can use `height()` for the same width.
  const int height = std::max(1, document.layout(width));
  auto surface = std::make_unique<Surface>(width, height);
  cairo_t* cr = cairo_create(surface->surface);
  cairo_set_source_rgb(cr, palette.bg.red, palette.bg.green, palette.bg.blue);
  cairo_paint(cr);
  document.draw(cr, 0, 0, width, height);
  // The context holds its own reference to the surface. Dropping it here leaves `Surface` as the
  // owner that remains.
  cairo_destroy(cr);
  return surface;
}

// Palette components are fractions from 0 to 1 and pixels are bytes, so the wanted value is scaled
// and rounded first: 0.5 becomes 128, and with a slack of 3 a pixel from 125 to 131 passes. Each
// of the three channels must pass by itself, and alpha is not looked at.
bool near(const test::Rgb& got, const theme::Color& want, int slack = 3) {
  return std::abs(got.r - std::lround(want.red * 255)) <= slack &&
         std::abs(got.g - std::lround(want.green * 255)) <= slack &&
         std::abs(got.b - std::lround(want.blue * 255)) <= slack;
}

// Whether any pixel of the rows [top, bottom) has the colour.
bool rowsHold(const Surface& surface, int width, int top, int bottom, const theme::Color& colour) {
  // Stops at the first match, so a single pixel is enough. An empty range of rows holds nothing
  // and answers false.
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      if (near(surface.at(x, y), colour, 2)) return true;
  return false;
}

// Only the `ready` callback is set. The map is captured by value, so the callback goes on working
// after this function has returned. An address missing from the map gives a null picture, which is
// how the tests stand for one that failed to load.
ArticleDocument::Pictures picturesOf(std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> ready) {
  ArticleDocument::Pictures pictures;
  pictures.ready = [ready](const std::string& src) {
    const auto found = ready.find(src);
    return found == ready.end() ? Glib::RefPtr<Gdk::Pixbuf>() : found->second;
  };
  return pictures;
}

TEST(ArticleDocumentLayout, HeadingsAreLargerAndDrawnInThePrimaryTextColour) {
  // Both palettes are tried, since a colour fixed in the document could match one of them by
  // chance.
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    ArticleDocument paragraph("<p>Regions</p>", palette, {});
    ArticleDocument h3("<h3>Regions</h3>", palette, {});
    ArticleDocument h2("<h2>Regions</h2>", palette, {});
    const int p = paragraph.layout(400);
    // Margins: 22 + 8 around an 18 px heading, 18 + 6 around a 16 px one; the paragraph has 12 below.
    EXPECT_GT(h2.layout(400), h3.layout(400));
    EXPECT_GT(h3.layout(400), p);
    // `paint` lays out at the same 400 pixels again, so `paragraph.height()` below is the height
    // of what was drawn.
    const auto body = paint(paragraph, palette, 400);
    const auto heading = paint(h2, palette, 400);
    EXPECT_TRUE(rowsHold(*body, 400, 0, paragraph.height(), palette.textSecondary));
    // Only the secondary colour may show up in a paragraph. The heading check below would prove
    // little if body text used the primary colour as well.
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
  // Header cells are the only text here expected in the primary colour, so one such pixel shows
  // that they are told apart from the data cells.
  EXPECT_TRUE(rowsHold(*surface, 400, 0, table.height(), palette.textPrimary)) << "header cells";
}

TEST(ArticleDocumentLayout, RulesAndQuotesAreDrawnInTheBorderColour) {
  const theme::Color black = theme::Color::fromArgb(0xFF000000);  // the renderer's own when no colour is given
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    ArticleDocument rule("<p>Before</p><hr><p>After</p>", palette, {});
    ArticleDocument quote("<blockquote>Pick with care.</blockquote>", palette, {});
    rule.layout(400);
    quote.layout(400);
    const auto ruled = paint(rule, palette, 400);
    const auto quoted = paint(quote, palette, 400);
    EXPECT_TRUE(rowsHold(*ruled, 400, 0, rule.height(), palette.border));
    // Black is the sign that the palette's colour did not reach the renderer, so it must be absent
    // as well as the border colour present.
    EXPECT_FALSE(rowsHold(*ruled, 400, 0, rule.height(), black));
    // The quote's bar stands at its left edge, beside its text (12 px of margin below).
    EXPECT_TRUE(near(quoted->at(0, (quote.height() - 12) / 2), palette.border, 2));
    EXPECT_FALSE(rowsHold(*quoted, 400, 0, quote.height(), black));
  }
}

TEST(ArticleDocumentLayout, PicturesOfTheOtherThemeAndFailedOnesTakeNoHeight) {
  const std::string light = "https://cdn.example/light.png";
  const std::string dark = "https://cdn.example/dark.png";
  const std::string failed = "https://cdn.example/failed.png";
  const std::string html = "<p>Before</p><img class=\"shot-light\" src=\"" + light + "\"><img class=\"shot-dark\" src=\"" +
                           dark + "\"><img src=\"" + failed + "\"><p>After</p>";
  // Each picture is one flat colour, so a single pixel tells which of them was drawn. `failed` is
  // left out of the map on purpose, and the callback then answers null for it.
  const std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> ready{{light, plainPicture(400, 300, 0xE0403AFF)},
                                                              {dark, plainPicture(800, 200, 0x2F6FD0FF)}};
  ArticleDocument plain("<p>Before</p><p>After</p>", AppPalette::dark(), {});
  // The height of the two paragraphs alone. Whatever the picture adds is measured against it, so
  // the check doesn't depend on the font's line height.
  const int without = plain.layout(500);
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    const bool isDark = palette.brightness == theme::Brightness::dark;
    ArticleDocument document(html, palette, picturesOf(ready));
    // Contained in 640 x 460 and the width given: 800 x 200 -> 500 x 125; 400 x 300 stays; 12 above and below.
    EXPECT_EQ(document.layout(500), without + (isDark ? 125 : 300) + 24);
    // The list has the shown theme's picture although it is ready, and the failed one although it
    // is not, in the order of the markup. Being wanted says nothing about being loaded.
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
  // Looks along one row for the first x that answers with a link, which is at the link's left
  // edge, and then steps 4 pixels further in so that the taps below do not sit on the boundary.
  // The `!on` condition ends the scan at the first hit.
  for (int x = 0; x < 400 && !on; x += 2)
    if (document.linkAt(x, 10)) on = std::pair{x + 4, 10};
  ASSERT_TRUE(on);
  EXPECT_EQ(document.tap(on->first, on->second), "/kb/open-a-phone");
  // This point is in the word "Read", left of the link, so a tap there has no address to give.
  EXPECT_EQ(document.tap(1, 10), std::nullopt);
  // The link cuts its paragraph into three items. The blanks around it belong to none of them: the
  // first is "Read", without the space that follows it in the markup.
  const auto items = document.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Read");
  EXPECT_EQ(items[1].kind, ArticleDocument::Item::Kind::link);
  EXPECT_EQ(items[1].text, "Open a phone");
  EXPECT_EQ(items[2].text, "first.");
}

TEST(ArticleDocumentLayout, NothingActiveIsDrawnAndNothingIsAskedForButPictures) {
  const std::string html = fakecloud::articles::guideBody("http://127.0.0.1:1/pictures/");
  // No picture callback is given, so nothing can be loaded here, but the document still lists the
  // addresses it would want.
  ArticleDocument document(html, AppPalette::dark(), {});
  EXPECT_GT(document.layout(600), 200);
  for (const std::string& asked : document.wantedPictures()) {
    // `rfind` with start position 0 can match only at the very beginning, so a result of 0 means
    // that the address starts with the prefix.
    EXPECT_EQ(asked.rfind("http://127.0.0.1:1/pictures/", 0), 0u) << asked;
  }
  for (const auto& item : document.items()) {
    EXPECT_EQ(item.text.find("document.title"), std::string::npos) << "a script's text is no body text";
  }
}

// ---- Read in pieces ------------------------------------------------------------------------------------------------

std::string sectionsOf(int count) {
  // Each round adds eight top-level blocks: two headings, two paragraphs, a list, a table, a rule
  // and a quote. The number goes into the heading and the link address, so a link found far down
  // can be told from the ones above it.
  std::string html;
  for (int i = 0; i < count; ++i) {
    html += "<h2>Section " + std::to_string(i) + "</h2><p>Your phone runs in one of our regions. <strong>Closer is "
            "faster</strong>. <a href=\"/kb/region-" + std::to_string(i) + "\">Regions</a>.</p>"
            "<h3>What stays</h3><ul><li>The phone's data</li><li>Its price</li></ul>"
            "<table><tr><th>Region</th><th>Latency</th></tr><tr><td>Frankfurt</td><td>18 ms</td></tr></table>"
            "<hr><blockquote>Pick with care.</blockquote><p>After the table.</p>";
  }
  return html;
}

TEST(ArticlePieces, ABodyIsCutOnlyBetweenBlocksThatLayOutAlone) {
  struct Case {
    const char* what;
    std::string html;
    std::size_t pieces;
  };
  // The target size is 1, so a cut is made wherever one is allowed and the expected count shows
  // the allowed places. In the third case the loose text ties the first two paragraphs together
  // and the third stands alone, which makes 2. A float, a positioned box or a selector that looks
  // at a neighbour reaches across blocks, so such a body stays in one piece.
  const std::vector<Case> cases{
      {"closed blocks", "<p>a</p><h2>b</h2>\n<ul><li>c</li></ul><table><tr><td>d</td></tr></table>", 4},
      {"a picture between blocks", "<p>a</p><img src=\"https://cdn.example/a.png\"><p>b</p>", 3},
      {"text between blocks joins them", "<p>a</p> loose text <p>b</p><p>c</p>", 2},
      {"inline elements between blocks join them", "<p>a</p><a href=\"/x\">x</a><p>b</p>", 1},
      {"blocks left open", "<p>a<p>b<p>c", 1},
      {"markup the parser mended", "<p>a</p><b><p>x</b>y</p><p>c</p>", 1},
      {"a float", "<p style=\"float: left\">a</p><p>b</p>", 1},
      {"a positioned box", "<div style=\"position:absolute\">a</div><p>b</p>", 1},
      {"an aligned picture", "<img align=\"left\" src=\"https://cdn.example/a.png\"><p>b</p>", 1},
      {"a style of the body", "<style>p { color: red; }</style><p>a</p><p>b</p>", 2},
      {"a style looking at neighbours", "<style>h2 + p { color: red; }</style><p>a</p><p>b</p>", 1},
      {"a style inside a block", "<p>a</p><div><style>p { color: red; }</style></div><p>b</p>", 1},
  };
  for (const auto& one : cases) {
    const ArticlePieces split = splitArticle(one.html, 1);
    EXPECT_EQ(split.pieces.size(), one.pieces) << one.what;
    // The count alone would not notice lost, doubled or reordered markup. Putting the pieces
    // together must give back the input byte for byte, including the blanks between blocks.
    std::string joined;
    for (const auto& piece : split.pieces) joined += piece;
    EXPECT_EQ(joined, one.html) << one.what << ": the pieces are the body, in order";
  }
  // The style is copied out and also stays in the pieces, as the joined check above requires.
  // Pieces that don't contain it can thus still be given its rules.
  EXPECT_EQ(splitArticle("<style>p { color: red; }</style><p>a</p><p>b</p>", 1).styles, "<style>p { color: red; }</style>");
  // A section is about 370 characters, so 40 make nearly 15,000, some 3.6 times the target of
  // 4096. More than three pieces means that they do not grow far beyond the target.
  EXPECT_GT(splitArticle(sectionsOf(40), 4096).pieces.size(), 3u);
}

TEST(ArticlePieces, ABodyReadInPiecesIsLaidOutAndDrawnAsTheWhole) {
  const AppPalette palette = AppPalette::light();
  for (const std::string& html : {sectionsOf(12), fakecloud::articles::guideBody("https://cdn.example/") + sectionsOf(3),
                                  "<style>p { color: #d03030; margin: 30px 0; }</style>" + sectionsOf(6)}) {
    // With `npos` the target is never reached and the body stays in one piece. With 1 it is cut at
    // each allowed place. The whole one is the reference for the other.
    ArticleDocument whole(html, palette, {}, std::string::npos);
    ArticleDocument pieces(html, palette, {}, 1);
    ASSERT_EQ(whole.pieceCount(), 1u);
    ASSERT_GT(pieces.pieceCount(), 10u);
    const int height = whole.layout(480);
    // This has to stop the test on a difference: the comparison below reads `height` rows from
    // both surfaces and would run past the end of a shorter one.
    ASSERT_EQ(pieces.layout(480), height);
    const auto expected = paint(whole, palette, 480);
    const auto got = paint(pieces, palette, 480);
    cairo_surface_flush(expected->surface);
    cairo_surface_flush(got->surface);
    int differingRows = 0;
    // Both surfaces have the same width and format, so one stride serves for both.
    const int stride = cairo_image_surface_get_stride(expected->surface);
    for (int y = 0; y < height; ++y) {
      const unsigned char* want = cairo_image_surface_get_data(expected->surface) + y * stride;
      const unsigned char* have = cairo_image_surface_get_data(got->surface) + y * stride;
      // Compares the 480 pixels of the row, 1920 bytes, and leaves out any padding after them.
      // Rows are counted instead of checked one by one, so a shift gives one failure with a number
      // and not hundreds.
      if (std::memcmp(want, have, 4 * 480) != 0) ++differingRows;
    }
    EXPECT_EQ(differingRows, 0);
    const auto items = whole.items();
    const auto pieceItems = pieces.items();
    ASSERT_EQ(pieceItems.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(pieceItems[i].text, items[i].text);
    // A link far down is found and tapped where it is drawn.
    for (int y = height - 1; y > height / 2; --y) {
      for (int x = 0; x < 480; x += 3) {
        if (auto link = whole.linkAt(x, y)) {
          EXPECT_EQ(pieces.linkAt(x, y), link);
          EXPECT_EQ(pieces.tap(x, y), link);
          // Ends the outer loop too: the `break` leaves only the inner one, and a y of 0 can no
          // longer be above half the height. The first link from the bottom is enough.
          y = 0;
          break;
        }
      }
    }
  }
}

TEST(ArticlePieces, TheFirstScreensAreLaidOutFirstAndTheRestFollows) {
  const std::string html = sectionsOf(60);
  // The height of the complete body, against which the partial layout is measured.
  ArticleDocument whole(html, AppPalette::dark(), {});
  const int height = whole.layout(600);
  ArticleDocument document(html, AppPalette::dark(), {});
  // 600 is the width and 900 the height to fill. The result must reach 900 but stay under half of
  // the full height, which shows that the layout stopped early and did not read everything.
  const int first = document.layoutFirst(600, 900);
  EXPECT_GE(first, 900);
  EXPECT_LT(first, height / 2);
  EXPECT_FALSE(document.complete());
  // The smallest budget makes the rest come in as many steps as possible. `readMore` answers
  // whether something is left, so the loop ends when the body is complete, and the height must
  // then equal the one laid out in one go.
  while (document.readMore(std::chrono::microseconds(1))) {
  }
  EXPECT_TRUE(document.complete());
  EXPECT_EQ(document.height(), height);
  // Once everything has been read, the 900 no longer limits the result: the new width gives the
  // full height and not that of the first screens.
  EXPECT_EQ(document.layoutFirst(500, 900), whole.layout(500)) << "a new width lays out all that was read";
}

// ---- In a window over the service double ----------------------------------------------------------------------------

class ArticleBodyInWindow : public test::AppWindowFixture {
 protected:
  // The palette is shared by the whole process. It is set before each test and put back
  // afterwards, also when an ASSERT ends the test early, so a test that finishes in the light
  // palette does not change the next one.
  ArticleBodyInWindow() { applyPalette(AppPalette::dark()); }
  ~ArticleBodyInWindow() override { applyPalette(AppPalette::dark()); }
  std::size_t pictureReads() { return cloud.requestsTo("GET", "/pictures/{name}").size(); }
};

TEST_F(ArticleBodyInWindow, AGuideBodyLoadsItsThemesPicturesOnlyAndSwapsThemOnAThemeSwitch) {
  std::vector<std::string> taps;
  auto view = std::make_unique<ArticleBodyView>(fakecloud::articles::guideBody(cloud.origin() + "/pictures/"),
                                                [&](const std::string& address) { taps.push_back(address); });
  // The reference is taken before `release()` empties the unique_ptr. From then on the container
  // owns the widget through `Gtk::manage`, and the test only looks at it.
  ArticleBodyView& body = *view;
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  auto column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(20);
  column->set_margin_end(20);
  column->pack_start(*Gtk::manage(view.release()), false, false);
  scroller->add(*column);
  // Without horizontal scrolling the body has to take the width it is given and wrap, so its
  // height follows from the window's width.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->show_all();
  openPage(std::move(scroller));
  // Pictures arrive through the main loop, so the test runs the loop until one is shown and only
  // then looks at requests and heights.
  ASSERT_TRUE(test::runLoopUntil([&] { return body.picturesShown() == 1; }));
  test::settle(window);
  EXPECT_EQ(cloud.requestsTo("GET", "/pictures/{name}").size(), 1u);
  EXPECT_EQ(cloud.requestsTo("GET", "/pictures/{name}")[0].path, "/pictures/photo.jpg");
  const int darkHeight = body.get_allocated_height();
  screenshot("article_body_dark");

  applyPalette(AppPalette::light());
  // The count goes on to 2 although the light picture takes the dark one's place, so it adds up
  // over theme switches and is not the number on view.
  ASSERT_TRUE(test::runLoopUntil([&] { return body.picturesShown() == 2; }));
  test::settle(window);
  screenshot("article_body_light");
  EXPECT_NE(body.get_allocated_height(), darkHeight) << "a 640 x 360 picture in place of a 400 x 300 one";
  // Nothing but the two pictures was asked of anybody: no stylesheet, import or frame.
  for (const auto& request : cloud.requests()) {
    EXPECT_TRUE(request.path.rfind("/pictures/", 0) == 0 || request.path.rfind("/v1/", 0) == 0) << request.path;
  }
  // One read for each theme: the switch fetched the light picture and did not ask for the dark one
  // again.
  EXPECT_EQ(pictureReads(), 2u);
  EXPECT_TRUE(taps.empty());
}

TEST_F(ArticleBodyInWindow, ALongBodyShowsItsFirstScreenAtOnceAndGrowsToItsWholeHeight) {
  const std::string html = sectionsOf(80);
  auto view = std::make_unique<ArticleBodyView>(html, [](const std::string&) {});
  ArticleBodyView& body = *view;
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->add(*Gtk::manage(view.release()));
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->show_all();
  // A reference to the scroller, needed at the end of the test, because `openPage` takes the
  // pointer itself.
  Gtk::ScrolledWindow& page = *scroller;
  openPage(std::move(scroller));
  // The rest of the body is read while the main loop runs. Height and piece count are final only
  // when the document says that it is complete.
  ASSERT_TRUE(test::runLoopUntil([&] { return body.document().complete(); }));
  test::settle(window);
  // The same body in a single piece, laid out at the width the window really gave. Equal heights
  // show that growing step by step lost no block and left no gap.
  ArticleDocument whole(html, AppPalette::dark(), {}, std::string::npos);
  EXPECT_GT(body.document().pieceCount(), 5u);
  EXPECT_EQ(body.get_allocated_height(), whole.layout(body.get_allocated_width()));
  // The far end is drawn when scrolled to.
  page.get_vadjustment()->set_value(page.get_vadjustment()->get_upper() - page.get_vadjustment()->get_page_size());
  test::settle(window);
  screenshot("article_body_far_end_dark");
}

TEST_F(ArticleBodyInWindow, RulesAndQuotesFollowAPaletteSwitch) {
  auto view = std::make_unique<ArticleBodyView>(
      "<h2>Pick a region</h2><p>Your phone runs in one of our regions.</p><hr>"
      "<blockquote>Pick the one closest to you: a phone cannot move later.</blockquote><p>After the quote.</p>",
      [](const std::string&) {});
  ArticleBodyView& body = *view;
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(20);
  column->set_margin_end(20);
  column->set_margin_top(20);
  column->pack_start(*Gtk::manage(view.release()), false, false);
  // The page behind the body in the palette's ground, as the article screen paints it.
  auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // The `false` at the end of the call connects the handler ahead of the box's own drawing, so the
  // ground lies under the body. Returning false lets the drawing go on to the children.
  page->signal_draw().connect(
      [](const Cairo::RefPtr<Cairo::Context>& canvas) {
        // Read at each draw and not captured once, so that the ground changes with the palette.
        const theme::Color ground = theme::AppColors::bg();
        canvas->set_source_rgb(ground.red, ground.green, ground.blue);
        canvas->paint();
        return false;
      },
      false);
  page->pack_start(*Gtk::manage(column.release()), true, true);
  page->show_all();
  openPage(std::move(page));
  ASSERT_TRUE(test::runLoopUntil([&] { return body.document().complete(); }));
  test::settle(window);
  // Pixels of the body in `colour`: the rule runs across its whole width, the quote's bar down its text.
  const auto inColour = [&](const Glib::RefPtr<Gdk::Pixbuf>& shot, const theme::Color& colour) {
    // The screenshot is in window coordinates, so the body's own origin is translated first. Only
    // its rectangle is counted, and the margins around it stay out.
    int left = 0, top = 0;
    EXPECT_TRUE(body.translate_coordinates(window, 0, 0, left, top));
    int count = 0;
    for (int y = top; y < top + body.get_allocated_height(); ++y)
      for (int x = left; x < left + body.get_allocated_width(); ++x)
        if (near(test::pixelAt(shot, x, y), colour, 2)) ++count;
    return count;
  };
  const int width = body.get_allocated_width();

  const auto dark = screenshot("article_rule_quote_dark");
  // A rule one pixel high across the whole body gives `width` matches by itself, and the quote's
  // bar adds to them. The bar alone would stay well below that.
  EXPECT_GT(inColour(dark, AppPalette::dark().border), width);
  applyPalette(AppPalette::light());
  test::settle(window);
  const auto light = screenshot("article_rule_quote_light");
  EXPECT_GT(inColour(light, AppPalette::light().border), width) << "the light palette's border colour";
  // Half a width leaves room for a few stray pixels, such as blended text edges, but not for a
  // rule still drawn in the old colour.
  EXPECT_LT(inColour(light, AppPalette::dark().border), width / 2) << "nothing is left in the dark one's";
}

// One accessible child of the body as a screen reader reads it.
struct ReadBlock {
  AtkRole role;
  std::string name;
  std::string level;  // headings
  // Stays 0 for a child that does not implement the ATK action interface, such as plain text.
  int actions = 0;
};

// Makes one entry for each accessible child, in child order, so a position in the result is also
// the child's index. It also checks on the way that each child names the body as its parent and
// knows its own place.
std::vector<ReadBlock> readAloud(Gtk::Widget& body) {
  std::vector<ReadBlock> blocks;
  AtkObject* node = body.get_accessible()->gobj();
  for (int i = 0; i < atk_object_get_n_accessible_children(node); ++i) {
    // Gives a new reference, which the unref at the end of the loop body releases. The strings are
    // copied into the block before that.
    AtkObject* child = atk_object_ref_accessible_child(node, i);
    // ATK may answer null for the name, and a std::string cannot be made from null, so a nameless
    // child is read as an empty name.
    ReadBlock block{atk_object_get_role(child), atk_object_get_name(child) ? atk_object_get_name(child) : ""};
    EXPECT_EQ(atk_object_get_parent(child), node);
    EXPECT_EQ(atk_object_get_index_in_parent(child), i);
    AtkAttributeSet* attributes = atk_object_get_attributes(child);
    for (GSList* one = attributes; one; one = one->next) {
      const auto* attribute = static_cast<AtkAttribute*>(one->data);
      if (std::string(attribute->name) == "level") block.level = attribute->value;
    }
    // The attribute set belongs to the caller. The level was copied into a string above, so the
    // list can go now.
    atk_attribute_set_free(attributes);
    if (ATK_IS_ACTION(child)) block.actions = atk_action_get_n_actions(ATK_ACTION(child));
    blocks.push_back(block);
    g_object_unref(child);
  }
  return blocks;
}

TEST_F(ArticleBodyInWindow, AssistiveTechnologyReadsTheBodysTextHeadingsLinksAndPicturesAndFollowsLinks) {
  std::vector<std::string> taps;
  auto view = std::make_unique<ArticleBodyView>(fakecloud::articles::guideBody(cloud.origin() + "/pictures/"),
                                                [&](const std::string& address) { taps.push_back(address); });
  ArticleBodyView& body = *view;
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*Gtk::manage(view.release()), false, false);
  column->show_all();
  openPage(std::move(column));
  ASSERT_TRUE(test::runLoopUntil([&] { return body.picturesShown() == 1; }));
  test::settle(window);

  const auto blocks = readAloud(body);
  // Finds the first block with exactly this name, or `end()`. The same iterator gives the reading
  // position when `begin()` is subtracted.
  const auto find = [&](const std::string& name) {
    return std::find_if(blocks.begin(), blocks.end(), [&](const ReadBlock& one) { return one.name == name; });
  };
  ASSERT_NE(find("Pick a region"), blocks.end());
  EXPECT_EQ(find("Pick a region")->role, ATK_ROLE_HEADING);
  EXPECT_EQ(find("Pick a region")->level, "2");
  EXPECT_EQ(find("What stays with the region")->level, "3");
  ASSERT_NE(find("Open a phone"), blocks.end());
  EXPECT_EQ(find("Open a phone")->role, ATK_ROLE_LINK);
  EXPECT_EQ(find("Open a phone")->actions, 1);
  ASSERT_NE(find("Its price"), blocks.end());
  EXPECT_EQ(find("Its price")->role, ATK_ROLE_STATIC);
  EXPECT_EQ(find("Its price")->actions, 0);
  ASSERT_NE(find("The region list, dark"), blocks.end()) << "the shown picture by its alt text";
  EXPECT_EQ(find("The region list, dark")->role, ATK_ROLE_IMAGE);
  EXPECT_EQ(find("The region list, light"), blocks.end()) << "the other theme's picture is not read";
  EXPECT_LT(find("Pick a region") - blocks.begin(), find("Open a phone") - blocks.begin()) << "reading order";
  for (const auto& block : blocks) EXPECT_EQ(block.name.find("document.title"), std::string::npos);

  // The link's action does what a click does.
  AtkObject* node = body.get_accessible()->gobj();
  // `readAloud` made one entry per child, so the position in `blocks` can be used as the child
  // index of the link.
  const int link = static_cast<int>(find("Open a phone") - blocks.begin());
  AtkObject* child = atk_object_ref_accessible_child(node, link);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(child), 0), "click");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(child), 0));
  g_object_unref(child);
  // Exactly one call, with the full address including the host.
  EXPECT_EQ(taps, (std::vector<std::string>{"https://zelvo.cloud/kb/open-a-phone"}));

  // Another theme: the children are made anew and read the other picture.
  int removed = 0;
  // The `::remove` detail limits the handler to children that go away. The plus sign turns the
  // lambda into a plain function pointer, as the C signal needs, so the counter travels as user
  // data.
  const gulong watch = g_signal_connect(node, "children-changed::remove",
                                        G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer count) {
                                          ++*static_cast<int*>(count);
                                        }),
                                        &removed);
  applyPalette(AppPalette::light());
  ASSERT_TRUE(test::runLoopUntil([&] { return body.picturesShown() == 2; }));
  test::settle(window);
  // The handler holds a pointer to the local `removed`, so it must be gone before the test
  // returns.
  g_signal_handler_disconnect(node, watch);
  EXPECT_GT(removed, 0);
  const auto light = readAloud(body);
  const auto named = [&](const std::string& name) {
    return std::any_of(light.begin(), light.end(), [&](const ReadBlock& one) { return one.name == name; });
  };
  EXPECT_TRUE(named("The region list, light"));
  EXPECT_FALSE(named("The region list, dark"));
  // One picture took the place of the other, so the number of children stays the same. A larger
  // number would mean that old children were left behind.
  EXPECT_EQ(light.size(), blocks.size());
}

}  // namespace
}  // namespace zelvo::ui
