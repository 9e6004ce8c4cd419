// Where on the phone the file manager may stand, and the way there.
#include "core/files/folder_rules.h"

namespace zelvo::files {

// Works on phone paths as text alone, without asking the phone whether a folder exists.
// withinStorage and parentFolder share isSameOrBelow as their boundary check and fall back to the
// storage root instead of failing. crumbsOf splits a path in the same way as withinStorage, but
// builds the steps leading to it.
std::string withinStorage(const std::optional<std::string>& folder) {
  const std::string root(kStorageRoot);
  if (!folder) return root;
  std::string normal;
  std::string_view rest = *folder;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // The last segment has no slash after it. Without this case npos + 1 would wrap to 0, and the
    // loop would never end.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty()) continue;
    if (segment == "." || segment == "..") return root;
    normal += '/';
    normal += segment;
  }
  // Only an absolute path can be in the storage; "sdcard/x" is not.
  if (folder->empty() || folder->front() != '/') return root;
  // "/sdcard//DCIM/" has become "/sdcard/DCIM" here. A bare "/" leaves normal empty, which is not
  // below the root, so the root is answered.
  return isSameOrBelow(normal, root) ? normal : root;
}

bool isSameOrBelow(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  // The index is in range, since path starts with folder and is longer. folder must come without a
  // trailing "/": for "/sdcard/" and "/sdcard/A" the character looked at would be "A".
  return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string parentFolder(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string parent(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
  // For "/sdcard" the part before the slash is empty, so the root is its own parent.
  return isSameOrBelow(parent, kStorageRoot) ? parent : std::string(kStorageRoot);
}

std::string lastSegment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The root crumb is always there, so the result is never empty and back() may be used on it.
std::vector<Crumb> crumbsOf(std::string_view folder) {
  std::vector<Crumb> crumbs{{std::string(kStorageLabel), std::string(kStorageRoot)}};
  if (!folder.starts_with(kStorageRoot)) return crumbs;
  std::string path(kStorageRoot);
  std::string_view rest = folder.substr(kStorageRoot.size());
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (piece.empty()) continue;
    path += '/';
    path += piece;
    // path keeps growing, so each crumb holds the full way to its folder: "/sdcard/A/B" ends in
    // the crumbs "A" with "/sdcard/A" and "B" with "/sdcard/A/B".
    crumbs.push_back({std::string(piece), path});
  }
  return crumbs;
}

}  // namespace zelvo::files
