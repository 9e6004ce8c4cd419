// search_keystroke_bench: a keystroke in the universal search over an account of 10,000 phones, from the typed text
// to the drawn frame of the phone hits (every section matched again, the phone rows in view made again, laid out and
// painted). Goal: 16 ms at the 95th percentile. Run it on a display (scripts/with-display.sh).

#include <cairo.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/search/universal_search.h"
#include "ui/screens/universal_search/universal_search_screen.h"
#include "ui/theme/fonts.h"
#include "../bench_percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<zelvo::models::CloudPhone> phonesOf(int count) {
  static const char* const kRegions[] = {"Frankfurt", "Virginia", "Mumbai"};
  static const char* const kPlans[] = {"Lite", "Pro", "Max"};
  std::vector<zelvo::models::CloudPhone> phones(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    zelvo::models::CloudPhone& phone = phones[static_cast<std::size_t>(i)];
    phone.id = "ph_" + std::to_string(i);
    phone.name = "Farm phone " + std::to_string(i + 1);
    phone.code = "ZC-" + std::to_string(10000 + i);
    phone.plan.name = kPlans[i % 3];
    phone.region.name = kRegions[i % 3];
  }
  return phones;
}

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  zelvo::ui::registerBundledFonts();
  zelvo::search::SearchIndex index;
  index.setPhones(phonesOf(10000));
  zelvo::ui::SearchPhoneRows rows([](const std::string&) {});
  Gtk::ScrolledWindow scroller;
  scroller.add(rows);
  Gtk::OffscreenWindow window;
  window.add(scroller);
  window.set_size_request(900, 720);
  window.show_all();
  while (scroller.get_allocated_width() <= 1) g_main_context_iteration(nullptr, TRUE);

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scroller.get_allocated_width(), scroller.get_allocated_height());
  std::size_t made = 0;
  auto keystroke = [&](const std::string& typed) {
    const auto start = Clock::now();
    const zelvo::search::SearchResults results = index.find(zelvo::search::searchQuery(typed));
    rows.show(results.phones);
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(scroller.gobj()), cr);
    cairo_destroy(cr);
    made = std::max(made, rows.rowsNow().size());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  keystroke("farm");  // fonts and the row height on the first frame
  // Typing a code digit by digit, then taking it back: from every phone down to one and up again.
  const std::string typed = "zc-10123";
  std::vector<double> times;
  for (int round = 0; round < 10; ++round) {
    for (std::size_t n = 1; n <= typed.size(); ++n) times.push_back(keystroke(typed.substr(0, n)));
    for (std::size_t n = typed.size(); n-- > 0;) times.push_back(keystroke(typed.substr(0, n)));
  }
  std::printf("search keystroke over 10000 phones to the drawn frame: %.2f ms median, %.2f ms at the 95th percentile "
              "(goal <= 16 ms); at most %zu phone rows made\n",
              benchPercentile(times, 50), benchPercentile(times, 95), made);
  cairo_surface_destroy(surface);
  return 0;
}
