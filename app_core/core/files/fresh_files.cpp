// Local names for what comes down from a phone: never over anything, never outside the folder chosen.
#include "core/files/fresh_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/util/unique_fd.h"

namespace zelvo::files {

namespace {

// Creates folders and files under the first free name by trying each candidate and letting the
// kernel refuse a taken one, so nothing can appear between a check and the creation. Both makers
// open the target folder once, clean the name and count up from 0 until a call succeeds. Files are
// renamed into place if possible and copied otherwise. Errors that a new number cannot cure leave
// through fail as filesystem_error.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The folder itself, opened so that every name is made right inside it.
UniqueFd openFolder(const std::filesystem::path& folder) {
  // The result can be ignored because the open below is the real test: a folder that could not be
  // made, or a path that is no folder, fails there.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) fail("cannot open the folder", folder, errno);
  return fd;
}

// write may take fewer bytes than asked, so the rest is offered again, and an interrupted call is
// repeated. A write of 0 bytes counts as failure, or the loop might never end.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies `finished` into the new file `fd`; false (errno set) when a read or write fails.
bool copyInto(const std::filesystem::path& finished, int fd) {
  UniqueFd in(::open(finished.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!writeAll(fd, buffer, static_cast<std::size_t>(got))) return false;
  }
  // Some write errors show up only on flushing, so the copy counts as done only after this.
  return ::fsync(fd) == 0;
}

std::string freshName(std::string_view name, std::uint64_t n) {
  if (n == 0) return std::string(name);
  const std::string number = " (" + std::to_string(n) + ")";
  const std::size_t dot = name.rfind('.');
  // A leading dot starts no extension; otherwise ".profile" would become " (1).profile". For
  // "photo.jpg" and 2 the dot is at 5, which gives "photo (2).jpg".
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + number;
  return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

}  // namespace

std::string localName(std::string_view name) {
  if (name.empty() || name == ".") return "_";
  if (name == "..") return "__";
  std::string clean(name);
  // Different phone names can end up alike here, such as "a/b" and "a_b"; the numbering then keeps
  // them apart.
  for (char& c : clean)
    if (c == '/' || c == '\0') c = '_';
  return clean;
}

// Only builds the text: it neither cleans the name nor looks at the disk.
std::string freshPath(std::string folder, std::string_view name, std::uint64_t n) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + freshName(name, n);
}

std::filesystem::path makeFreshDirectory(const std::filesystem::path& folder, std::string_view name) {
  const UniqueFd at = openFolder(folder);
  const std::string clean = localName(name);
  // Has no upper limit: it ends at the first free name or at any error other than EEXIST.
  for (std::uint64_t n = 0;; ++n) {
    // Candidates are made relative to the folder: a bare name, one level down.
    const std::string candidate = freshName(clean, n);
    if (::mkdirat(at.get(), candidate.c_str(), 0777) == 0) return folder / candidate;
    if (errno != EEXIST) fail("cannot make the folder", folder / candidate, errno);
  }
}

std::filesystem::path writeFreshFile(const std::filesystem::path& folder, std::string_view name,
                                     const std::filesystem::path& finished) {
  const UniqueFd at = openFolder(folder);
  const std::string clean = localName(name);
  bool renaming = true;
  for (std::uint64_t n = 0;; ++n) {
    const std::string candidate = freshName(clean, n);
    if (renaming) {
      // RENAME_NOREPLACE makes the check and the move one step, where a plain rename would
      // overwrite. Success takes finished away from its old place; the copy below leaves it there.
      if (::renameat2(AT_FDCWD, finished.c_str(), at.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
        return folder / candidate;
      }
      if (errno == EEXIST) continue;
      // Another file system, or one without the no-replace rename: copy instead, from this candidate on.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) fail("cannot move the file", folder / candidate, errno);
      // Stays false for the remaining candidates. The current one is still untried as a copy, so
      // the code goes on with the same n.
      renaming = false;
    }
    // O_EXCL makes the call fail when anything has this name, so the file written to, and removed
    // on failure, is always a new one.
    UniqueFd out(::openat(at.get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out) {
      if (errno == EEXIST) continue;
      fail("cannot create the file", folder / candidate, errno);
    }
    if (!copyInto(finished, out.get())) {
      // Saved first, because unlinkat may overwrite errno and the exception would then give the
      // wrong reason.
      const int error = errno;
      ::unlinkat(at.get(), candidate.c_str(), 0);
      fail("cannot write the file", folder / candidate, error);
    }
    return folder / candidate;
  }
}

}  // namespace zelvo::files
