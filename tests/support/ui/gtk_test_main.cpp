#include <gtest/gtest.h>
#include <gtkmm.h>

#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "support/own_folders.h"

namespace {

// GStreamer's RTP session walks its table of sources on its own RTCP thread while a new stream's source is added to
// it: now and then the walk sees the table change under it and GLib says so. That fault is the library's, on the
// library's own thread; our code neither sees the table nor runs there.
bool rtcpThreadSourcesRace(const gchar* message) {
  char thread[16] = {};
  pthread_getname_np(pthread_self(), thread, sizeof thread);
  return std::string_view(thread).starts_with("rtpsession-rtcp") &&
         std::string_view(message).find("hash_table->version") != std::string_view::npos;
}

// A warning or critical from the toolkit is a fault of the code that caused it: the running test fails with it.
void failOnToolkitComplaint(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  const char* kind = (level & G_LOG_LEVEL_CRITICAL) ? "critical" : "warning";
  if (rtcpThreadSourcesRace(message)) {
    std::fprintf(stderr, "%s %s on GStreamer's RTCP thread (its own race, not failed): %s\n",
                 domain ? domain : "(no domain)", kind, message);
    return;
  }
  if (testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE() << (domain ? domain : "(no domain)") << " " << kind << ": " << message;
  } else {
    std::fprintf(stderr, "%s %s outside a test: %s\n", domain ? domain : "(no domain)", kind, message);
  }
}

void watchToolkitComplaints() {
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
  for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "GLib", "GLib-GIO", "Gtkmm", "glibmm", "Pango",
                             "GdkPixbuf", "Atk", "cairo"}) {
    g_log_set_handler(domain, levels, failOnToolkitComplaint, nullptr);
  }
  // Our own code logs without a domain.
  g_log_set_handler(nullptr, levels, failOnToolkitComplaint, nullptr);
}

// An X server of this test process alone. Tests press keys through the server's test extension (keys go to the
// window with the focus) and read their screenshots off the screen, so on one display shared by the suite the test
// processes had to take turns; each on a server of its own, they run side by side.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    // No key repeat: on a loaded machine a key held between a test's press and release would repeat.
    const char* argv[] = {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset",
                          "-r", nullptr};
    gint out = -1;
    // The server ends with this process, after its last exit handler: ended any earlier, the toolkit's own exit
    // handlers would find their display gone.
    const GSpawnChildSetupFunc endWithParent = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); };
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                           G_SPAWN_STDERR_TO_DEV_NULL),
                                  endWithParent, nullptr, &pid_, nullptr, &out, nullptr, nullptr)) {
      return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd ready{.fd = out, .events = POLLIN, .revents = 0};
    char c = 0;
    while (poll(&ready, 1, 20000) > 0 && read(out, &c, 1) == 1 && c != '\n') number += c;
    close(out);
    if (number.empty()) return;
    g_setenv("DISPLAY", (":" + number).c_str(), TRUE);
    started_ = true;
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool started() const { return started_; }

 private:
  GPid pid_ = 0;
  bool started_ = false;
};

}  // namespace

// main() of the ui test suite: GTK is started once, on an X server of the process's own (Xvfb).
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const zelvo::test::OwnUserFolders folders;
  // Listing the tests needs no display.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Windows draw on this side, as GTK does under Wayland: the test server is software, where rendering antialiased
  // shapes through the X server costs tens of milliseconds a frame, and a queue of such frames kept a test waiting on
  // the server for minutes. The end-to-end tests run the program as it is.
  g_setenv("GDK_RENDERING", "image", TRUE);
  // Without Xvfb on the path the tests use the display they were given.
  const PrivateDisplay display;
  if (!display.started()) std::fprintf(stderr, "no display of this process's own: using DISPLAY as given\n");
  Gtk::Main::init_gtkmm_internals();
  // A test server busy with many test processes at once can turn a connection away; it is asked a few times.
  bool started = gtk_init_check(&argc, &argv);
  for (int attempt = 1; !started && attempt < 5; ++attempt) {
    g_usleep(G_USEC_PER_SEC / 2);
    started = gtk_init_check(&argc, &argv);
  }
  if (!started) {
    std::fprintf(stderr, "ui tests need a display: run them through scripts/with-display.sh\n");
    return 1;
  }
  watchToolkitComplaints();
  return RUN_ALL_TESTS();
}
