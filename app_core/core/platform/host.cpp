/*
 * Works out the app's data and cache folders from the XDG variables, then HOME, then the password
 * database, and tells whether test mode is on.
 */
#include "core/platform/host.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace zelvo {
namespace {

constexpr std::string_view kFolderName = "CloudPhone";

// An unset variable and an empty one look the same to callers, so both fall through to the next
// source.
std::string_view envValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The account's home folder. Used instead of the shared temporary folder, where another user could create our data
// folder first.
std::filesystem::path passwordDatabaseHome(std::string_view below) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the buffer was too small. From 16384 bytes, six doublings reach the cap of
  // 1048576, where the last try is made.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1U << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return {};
  }
  // pw_dir points into buffer, so the path is built before the buffer goes away.
  return std::filesystem::path(found->pw_dir) / below;
}

}  // namespace

std::filesystem::path Host::appData() {
  if (auto xdg = envValue("XDG_DATA_HOME"); !xdg.empty()) {
    return std::filesystem::path(xdg) / kFolderName;
  }
  if (auto home = envValue("HOME"); !home.empty()) {
    return std::filesystem::path(home) / ".local/share" / kFolderName;
  }
  auto base = passwordDatabaseHome(".local/share");
  // An empty base stays empty; appending to it would give a relative path in the working
  // directory.
  return base.empty() ? base : base / kFolderName;
}

std::filesystem::path Host::appCache() {
  if (auto xdg = envValue("XDG_CACHE_HOME"); !xdg.empty()) {
    return std::filesystem::path(xdg) / kFolderName;
  }
  if (auto home = envValue("HOME"); !home.empty()) {
    return std::filesystem::path(home) / ".cache" / kFolderName;
  }
  auto base = passwordDatabaseHome(".cache");
  return base.empty() ? base : base / kFolderName;
}

bool Host::underTest() { return envValue(kTestModeVariable) == kTestModeValue; }

}  // namespace zelvo
