// A second process for the tests of the cross-process lock and of overlapping writes:
//   store_peer hold <lock file>     takes the lock (waiting), prints "locked", keeps it until standard input closes
//   store_peer try <lock file>      prints "busy" when another holds the lock, else "free"
//   store_peer write <folder> <key> <char> <length> <count>   writes <length> times <char> <count> times through
//                                                            the file store, after printing "writing"
//   store_peer refresh <folder> <api origin>   takes the tokens stored in <folder> as its session, prints "ready",
//                                              refreshes it once after a line on standard input and prints
//                                              "refreshed <access token>" or "not refreshed"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/api/cloud_phone_api.h"
#include "core/api/key_value_store.h"
#include "core/api/token_store.h"
#include "support/run_task.h"

namespace {

int openLockFile(const char* path) { return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); }

int hold(const char* path) {
  int fd = openLockFile(path);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 2;
  std::puts("locked");
  std::fflush(stdout);
  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

int tryLock(const char* path) {
  int fd = openLockFile(path);
  if (fd < 0) return 2;
  std::puts(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "free" : "busy");
  return 0;
}

int write(const char* folder, const char* key, char fill, std::size_t length, int count) {
  zelvo::api::FileKeyValueStore store(folder);
  const std::string value(length, fill);
  std::puts("writing");
  std::fflush(stdout);
  for (int i = 0; i < count; ++i) zelvo::test::runTask(store.write(key, value));
  return 0;
}

int refresh(const char* folder, const char* origin) {
  using namespace zelvo::api;
  zelvo::SystemClock clock;  // this process's one
  CloudPhoneApi::Options options;
  options.tokens = std::make_unique<SecureTokenStore>(std::make_unique<FileKeyValueStore>(folder), clock);
  options.baseUrl = origin;
  options.clock = &clock;
  CloudPhoneApi api(std::move(options));
  auto stored = zelvo::test::runTask(api.tokenStore().read());
  if (!stored) return 3;
  zelvo::test::runTask(api.adopt(*stored, false));
  std::puts("ready");
  std::fflush(stdout);
  char go[16];
  if (!std::fgets(go, sizeof go, stdin)) return 4;
  bool refreshed = zelvo::test::runTask(api.tryRefresh());
  std::printf("%s\n", refreshed ? ("refreshed " + api.currentTokens()->accessToken).c_str() : "not refreshed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 3) return hold(argv[2]);
  if (mode == "try" && argc == 3) return tryLock(argv[2]);
  if (mode == "refresh" && argc == 4) return refresh(argv[2], argv[3]);
  if (mode == "write" && argc == 7) {
    return write(argv[2], argv[3], argv[4][0], std::strtoul(argv[5], nullptr, 10), std::atoi(argv[6]));
  }
  std::fputs(
      "usage: store_peer hold|try <lock file> | write <folder> <key> <char> <length> <count>\n"
      "       store_peer refresh <folder> <api origin>\n",
      stderr);
  return 64;
}
