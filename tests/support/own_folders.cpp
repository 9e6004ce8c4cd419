/*
 * Points HOME and the XDG variables at folders under a temporary root, after fixing the GStreamer
 * registry path, which has to come first because it is derived from the HOME and cache values that
 * the loop then replaces.
 */
#include "support/own_folders.h"

#include <glib.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <system_error>

namespace zelvo::test {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

}  // namespace

OwnUserFolders::OwnUserFolders() {
  const std::string home = envOr("HOME", g_get_home_dir());
  const std::string cache = envOr("XDG_CACHE_HOME", home + "/.cache");
  if (std::getenv("GST_REGISTRY") == nullptr) {
    utsname machine{};
    uname(&machine);
    // With HOME=/home/u, no XDG_CACHE_HOME and an x86_64 machine this gives
    // /home/u/.cache/gstreamer-1.0/registry.x86_64.bin.
    setenv("GST_REGISTRY", (cache + "/gstreamer-1.0/registry." + machine.machine + ".bin").c_str(), 1);
  }
  if (root_.path().empty()) {
    std::fprintf(stderr, "tests: no folder of their own could be made\n");
    std::exit(1);
  }
  for (const auto& [variable, below] : {std::pair{"HOME", ""}, std::pair{"XDG_DATA_HOME", ".local/share"},
                                        std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_CONFIG_HOME", ".config"},
                                        std::pair{"XDG_STATE_HOME", ".local/state"}}) {
    const std::filesystem::path folder = root_.path() / below;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    setenv(variable, folder.c_str(), 1);
  }
}

}  // namespace zelvo::test
