/*
 * Keeps the latest image bytes under each id, either as files that outlive the process or in a map
 * that ends with it. The file form builds each path from a folder worked out on first use, and
 * takes the file's modification time as the time of the screen, so no separate record is written.
 * Its helpers report failures by throwing; the public methods catch these, log them and return
 * none or simply return.
 */
#include "core/api/caches/screen_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/platform/host.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScreenCacheArea = "screen cache";

void logScreenCacheFailure(const std::string& what, const std::exception& error) {
  debugLog(kScreenCacheArea, what + " (" + error.what() + ")");
}

// None when the file does not exist.
std::optional<Instant> modificationTime(const fs::path& file) {
  struct stat info{};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw CacheFileError(std::strerror(errno));
  }
  // Nanoseconds are cut to whole microseconds: 5 s and 1234567 ns give 5001234 microseconds.
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) +
                     std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(info.st_mtim.tv_nsec));
  return Instant(std::chrono::duration_cast<std::chrono::microseconds>(since));
}

}  // namespace

std::unique_ptr<ScreenCache> ScreenCache::forHost(Clock& clock) {
  if (Host::underTest()) return std::make_unique<MemoryScreenCache>(clock);
  return std::make_unique<FileScreenCache>(&Host::appCache);
}

FileScreenCache::FileScreenCache(CacheFolderSource cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

// The path is set only once a non-empty base came back, so a failed attempt leaves `folder_` unset
// and the next call asks the source again.
const fs::path& FileScreenCache::folder() {
  if (!folder_) {
    const fs::path base = cacheFolder_();
    if (base.empty()) throw CacheFileError("no cache folder");
    folder_ = base / "last_screens";
  }
  return *folder_;
}

void FileScreenCache::write(const std::string& id, const std::string& bytes) {
  try {
    // Made before each write, since `clear` removes the folder along with its files.
    makeCacheFolder(folder());
    replaceCacheFile(folder() / safeCacheName(id), bytes);
  } catch (const std::exception& error) {
    logScreenCacheFailure("could not keep " + id, error);
  }
}

std::optional<LastScreen> FileScreenCache::read(const std::string& id) {
  try {
    const fs::path file = folder() / safeCacheName(id);
    auto at = modificationTime(file);
    if (!at) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CacheFileError("cannot open the file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CacheFileError("cannot read the file");
    // An empty file counts as no screen, while `modified` still gives its time.
    if (bytes.empty()) return std::nullopt;
    return LastScreen{std::move(bytes), *at};
  } catch (const std::exception& error) {
    logScreenCacheFailure("could not read " + id, error);
    return std::nullopt;
  }
}

std::optional<Instant> FileScreenCache::modified(const std::string& id) {
  try {
    return modificationTime(folder() / safeCacheName(id));
  } catch (const std::exception& error) {
    logScreenCacheFailure("no time for " + id, error);
    return std::nullopt;
  }
}

void FileScreenCache::clear() {
  try {
    // A folder that does not exist is no error here, so clearing twice does no harm.
    fs::remove_all(folder());
  } catch (const std::exception& error) {
    debugLog(kScreenCacheArea, std::string("could not clear (") + error.what() + ")");
  }
}

std::optional<LastScreen> MemoryScreenCache::read(const std::string& id) {
  auto found = screens_.find(id);
  if (found == screens_.end()) return std::nullopt;
  return found->second;
}

void MemoryScreenCache::write(const std::string& id, const std::string& bytes) {
  // The clock stands in for the file time; a second write under the same id replaces both bytes
  // and time.
  screens_[id] = LastScreen{bytes, clock_.now()};
}

std::optional<Instant> MemoryScreenCache::modified(const std::string& id) {
  auto found = screens_.find(id);
  if (found == screens_.end()) return std::nullopt;
  return found->second.at;
}

void MemoryScreenCache::clear() { screens_.clear(); }

}  // namespace zelvo::api
