#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/util/async/task.h"

namespace zelvo::files {

// A plain file below a folder picked for upload, and the folders between (each a name of its own).
struct LocalFile {
  std::filesystem::path path;
  std::vector<std::string> folders;
};

// The plain files below `root`, sub-folders included, in the order the file system lists them. Links are not
// followed, so nothing outside `root` is read. Throws GioError when `root` or a folder below it cannot be listed.
[[nodiscard]] Task<std::vector<LocalFile>> listPlainFiles(std::filesystem::path root);

// The local path of a URI the file chooser gave; empty for one outside the local file system.
std::filesystem::path localPathOf(const std::string& uri);

}  // namespace zelvo::files
