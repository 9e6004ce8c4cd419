// article_body_bench: a guide of about 100 KB of HTML (headings, paragraphs, lists, tables) laid out at the article
// page's width and its first screen painted, from the text to the pixels. Goal: 50 ms. Needs no display.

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

}  // namespace

int main() {
  zelvo::ui::registerBundledFonts();
  const std::string html = guideOf(100 * 1024);
  constexpr int kWidth = 720;
  constexpr int kScreen = 900;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kScreen);
  std::vector<double> runs;
  std::vector<double> parse;
  std::vector<double> lay;
  int height = 0;
  for (int run = 0; run < 12; ++run) {
    const auto start = Clock::now();
    zelvo::ui::ArticleDocument document(html, zelvo::theme::AppPalette::dark(), {});
    const auto parsed = Clock::now();
    height = document.layout(kWidth);
    const auto laidOut = Clock::now();
    cairo_t* cr = cairo_create(surface);
    document.draw(cr, 0, 0, kWidth, kScreen);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto end = Clock::now();
    runs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    parse.push_back(std::chrono::duration<double, std::milli>(parsed - start).count());
    lay.push_back(std::chrono::duration<double, std::milli>(laidOut - parsed).count());
  }
  cairo_surface_destroy(surface);
  runs.erase(runs.begin(), runs.begin() + 2);  // warm-up
  std::sort(runs.begin(), runs.end());
  std::printf("article body: %zu bytes, %d px tall at %d wide\n", html.size(), height, kWidth);
  std::sort(parse.begin(), parse.end());
  std::sort(lay.begin(), lay.end());
  std::printf("of which parsing and styles %.1f ms, layout %.1f ms (medians)\n", parse[parse.size() / 2],
              lay[lay.size() / 2]);
  std::printf("layout and first paint: median %.1f ms, worst %.1f ms (goal 50 ms)\n", runs[runs.size() / 2],
              runs.back());
  return 0;
}
