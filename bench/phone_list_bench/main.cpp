// phone_list_bench: the phone list at scale. Against the service double holding 10,000 phones (pages of 100): the
// first load and one refresh next to the raw time of the same requests; one realtime state event merged, filtered
// and sorted, with the renewals panel above the list following it; and the list canvas: one drawn frame of the visible grid and table, the rows laid out while scrolling,
// the subscriptions page's drawn frame and its update after one phone's change, and the decoded picture memory after
// scrolling through every phone. Run it on a display (scripts/with-display.sh).

#include <cairo.h>
#include <glib.h>
#include <gtkmm.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "cloud/accounts.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/realtime/realtime_event.h"
#include "core/billing/subscriptions.h"
#include "core/devices/visible_phones.h"
#include "core/models/renewal_reminders.h"
#include "core/state/app_state.h"
#include "core/state/store_billing_facts.h"
#include "core/theme/app_colors.h"
#include "core/util/async/spawn.h"
#include "core/api/dto/subscription_views.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/billing/subscription_list.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/device_artwork/picture_cache.h"
#include "ui/widgets/renewal_panel.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zelvo::models::CloudPhone;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = 120s) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "phone_list_bench: gave up waiting\n");
      std::exit(1);
    }
    g_main_context_iteration(nullptr, TRUE);
  }
}

template <typename T>
void runToEnd(zelvo::Task<T> task) {
  bool done = false;
  zelvo::spawn("bench", "step", [](zelvo::Task<T> inner, bool* flag) -> zelvo::Task<void> {
    try {
      co_await std::move(inner);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "phone_list_bench: %s\n", error.what());
    }
    *flag = true;
  }(std::move(task), &done));
  spinUntil([&] { return done; });
}

double percentile(std::vector<double> values, std::size_t percent) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * percent / 100)];
}

double median(std::vector<double> values) { return percentile(std::move(values), 50); }

