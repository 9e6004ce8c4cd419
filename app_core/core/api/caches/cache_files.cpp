/*
 * Gives caches their file names, folders and whole-file replacement. A replacement is written
 * beside the target, synced and closed before the rename, so a failed write leaves the earlier
 * contents in place.
 */
#include "core/api/caches/cache_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/private_files.h"

namespace zelvo::api {
namespace {

constexpr mode_t kCacheFileMode = 0600;

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

[[noreturn]] void fail(int error) { throw CacheFileError(std::strerror(error)); }

}  // namespace

std::string safeCacheName(std::string_view id) {
  std::string name;
  name.reserve(id.size());
  // "aé/b" becomes "a__b": the first byte of "é" gives one "_", its continuation byte gives
  // nothing, and "/" gives the other.
  for (char c : id) {
    if (allowed(c)) {
      name += c;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // one "_" per character, not per UTF-8 byte
      name += '_';
    }
  }
  return name;
}

void makeCacheFolder(const std::filesystem::path& folder) {
  if (folder.empty()) throw CacheFileError("no cache folder");
  if (!ensurePrivateFolder(folder)) fail(errno ? errno : EACCES);
}

void replaceCacheFile(const std::filesystem::path& file, std::string_view bytes) {
  const std::string temporary = file.string() + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kCacheFileMode);
  if (fd < 0) fail(errno);
  // Straight-line code without exits, so the descriptor is closed exactly once.
  int error = 0;
  while (!bytes.empty() && error == 0) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) error = errno;
      // An interrupted call leaves `error` at 0, so the same bytes are tried again.
      continue;
    }
    // A write may take only part of the bytes; the loop continues with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Closes even after a failure, but keeps the first error.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    fail(error);
  }
}

}  // namespace zelvo::api
