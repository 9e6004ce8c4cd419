#include "phone/browser_page.h"

#include <glib/gstdio.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zelvo::fakecloud {

std::optional<std::string> BrowserPage::browserPath() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (gchar* found = g_find_program_in_path(name)) {
      std::string path = found;
      g_free(found);
      return path;
    }
  }
  return std::nullopt;
}

std::string BrowserPage::pageUrl(const std::string& name) {
  return std::string("file://") + FAKECLOUD_PAGES_DIR + "/" + name;
}

BrowserPage::BrowserPage(const std::string& url) {
  const auto browser = browserPath();
  if (!browser) throw std::runtime_error("chromium is not installed (apt-get install chromium)");
  GError* error = nullptr;
  gchar* profile = g_dir_make_tmp("zelvo-browser-XXXXXX", &error);
  if (profile == nullptr) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("no profile folder for the browser: " + message);
  }
  profile_ = profile;
  g_free(profile);
  outputFile_ = profile_ + "/output.txt";

  const std::vector<std::string> arguments = {
      *browser,
      "--headless=new",
      "--no-sandbox",
      "--user-data-dir=" + profile_,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-gpu",
      "--disable-dev-shm-usage",
      "--disable-extensions",
      "--disable-sync",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-default-apps",
      "--disable-domain-reliability",
      // Nothing but loopback is looked up, so the browser's own services reach nothing.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
      "--allow-loopback-in-peer-connection",
      // Real addresses as candidates instead of mDNS names (mDNS would go to the network).
      "--disable-features=WebRtcHideLocalIpsWithMdns",
      "--autoplay-policy=no-user-gesture-required",
      // Background pages would be throttled: the canvas must keep painting.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      // The page's console and errors go to the output.
      "--enable-logging=stderr",
      "--v=0",
      url,
  };
  std::vector<const gchar*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  GPtr<GSubprocessLauncher> launcher(
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE)));
  g_subprocess_launcher_set_stderr_file_path(launcher.get(), outputFile_.c_str());
  // A group of its own: the browser's helper processes end with it.
  g_subprocess_launcher_set_child_setup(
      launcher.get(), [](gpointer) { setpgid(0, 0); }, nullptr, nullptr);
  process_.reset(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error));
  if (!process_) {
    const std::string message = error->message;
    g_error_free(error);
    std::filesystem::remove_all(profile_);
    throw std::runtime_error("the browser did not start: " + message);
  }
  group_ = std::stoi(g_subprocess_get_identifier(process_.get()));
}

BrowserPage::~BrowserPage() {
  if (group_ > 0) {
    kill(-group_, SIGTERM);
    // GLib's worker reaps the browser; give it a moment to end on its own.
    for (int waited = 0; waited < 50 && isRunning(); ++waited) g_usleep(100 * 1000);
    kill(-group_, SIGKILL);
    for (int waited = 0; waited < 20 && isRunning(); ++waited) g_usleep(100 * 1000);
  }
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(profile_, ignored);
}

bool BrowserPage::isRunning() const { return process_ && g_subprocess_get_identifier(process_.get()) != nullptr; }

std::string BrowserPage::output() const {
  gchar* text = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(outputFile_.c_str(), &text, &size, nullptr)) return "";
  std::string output(text, size);
  g_free(text);
  return output;
}

}  // namespace zelvo::fakecloud
