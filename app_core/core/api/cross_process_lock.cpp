#include "core/api/cross_process_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "core/util/async/timer.h"
#include "core/util/debug_log.h"

namespace zelvo::api {

HeldFileLock& HeldFileLock::operator=(HeldFileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

void HeldFileLock::release() {
  if (!fd_) return;
  ::flock(fd_.get(), LOCK_UN);  // a failure is harmless: closing the last descriptor drops the lock too
  fd_.reset();
}

CrossProcessLock::CrossProcessLock(std::filesystem::path file, Clock& clock) : file_(std::move(file)), clock_(&clock) {}

Task<HeldFileLock> CrossProcessLock::acquire() const { return acquireOn(file_, clock_); }

Task<HeldFileLock> CrossProcessLock::acquireOn(std::filesystem::path file, Clock* clock) {
  if (file.has_parent_path()) g_mkdir_with_parents(file.parent_path().c_str(), 0700);
  // flock, not fcntl: a POSIX record lock would be dropped when any descriptor of the file in this process closes.
  // Close-on-exec, so a child started while the lock is held cannot keep it after we release.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) {
    debugLog("lock", std::string("cannot open the lock file: ") + g_strerror(errno));
    co_return HeldFileLock();
  }
  const MonotonicTime deadline = clock->monotonicNow() + kWaitLimit;
  while (true) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) co_return HeldFileLock(std::move(fd));
    if (errno != EWOULDBLOCK && errno != EINTR) {
      debugLog("lock", std::string("cannot lock: ") + g_strerror(errno));
      co_return HeldFileLock();
    }
    const MonotonicTime now = clock->monotonicNow();
    if (now >= deadline) {
      debugLog("lock", "still held elsewhere after 10 s; going on without it");
      co_return HeldFileLock();
    }
    co_await sleepFor(std::min<std::chrono::microseconds>(kPollInterval, deadline - now), *clock);
  }
}

}  // namespace zelvo::api
