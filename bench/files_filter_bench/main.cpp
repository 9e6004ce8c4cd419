// files_filter_bench: a filter keystroke in a folder of 5,000 entries, from the typed text to the drawn frame of the
// file list (the shown entries worked out again, the rows in view bound again, laid out and painted). Goal: 16 ms at
// the 95th percentile. Run it on a display (scripts/with-display.sh).

#include <cairo.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/files/file_listing.h"
#include "ui/screens/files/file_list.h"
#include "ui/theme/fonts.h"
#include "../bench_percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<zelvo::api::ApiFileEntry> folderOf(int count) {
  static const char* const kKinds[] = {".jpg", ".mp3", ".pdf", ".txt", ".png"};
  std::vector<zelvo::api::ApiFileEntry> entries;
  for (int i = 0; i < count; ++i) {
    const bool folder = i % 25 == 0;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%05d%s", folder ? "Album" : "photo", i, folder ? "" : kKinds[i % 5]);
    entries.emplace_back(nlohmann::json{{"name", name},
                                        {"path", std::string("/sdcard/DCIM/") + name},
                                        {"is_dir", folder},
                                        {"size", 1000 + i * 37},
                                        {"mod_time", "2026-01-01T09:00:00Z"}});
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  zelvo::ui::registerBundledFonts();
  const std::vector<zelvo::api::ApiFileEntry> folder = folderOf(5000);
  std::unordered_map<std::string, int> keys;
  zelvo::ui::FileList list({.rowKey = [&](const std::string& path) {
    return keys.try_emplace(path, static_cast<int>(keys.size())).first->second;
  }});
  Gtk::OffscreenWindow window;
  window.add(list);
  window.set_size_request(1000, 720);
  window.show_all();
  while (list.get_allocated_width() <= 1) g_main_context_iteration(nullptr, TRUE);

  const int width = list.get_allocated_width();
  const int height = list.get_allocated_height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  auto keystroke = [&](const std::string& filter) {
    const auto start = Clock::now();
    zelvo::ui::FileListContent content;
    content.entries = zelvo::files::shownEntries(folder, filter, {});
    list.show(std::move(content));
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // The frame clock's layout pass, run here so the frame drawn is the laid-out one.
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(list.gobj()), cr);
    cairo_destroy(cr);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  keystroke("");  // fonts and rows made on the first frame
  // Typing a name letter by letter, then taking it back, as a user narrows and widens the folder.
  const std::string typed = "photo_012";
  std::vector<double> times;
  for (int round = 0; round < 10; ++round) {
    for (std::size_t n = 1; n <= typed.size(); ++n) times.push_back(keystroke(typed.substr(0, n)));
    for (std::size_t n = typed.size(); n-- > 0;) times.push_back(keystroke(typed.substr(0, n)));
  }
  std::printf("filter keystroke over %zu entries to the drawn frame: %.2f ms median, %.2f ms at the 95th percentile "
              "(goal <= 16 ms); %zu rows made\n",
              folder.size(), benchPercentile(times, 50), benchPercentile(times, 95), list.rows().size());
  cairo_surface_destroy(surface);
  return 0;
}
