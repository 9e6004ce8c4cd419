/*
 * Fills a buffer from the kernel, asking again for the remainder whenever a call delivers fewer
 * bytes than wanted.
 */
#include "core/util/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace zelvo {

void fillSecureRandom(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t got = ::getrandom(bytes, count, 0);
    if (got < 0) {
      // Interrupted by a signal before any byte came.
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace zelvo
