/*
 * Keeps folders and files open to their owner alone and appends text to such files. The folder has
 * to be made first, since openPrivateAppend() creates the file but no parents; its descriptor then
 * goes to appendText(). Failures come back as false or an invalid descriptor.
 */
#include "core/platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvo {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kOthersBits = 0077;

bool makeFolders(const std::filesystem::path& folder) {
  // EEXIST also covers a plain file of that name; ensurePrivateFolder() refuses it afterwards with
  // S_ISDIR.
  if (::mkdir(folder.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST) {
    return true;
  }
  // Only a missing parent is worth recursing for; the root and an empty path end the recursion.
  if (errno != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder) {
    return false;
  }
  return makeFolders(folder.parent_path()) &&
         (::mkdir(folder.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST);
}

}  // namespace

bool ensurePrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !makeFolders(folder.lexically_normal())) {
    return false;
  }
  struct stat info{};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return false;
  }
  if ((info.st_mode & kOthersBits) != 0) {
    return ::chmod(folder.c_str(), kPrivateFolderMode) == 0;
  }
  return true;
}

UniqueFd openPrivateAppend(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kPrivateFileMode));
  if (!fd) {
    return fd;
  }
  struct stat info{};
  // Checked through the descriptor, so the mode read and changed belongs to the file that was
  // opened, even if the path names another by now.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return UniqueFd();
  }
  if ((info.st_mode & kOthersBits) != 0 && ::fchmod(fd.get(), kPrivateFileMode) != 0) {
    return UniqueFd();
  }
  return fd;
}

bool appendText(const UniqueFd& fd, std::string_view text) {
  if (!fd) {
    return false;
  }
  ssize_t written;
  do {
    // EINTR means nothing was written yet, so repeating cannot double the text; a short write is
    // not continued and counts as a failure.
    written = ::write(fd.get(), text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(text.size());
}

}  // namespace zelvo
