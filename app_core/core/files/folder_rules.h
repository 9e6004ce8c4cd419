#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::files {

// The phone's shared storage: the file manager never stands outside it.
inline constexpr std::string_view kStorageRoot = "/sdcard";
inline constexpr std::string_view kStorageLabel = "Internal storage";

// The folder the file manager may stand in for `folder`: the storage root for none, for anything outside it, and
// for a path with a "." or ".." segment; otherwise the path with repeated "/" collapsed and a trailing "/" dropped,
// so "/sdcard/" is the root itself and "/sdcard/../data" never passes as a folder below it.
std::string withinStorage(const std::optional<std::string>& folder);

// Whether `path` is `folder` itself or lies below it ("/sdcard/AB" is not below "/sdcard/A").
bool isSameOrBelow(std::string_view path, std::string_view folder);

// The folder holding `path`: the part before its last "/", never above the storage root.
std::string parentFolder(std::string_view path);
// The part of `path` after its last "/".
std::string lastSegment(std::string_view path);

struct Crumb {
  std::string label;
  std::string path;
  bool operator==(const Crumb&) const = default;
};

// From the storage root ("Internal storage") to `folder`, one crumb per folder on the way.
std::vector<Crumb> crumbsOf(std::string_view folder);

}  // namespace zelvo::files