// The same pages as the client asks for, through a bare libsoup session: the floor any client pays.
double rawPages(const std::string& origin, const std::string& token) {
  SoupSession* session = soup_session_new();
  const auto start = Clock::now();
  std::string cursor;
  std::size_t phones = 0;
  while (true) {
    std::string url = origin + "/v1/devices?limit=100";
    if (!cursor.empty()) url += "&cursor=" + cursor;
    SoupMessage* message = soup_message_new("GET", url.c_str());
    soup_message_headers_replace(soup_message_get_request_headers(message), "Authorization",
                                 ("Bearer " + token).c_str());
    GBytes* body = nullptr;
    bool done = false;
    struct Wait {
      GBytes** body;
      bool* done;
    } wait{&body, &done};
    soup_session_send_and_read_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* w = static_cast<Wait*>(data);
          *w->body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
          *w->done = true;
        },
        &wait);
    spinUntil([&] { return done; });
    gsize size = 0;
    const char* text = body ? static_cast<const char*>(g_bytes_get_data(body, &size)) : "";
    nlohmann::json page = nlohmann::json::parse(std::string(text, size), nullptr, false);
    if (body) g_bytes_unref(body);
    g_object_unref(message);
    if (!page.is_object()) break;
    phones += page.value("devices", nlohmann::json::array()).size();
    if (!page.contains("next_cursor") || !page["next_cursor"].is_string()) break;
    cursor = page["next_cursor"].get<std::string>();
  }
  const double ms = msSince(start);
  g_object_unref(session);
  std::printf("  raw pages: %zu phones\n", phones);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int count = 10000;
  // --jumps N: only N grid frames after jumps, for a profiler to look at. --frames DIR: only writes frames of the
  // grid and table at a few places in both palettes as PNG files, to compare the drawing of two builds.
  int jumpsOnly = 0;
  int scrollsOnly = 0;
  int updatesOnly = 0;
  std::string framesDir;
  // --subscriptions-only: only the subscriptions page's figures (with --jumps N or --scrolls N, only N of its frames
  // after jumps or after scrolls of 40 px; with --updates N, only its updates after N phones' changes).
  bool subscriptionsOnly = false;
  // --image-frames: the subscriptions page's frames drawn into an image, as before.
  bool imageFrames = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--subscriptions-only") subscriptionsOnly = true;
    if (std::string(argv[i]) == "--image-frames") imageFrames = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--phones") count = std::max(12, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--jumps") jumpsOnly = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--scrolls") scrollsOnly = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--updates") updatesOnly = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--frames") framesDir = argv[i + 1];
  }
  // Settings and caches of this run stay in a folder of its own.
  gchar* home = g_dir_make_tmp("phone_list_bench_XXXXXX", nullptr);
  g_setenv("XDG_DATA_HOME", home, TRUE);
  g_setenv("XDG_CACHE_HOME", home, TRUE);
  g_setenv("ZELVO_TEST_MODE", "1", TRUE);
  Gtk::Main::init_gtkmm_internals();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "phone_list_bench needs a display: run it through scripts/with-display.sh\n");
    return 1;
  }

  zelvo::fakecloud::FakeCloud cloud;
  cloud.phones().setPageSize(100);
  zelvo::fakecloud::seedMorePhones(cloud.phones(), count - 12);
  std::printf("phone_list_bench: %d phones, pages of 100\n", count);

  zelvo::api::CloudPhoneApi::Options options;
  options.baseUrl = cloud.origin();
  zelvo::api::CloudPhoneApi api(std::move(options));
  zelvo::AppState state(api, api.clock());
  zelvo::PhonesStore& phones = state.phones();

  // The first load after signing in.
  std::optional<double> firstLoad;
  const auto signInStart = Clock::now();
  zelvo::ScopedConnection watch = phones.changes().listen([&](const zelvo::PhonesChanged&) {
    if (!firstLoad && phones.devicesLoaded()) firstLoad = msSince(signInStart);
  });
  runToEnd(state.signIn(std::string(zelvo::fakecloud::kDemoEmail), std::string(zelvo::fakecloud::kDemoPassword)));
  spinUntil([&] { return firstLoad.has_value(); });
  std::printf("first load (sign-in to list): %.1f ms, %zu phones\n", *firstLoad, phones.devices().size());

  // The subscriptions page over every phone, its rows made only for those in view: a drawn frame after a scroll of
  // 40 px and after a jump, and the page following one phone's change (the store's notice, the page's selection and
  // update, the drawn frame). Beside them the raw floors: the frame of the bare page ground, and the phones put in the
  // order they end, which any update pays.
  auto subscriptionsPage = [&] {
    zelvo::ui::registerBundledFonts();
    Gtk::OffscreenWindow pageWindow;
    zelvo::ui::AppScope pageScope(pageWindow, state);
    auto* page = Gtk::make_managed<zelvo::ui::SubscriptionsScreen>();
    pageWindow.add(*page);
    pageWindow.set_size_request(1140, 900);
    pageWindow.show_all();
    spinUntil([&] { return page->list() && page->list()->rowsMade() > 0 && page->get_allocated_width() > 1; });
    // After a sign-in the store still fetches the phones' pictures for a while; the figures are taken once it is
    // quiet.
    std::size_t heard = 0;
    auto lastNotice = Clock::now();
    zelvo::ScopedConnection quiet = phones.changes().listen([&](const zelvo::PhonesChanged&) {
      ++heard;
      lastNotice = Clock::now();
    });
    const auto settling = Clock::now();
    runToEnd(phones.previewsSettled(std::chrono::seconds(600)));
    spinUntil([&] {
      g_usleep(1000);
      return Clock::now() - lastNotice > 1s;
    });
    // After a load the picture queue asks for every phone's small thumbnail, three at a time; a phone is told of only
    // when its picture changed (the double keeps no pictures, so none is).
    std::size_t pictures = 0;
    for (const CloudPhone& phone : phones.devices()) pictures += phone.listPicture ? 1 : 0;
    std::printf("  the phones' pictures fetched after the first load: %.0f ms, with %zu notices; phones with a "
                "picture: %zu\n",
                msSince(settling) - 1000, heard, pictures);
    // A frame is drawn as a window's is: into a surface of the window's own kind, and done once the display has
    // drawn it. The scroller keeps the pixels it drew and copies them into such a surface; into an image it draws
    // everything again after each move, besides repainting its kept pixels (--image-frames).
    cairo_surface_t* pageSurface =
        imageFrames ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page->get_allocated_width(),
                                                 page->get_allocated_height())
                    : gdk_window_create_similar_surface(pageWindow.get_window()->gobj(), CAIRO_CONTENT_COLOR_ALPHA,
                                                        page->get_allocated_width(), page->get_allocated_height());
    auto drawPage = [&] {
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
      gtk_container_check_resize(GTK_CONTAINER(pageWindow.gobj()));
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
      cairo_t* cr = cairo_create(pageSurface);
      gtk_widget_draw(GTK_WIDGET(page->gobj()), cr);
      cairo_destroy(cr);
      cairo_surface_flush(pageSurface);
      gdk_display_sync(pageWindow.get_display()->gobj());
    };
    auto timed = [&](const std::function<void()>& step) {
      const auto start = Clock::now();
      step();
      return msSince(start);
    };
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(page->get_child());
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller->get_vadjustment();
    drawPage();
    // The offscreen window would also paint what a scroll moved, on its own, between the steps: a frame is the one
    // draw timed here.
    gdk_window_freeze_updates(pageWindow.get_window()->gobj());
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    if (jumpsOnly > 0 || scrollsOnly > 0) {
      // Only frames after jumps or scrolls, for a profiler to look at.
      std::vector<double> frames;
      for (int i = 0; i < jumpsOnly; ++i) frames.push_back(timed([&] {
        adjustment->set_value(end * (i % 97) / 96.0);
        drawPage();
      }));
      for (int i = 0; i < scrollsOnly; ++i) frames.push_back(timed([&] {
        adjustment->set_value(std::fmod(end / 2 + i * 40.0, end));
        drawPage();
      }));
      std::printf("subscriptions page: %d frames after jumps, %d after scrolls, %.2f ms median\n", jumpsOnly,
                  scrollsOnly, median(frames));
      pageWindow.remove();
      cairo_surface_destroy(pageSurface);
      return;
    }
    if (updatesOnly == 0) {
      std::vector<double> jumps;
      for (int i = 0; i < 30; ++i) jumps.push_back(timed([&] {
        adjustment->set_value(end * i / 29.0);
        drawPage();
      }));
      std::vector<double> scrolled;
      for (int i = 0; i < 200; ++i) scrolled.push_back(timed([&] {
        adjustment->set_value(end / 2 + i * 40.0);
        drawPage();
      }));
      std::vector<double> still;
      for (int i = 0; i < 30; ++i) still.push_back(timed(drawPage));
      std::vector<double> grounds;
      for (int i = 0; i < 30; ++i) grounds.push_back(timed([&] {
        cairo_t* cr = cairo_create(pageSurface);
        zelvo::ui::setSourceColor(cr, zelvo::theme::AppColors::bg());
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(pageSurface);
        gdk_display_sync(pageWindow.get_display()->gobj());
      }));
      std::printf("subscriptions page (%zu rows, %zu made): a frame after scrolling 40 px %.2f ms median, %.2f ms at "
                  "the 95th percentile; after a jump %.2f ms median, %.2f ms at the 95th percentile (goal <= 4 ms); "
                  "raw: the same frame with nothing moved %.2f ms, the bare ground %.2f ms\n",
                  page->list()->rowKeys().size(), page->list()->rowsMade(), median(scrolled), percentile(scrolled, 95),
                  median(jumps), percentile(jumps, 95), median(still), median(grounds));
    }

    // Phones in view stop or start renewing, one at a time, as the app hears it: the service's answer to the change
    // (asked of the double beforehand) applied by the store, then the frame drawn. The expired phones come first and
    // show no renewal to change, so the view stands among renewing ones, and only rows wholly in view are changed:
    // each change shows on screen. Every phone is changed twice: its first change shows texts no row showed before.
    adjustment->set_value(end / 2);
    drawPage();
    std::vector<std::string> inView;
    for (const auto& [index, slot] : page->list()->bound()) {
      int x = 0;
      int y = 0;
      Gtk::Widget& row = slot->widget();
      if (!row.translate_coordinates(*scroller, 0, 0, x, y)) continue;
      if (y < 0 || y + row.get_allocated_height() > scroller->get_allocated_height()) continue;
      const std::string id = page->list()->rowKeys()[static_cast<std::size_t>(index)].substr(13);
      const CloudPhone* phone = phones.deviceOrNull(id);
      if (phone && phone->status != zelvo::models::DeviceStatus::expired) inView.push_back(id);
    }
    if (inView.empty()) {
      std::fprintf(stderr, "phone_list_bench: no renewing phone in view\n");
      std::exit(1);
    }
    auto answerOf = [&](const std::string& id, bool on) {
      std::optional<zelvo::api::ApiSubscription> answer;
      runToEnd([](zelvo::api::CloudPhoneApi& client, std::string phone, bool renew,
                  std::optional<zelvo::api::ApiSubscription>* out) -> zelvo::Task<void> {
        *out = co_await client.updateSubscription(std::move(phone), renew, std::nullopt);
      }(api, id, on, &answer));
      if (!answer) std::exit(1);
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
      return *answer;
    };
    std::vector<double> updates;
    std::vector<double> firsts;
    std::vector<double> notices;
    std::vector<double> ordered;
    const std::size_t steps = updatesOnly > 0 ? static_cast<std::size_t>(updatesOnly) : 2 * inView.size();
    for (std::size_t i = 0; i < steps; ++i) {
      const std::string& id = inView[i % inView.size()];
      const bool renew = !phones.deviceOrNull(id)->autoRenew;
      const zelvo::api::ApiSubscription answer = answerOf(id, renew);
      updates.push_back(timed([&] {
        notices.push_back(timed([&] { phones.applySubscription(id, answer); }));
        drawPage();
      }));
      if (i < inView.size()) firsts.push_back(updates.back());
      if (phones.deviceOrNull(id)->autoRenew != renew || page->list()->row("subscription-" + id) == nullptr) {
        std::fprintf(stderr, "phone_list_bench: the changed phone's row is not in view\n");
        std::exit(1);
      }
      ordered.push_back(timed([&] {
        (void)zelvo::billing::subscriptionOrder(
            phones.devices(), [&](const CloudPhone& each) { return phones.phoneSettled(each); });
      }));
    }
    std::printf("subscriptions page after one phone's change in view (%zu phones, each twice): %.2f ms median, "
                "%.2f ms at the 95th percentile, drawn (goal <= 5 ms); a phone's first change %.2f ms median; of "
                "which the store's notice %.2f ms; the phones ordered by their end alone %.2f ms\n",
                inView.size(), median(updates), percentile(updates, 95), median(firsts), median(notices),
                median(ordered));
    pageWindow.remove();
    cairo_surface_destroy(pageSurface);
  };
  if (subscriptionsOnly) {
    subscriptionsPage();
    state.dispose();
    return 0;
  }

  std::vector<double> refreshes;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    runToEnd(phones.refreshDevices());
    refreshes.push_back(msSince(start));
  }
  const auto issued = cloud.accounts().signIn(std::string(zelvo::fakecloud::kDemoAccountId));
  std::vector<double> raws;
  for (int i = 0; i < 3; ++i) raws.push_back(rawPages(cloud.origin(), issued.accessToken));
  std::printf("refresh: %.1f ms (median of 3); the same requests raw: %.1f ms\n", median(refreshes), median(raws));

  // One realtime state event: the merge, then the visible phones filtered and sorted again.
  zelvo::DeviceListView view = zelvo::DeviceListView{}.copyWith(
      {.status = zelvo::DeviceListView::Change<zelvo::models::DeviceFilter>::to(zelvo::models::DeviceFilter::running)});
  std::vector<double> merges;
  std::vector<double> pipelines;
  std::vector<double> renewals;
  std::vector<double> panelRebuilds;
  std::vector<std::string> visibleIds;
  // The renewals panel as the phone list shows it: it rebuilds in the idle turn after each change of the phones.
  Gtk::OffscreenWindow panelWindow;
  auto* panel = Gtk::make_managed<zelvo::ui::RenewalPanel>(state);
  panel->set_size_request(1140, -1);
  panelWindow.add(*panel);
  panelWindow.show_all();
  spinUntil([&] { return panel->snoozes().has_value(); });
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (int i = 0; i < 20; ++i) {
    const std::string id = "ph_more_" + std::to_string(1 + (i * 397) % (count - 12));
    const nlohmann::json event = {{"type", "device.state"}, {"device_id", id}, {"state", i % 2 ? "online" : "offline"}};
    const auto start = Clock::now();
    state.handleRealtimeEvent(zelvo::api::parseRealtimeEvent(event));
    merges.push_back(msSince(start));
    const auto pipe = Clock::now();
    std::vector<const CloudPhone*> visible = zelvo::devices::visiblePhones(
        phones.byRecentlyUsedRefs(), {view, std::nullopt, {}, zelvo::DeviceSort::name});
    visibleIds.clear();
    for (const CloudPhone* phone : visible) visibleIds.push_back(phone->id);
    pipelines.push_back(msSince(pipe));
    const auto due = Clock::now();
    const std::size_t dueCount = zelvo::models::renewalsOf(zelvo::StoreBillingFacts(state), state.clock().now()).size();
    renewals.push_back(msSince(due));
    const auto rebuild = Clock::now();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    panelRebuilds.push_back(msSince(rebuild));
    if (i == 0) std::printf("  %zu phones due for renewal, %zu rows in the panel\n", dueCount, panel->rows().size());
  }
  // The panel reads the phones due for renewal itself: their time is a part of its rebuild, timed apart once more.
  std::printf("realtime event: merge %.3f ms, filter and sort %.2f ms, renewals panel %.2f ms (of which reading the "
              "phones due %.2f ms) (medians of 20; goal <= 5 ms together)\n",
              median(merges), median(pipelines), median(panelRebuilds), median(renewals));
  panelWindow.remove();

  subscriptionsPage();

  // The canvas at full pane width (the content column's 1140).
  Gtk::OffscreenWindow window;
  zelvo::ui::DeviceCanvas canvas([&](const std::string& id) { return phones.deviceOrNull(id); }, {});
  window.add(canvas);
  window.set_size_request(1140, 900);
  window.show_all();
  spinUntil([&] { return canvas.area().get_allocated_width() > 1; });
  std::vector<std::string> all;
  for (const CloudPhone* phone : phones.byRecentlyUsedRefs()) all.push_back(phone->id);

  const auto relayoutStart = Clock::now();
  canvas.setContent({.mode = zelvo::ui::DeviceCanvas::Mode::grid, .ids = all, .addCell = true});
  const double relayout = msSince(relayoutStart);
  const int width = canvas.area().get_allocated_width();
  const int height = canvas.area().get_allocated_height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  auto frame = [&](double offset) {
    canvas.adjustment()->set_value(offset);
    cairo_t* cr = cairo_create(surface);
    const auto start = Clock::now();
    canvas.paintInto(cr, width, height);
    const double ms = msSince(start);
    cairo_destroy(cr);
    return ms;
  };
  auto measure = [&](const char* name) {
    frame(0);  // pictures decode and caches fill on the first frame
    // Jumps far apart: every tile in view is drawn afresh.
    std::vector<double> jumps;
    const double top = canvas.adjustment()->get_upper() - canvas.adjustment()->get_page_size();
    for (int i = 0; i < 30; ++i) jumps.push_back(frame(top * i / 29.0));
    // Scrolling, 40 px a frame, as a wheel or touchpad moves the list.
    std::vector<double> scrolled;
    const double from = top / 2;
    for (int i = 0; i < 300; ++i) scrolled.push_back(frame(from + i * 40.0));
    std::printf("%s: scrolling frame %.2f ms median, %.2f ms at the 95th percentile (goal <= 4 ms); a frame after a "
                "jump %.2f ms median, %.2f ms at the 95th percentile; %zu rows laid out of %.0f px\n",
                name, median(scrolled), percentile(scrolled, 95), median(jumps), percentile(jumps, 95),
                canvas.rowsDrawn(), canvas.contentHeight());
  };
  if (!framesDir.empty()) {
    for (const zelvo::theme::AppPalette* palette :
         {&zelvo::theme::AppPalette::light(), &zelvo::theme::AppPalette::dark()}) {
      zelvo::theme::AppColors::setPalette(*palette);
      for (auto mode : {zelvo::ui::DeviceCanvas::Mode::grid, zelvo::ui::DeviceCanvas::Mode::list}) {
        canvas.setContent({.mode = mode, .ids = all, .addCell = true});
        const double top = canvas.adjustment()->get_upper() - canvas.adjustment()->get_page_size();
        for (int i = 0; i < 6; ++i) {
          // The first frame at a place paints every cell afresh; the second copies what stayed.
          for (int pass = 0; pass < 2; ++pass) {
            cairo_t* clear = cairo_create(surface);
            cairo_set_operator(clear, CAIRO_OPERATOR_CLEAR);
            cairo_paint(clear);
            cairo_destroy(clear);
            frame(top * i / 37.3);
            char name[64];
            std::snprintf(name, sizeof name, "/%s-%s-%d-%d.png",
                          palette->brightness == zelvo::theme::Brightness::dark ? "dark" : "light",
                          mode == zelvo::ui::DeviceCanvas::Mode::grid ? "grid" : "table", i, pass);
            cairo_surface_write_to_png(surface, (framesDir + name).c_str());
          }
        }
      }
    }
    return 0;
  }
  if (jumpsOnly > 0) {
    const double top = canvas.adjustment()->get_upper() - canvas.adjustment()->get_page_size();
    std::vector<double> jumps;
    for (int i = 0; i < jumpsOnly; ++i) jumps.push_back(frame(top * (i % 97) / 96.0));
    std::printf("grid: %d frames after jumps, %.2f ms median, %.2f ms at the 95th percentile\n", jumpsOnly,
                median(jumps), percentile(jumps, 95));
    return 0;
  }
  std::printf("relayout of %zu phones: %.2f ms\n", all.size(), relayout);
  measure("grid");
  canvas.setContent({.mode = zelvo::ui::DeviceCanvas::Mode::list, .ids = all, .addCell = true});
  measure("table");


  // Scrolling through every phone, each running and showing one of 300 distinct pictures: the decoded pictures
  // stay bounded whatever the list's size.
  std::vector<zelvo::models::PictureBytes> pictures;
  for (int i = 0; i < 300; ++i) {
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 360, 640);
    pixbuf->fill(0x20406080u + static_cast<guint32>(i) * 0x01030500u);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf->gobj(), &buffer, &size, "png", nullptr, nullptr);
    pictures.push_back(std::make_shared<const std::vector<std::uint8_t>>(buffer, buffer + size));
    g_free(buffer);
  }
  std::unordered_map<std::string, CloudPhone> pictured;
  for (const CloudPhone& phone : phones.devices()) {
    CloudPhone copy = phone;
    copy.status = zelvo::models::DeviceStatus::online;
    copy.operation.reset();
    copy.listPicture = pictures[pictured.size() % pictures.size()];
    pictured.emplace(copy.id, std::move(copy));
  }
  zelvo::ui::DeviceCanvas pictureCanvas(
      [&](const std::string& id) -> const CloudPhone* {
        auto it = pictured.find(id);
        return it == pictured.end() ? nullptr : &it->second;
      },
      {});
  window.remove();
  window.add(pictureCanvas);
  window.show_all();
  spinUntil([&] { return pictureCanvas.area().get_allocated_width() > 1; });
  pictureCanvas.setContent({.mode = zelvo::ui::DeviceCanvas::Mode::grid, .ids = all});
  const double end = pictureCanvas.adjustment()->get_upper() - pictureCanvas.adjustment()->get_page_size();
  std::size_t most = 0;
  const std::size_t decodesBefore = zelvo::ui::PictureCache::shared().decodesStarted();
  for (double at = 0; at <= end; at += pictureCanvas.adjustment()->get_page_size()) {
    pictureCanvas.adjustment()->set_value(at);
    cairo_t* cr = cairo_create(surface);
    pictureCanvas.paintInto(cr, width, height);
    cairo_destroy(cr);
    // The decodes of this page land before the next one is drawn.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    most = std::max(most, zelvo::ui::PictureCache::shared().bytesHeld());
  }
  std::printf("decoded pictures after scrolling through all: %.1f MB held at most (goal <= 64 MB), %zu decodes, "
              "%zu drawn phones kept\n",
              most / 1048576.0, zelvo::ui::PictureCache::shared().decodesStarted() - decodesBefore,
              pictureCanvas.drawnPhones());
  window.remove();
  cairo_surface_destroy(surface);
  state.dispose();
  return 0;
}
