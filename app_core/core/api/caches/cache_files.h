#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvo::api {

// The folder the caches live in; asked on every use so that tests and the environment can move it.
using CacheFolderSource = std::function<std::filesystem::path()>;

// A file name from an id: every character other than A-Z, a-z, 0-9, "_" and "-" becomes "_".
std::string safeCacheName(std::string_view id);

// A failed file operation; its text is the system's.
class CacheFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the folder and its parents, private to this user (0700). Throws CacheFileError.
void makeCacheFolder(const std::filesystem::path& folder);
// Writes `bytes` to `file` + ".part" (0600), flushed to disk, and renames it over `file`. Throws CacheFileError.
void replaceCacheFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace zelvo::api
