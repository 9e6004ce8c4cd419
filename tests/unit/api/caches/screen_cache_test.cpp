/*
 * Checks the caches of last screens, one in files and one in memory. Both return the bytes with
 * the moment they were written: the file cache takes it from the file's time, the memory cache
 * from the clock it is given.
 */
#include "core/api/caches/screen_cache.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileScreenCacheTest, KeepsBytesUnchangedWithTheFileTime) {
  test::TempFolder temp;
  FileScreenCache cache{[&] { return temp.path() / "cache"; }};
  EXPECT_FALSE(cache.read("ph.1"));
  EXPECT_FALSE(cache.modified("ph.1"));

  // The length 10 is given because the frame holds a zero byte, which must survive the round trip.
  const std::string frame("\x89PNG\0frame", 10);
  cache.write("ph.1", frame);
  const fs::path file = temp.path() / "cache" / "last_screens" / "ph_1";
  ASSERT_TRUE(fs::exists(file));
  struct stat info{};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Moving the file's time back shows that the reported moment comes from the file and not from
  // the write call. The window of 9 to 11 minutes leaves room for slow runs.
  const fs::file_time_type when = fs::file_time_type::clock::now() - 10min;
  fs::last_write_time(file, when);
  // Read under another spelling on purpose: "ph.1" and "ph_1" share one file.
  auto screen = cache.read("ph_1");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->bytes, frame);
  EXPECT_EQ(cache.modified("ph.1"), screen->at);
  const auto age = std::chrono::system_clock::now() - screen->at;
  EXPECT_GT(age, 9min);
  EXPECT_LT(age, 11min);

  cache.write("empty", "");
  EXPECT_FALSE(cache.read("empty")) << "an empty file is no screen";
  cache.clear();
  EXPECT_FALSE(fs::exists(file.parent_path()));
  EXPECT_FALSE(cache.read("ph.1"));
}

TEST(MemoryScreenCacheTest, TimesComeFromTheClock) {
  VirtualClock clock;
  MemoryScreenCache cache(clock);
  cache.write("p", "A");
  clock.advance(5s);
  cache.write("q", "B");
  // The moment is fixed at the write, so the later advance does not move it.
  EXPECT_EQ(cache.read("p")->at, VirtualClock::defaultStart());
  EXPECT_EQ(cache.modified("q"), VirtualClock::defaultStart() + 5s);
  cache.clear();
  EXPECT_FALSE(cache.read("q"));
}

}  // namespace
}  // namespace zelvo::api
