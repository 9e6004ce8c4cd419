/*
 * Keeps pictures together with their ETags, grouped by scope, either in files or in memory. A
 * picture file holds the ETag's length in two bytes, then the ETag, then the picture, and each
 * write is followed by a trim of the scope's folder. File errors are logged and not thrown, so to
 * a caller a failed read looks like a picture that was never kept.
 */
#include "core/api/caches/list_picture_cache.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "core/platform/host.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListPicturesArea = "list pictures";
// The largest length that fits the two bytes in front of the ETag.
constexpr std::size_t kMaxEtagBytes = 65535;

void logListPictureFailure(const std::string& what, const std::exception& error) {
  debugLog(kListPicturesArea, what + " (" + error.what() + ")");
}

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CacheFileError("cannot open the file");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CacheFileError("cannot read the file");
  return bytes;
}

// Keeps the folder at most at the cap by deleting its least recently changed files.
void trim(const fs::path& folder) {
  struct Entry {
    fs::path path;
    std::uintmax_t size;
    fs::file_time_type modified;
  };
  std::vector<Entry> files;
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({entry.path(), entry.file_size(), entry.last_write_time()});
    total += files.back().size;
  }
  if (total <= FileListPictures::kMaxScopeBytes) return;
  // Oldest first, by time of writing; reading a picture does not renew it. With a cap of 10 and
  // files of 4, 5 and 3 in that order, the total of 12 falls to 8 once the first is gone, and the
  // other two stay.
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
  for (const Entry& file : files) {
    if (total <= FileListPictures::kMaxScopeBytes) break;
    fs::remove(file.path);
    total -= file.size;
  }
}

}  // namespace

// Tests get the memory version and so leave the disk alone. Otherwise the function itself is
// passed, not its result, so the folder is looked up on each use.
std::unique_ptr<ListPictureCache> ListPictureCache::forHost() {
  if (Host::underTest()) return std::make_unique<MemoryListPictures>();
  return std::make_unique<FileListPictures>(&Host::appCache);
}

FileListPictures::FileListPictures(CacheFolderSource cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

fs::path FileListPictures::_folder(const std::string& scope) const {
  const fs::path base = cacheFolder_();
  // Without this check an empty base would give the relative path "list_pictures/...", which
  // makeCacheFolder would accept and `forget` would delete under the working directory.
  if (base.empty()) throw CacheFileError("no cache folder");
  return base / "list_pictures" / safeCacheName(scope);
}

fs::path FileListPictures::_file(const std::string& scope, const std::string& id) const {
  return _folder(scope) / safeCacheName(id);
}

void FileListPictures::write(const std::string& scope, const std::string& id, const ListPicture& picture) {
  // A new picture that cannot be kept also removes the earlier one, so a later read does not bring
  // back an outdated picture.
  if (picture.bytes.empty() || picture.bytes.size() > kMaxPictureBytes) {
    drop(scope, id);
    return;
  }
  // An ETag we cannot store leaves the earlier picture in place.
  if (picture.etag.empty() || picture.etag.size() > kMaxEtagBytes) return;
  try {
    const fs::path folder = _folder(scope);
    makeCacheFolder(folder);
    std::string contents;
    contents.reserve(2 + picture.etag.size() + picture.bytes.size());
    // High byte first, as `read` expects: a length of 300 is stored as 1 and 44, since 256 + 44 =
    // 300.
    contents += static_cast<char>(picture.etag.size() >> 8);
    contents += static_cast<char>(picture.etag.size() & 0xFF);
    contents += picture.etag;
    contents += picture.bytes;
    replaceCacheFile(folder / safeCacheName(id), contents);
    // Runs after the replacement so that the new file counts towards the cap.
    trim(folder);
  } catch (const std::exception& error) {
    logListPictureFailure("could not keep " + id, error);
  }
}

std::optional<ListPicture> FileListPictures::read(const std::string& scope, const std::string& id) {
  try {
    const fs::path file = _file(scope, id);
    if (!fs::exists(file)) return std::nullopt;
    const std::string bytes = readWhole(file);
    const std::size_t length =
        bytes.size() >= 2 ? (static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1])) : 0;
    // A file too short for its length bytes counts as length 0. At least one picture byte must
    // follow the ETag, so a length of 300 needs 303 bytes or more; anything less is deleted and
    // reported as a miss.
    if (length == 0 || bytes.size() <= length + 2) {
      fs::remove(file);
      return std::nullopt;
    }
    std::string etag = bytes.substr(2, length);
    // The throw lands in the handler below: the caller gets none, and the log tells why.
    if (!g_utf8_validate_len(etag.data(), etag.size(), nullptr)) throw CacheFileError("the ETag is not UTF-8");
    return ListPicture{bytes.substr(length + 2), std::move(etag)};
  } catch (const std::exception& error) {
    logListPictureFailure("could not read " + id, error);
    return std::nullopt;
  }
}

void FileListPictures::forget(const std::string& scope) {
  try {
    // A folder that does not exist is no error for remove_all, so forgetting an unknown scope is
    // quiet.
    fs::remove_all(_folder(scope));
  } catch (const std::exception& error) {
    debugLog(kListPicturesArea, std::string("could not forget (") + error.what() + ")");
  }
}

void FileListPictures::drop(const std::string& scope, const std::string& id) {
  try {
    // Likewise, removing a file that is not there does not throw.
    fs::remove(_file(scope, id));
  } catch (const std::exception& error) {
    logListPictureFailure("could not drop " + id, error);
  }
}

std::optional<ListPicture> MemoryListPictures::read(const std::string& scope, const std::string& id) {
  auto found = scopes_.find(scope);
  if (found == scopes_.end()) return std::nullopt;
  auto entry = found->second.find(id);
  if (entry == found->second.end()) return std::nullopt;
  if (entry->second.bytes.empty()) {
    found->second.erase(entry);
    return std::nullopt;
  }
  return entry->second;
}

// Has neither the size limits nor the ETag check of the file version, so code run against this one
// does not meet those refusals.
void MemoryListPictures::write(const std::string& scope, const std::string& id, const ListPicture& picture) {
  if (picture.bytes.empty()) {
    drop(scope, id);
    return;
  }
  scopes_[scope][id] = picture;
}

void MemoryListPictures::forget(const std::string& scope) { scopes_.erase(scope); }

void MemoryListPictures::drop(const std::string& scope, const std::string& id) {
  // Looks the scope up with find because `[]` would create an empty one.
  if (auto found = scopes_.find(scope); found != scopes_.end()) found->second.erase(id);
}

}  // namespace zelvo::api
