// article_body_bench: a guide of about 100 KB of HTML (headings, paragraphs, lists, tables) laid out at the article
// page's width and its first screen painted, from the text to the pixels, as the article body view does it (the
// first screens at once, the rest in idle time). Goal: 50 ms. Also reads the whole body for comparison.
// Needs no display.

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/theme/app_palette.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/article_body/article_document.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvo::ui::ArticleDocument;

std::string guideOf(std::size_t bytes) {
  std::string html;
  for (int section = 0; html.size() < bytes; ++section) {
    html += "<h2>Section " + std::to_string(section) + ": choosing where your phone runs</h2>";
    html += "<p>Your phone runs in one of our regions. <strong>Closer is faster</strong>: the picture arrives sooner and "
            "taps answer at once. The region stays with the phone, with its data and its address, so pick it "
            "with care. <a href=\"/kb/choose-a-region\">Read more about regions</a>.</p>";
    html += "<h3>What stays</h3><ul><li>The phone's data</li><li>Its address on the internet</li><li>Its price</li></ul>";
    html += "<table><tr><th>Region</th><th>Latency</th></tr><tr><td>Frankfurt</td><td>18 ms</td></tr>"
            "<tr><td>Virginia</td><td>92 ms</td></tr></table>";
  }
  return html;
}

double ms(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  zelvo::ui::registerBundledFonts();
  const std::string html = guideOf(100 * 1024);
  constexpr int kWidth = 720;
  constexpr int kScreen = 900;
  constexpr int kRuns = 12;
  constexpr int kWarmUp = 2;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kScreen);
  const auto paintFirstScreen = [&](ArticleDocument& document) {
    cairo_t* cr = cairo_create(surface);
    document.draw(cr, 0, 0, kWidth, kScreen);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  };
  std::vector<double> first, rest, whole;
  int height = 0;
  std::size_t pieces = 0;
  for (int run = 0; run < kRuns + kWarmUp; ++run) {
    // As the view does it: the first screens, painted, then the rest a piece at a time.
    const auto start = Clock::now();
    ArticleDocument document(html, zelvo::theme::AppPalette::dark(), {});
    document.layoutFirst(kWidth, ArticleDocument::kFirstLayout);
    paintFirstScreen(document);
    const auto painted = Clock::now();
    while (document.readMore(std::chrono::milliseconds(6))) {
    }
    height = document.height();
    pieces = document.pieceCount();
    const auto read = Clock::now();
    // The whole body read and laid out before the first paint.
    ArticleDocument all(html, zelvo::theme::AppPalette::dark(), {});
    all.layout(kWidth);
    paintFirstScreen(all);
    const auto wholeEnd = Clock::now();
    if (run < kWarmUp) continue;
    first.push_back(ms(painted - start));
    rest.push_back(ms(read - painted));
    whole.push_back(ms(wholeEnd - read));
  }
  cairo_surface_destroy(surface);
  std::printf("article body: %zu bytes in %zu pieces, %d px tall at %d wide\n", html.size(), pieces, height, kWidth);
  std::printf("the rest read in idle time: median %.1f ms\n", median(rest));
  std::printf("the whole body before its first paint: median %.1f ms\n", median(whole));
  std::sort(first.begin(), first.end());
  std::printf("layout and first paint: median %.1f ms, worst %.1f ms (goal 50 ms)\n", median(first), first.back());
  return 0;
}
