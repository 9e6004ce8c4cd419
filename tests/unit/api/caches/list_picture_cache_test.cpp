/*
 * Checks two caches for list pictures, one in files and one in memory, which share the same calls:
 * write, read and forget by scope and id. The file tests look at the disk as well as at the
 * returned values, covering the byte layout, folder rights, size limits and trimming by age.
 * Broken files and an unusable folder must end as "no picture" and never as an exception.
 */
#include "core/api/caches/list_picture_cache.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/util/debug_log.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileListPicturesTest : public testing::Test {
 protected:
  test::TempFolder temp;
  // The lambda reads temp through this, so temp is declared first and outlives the cache.
  FileListPictures cache{[this] { return temp.path() / "cache"; }};
  // Expects the scope as it is spelled on disk, so callers pass "acc_1" for the scope "acc.1".
  fs::path folder(const std::string& scope) { return temp.path() / "cache" / "list_pictures" / scope; }
};

TEST_F(FileListPicturesTest, KeepsLengthEtagAndImageInAPrivateFolder) {
  cache.write("acc.1", "ph.1", {"IMG", "W/\"e1\""});
  const fs::path file = folder("acc_1") / "ph_1";
  // The file is a two-byte ETag length, high byte first, then the ETag and the image: 2 + 6 + 3 =
  // 11 bytes. The length is passed to the string because the literal starts with a zero byte,
  // where a plain C string would end.
  EXPECT_EQ(fileBytes(file), std::string("\0\x06W/\"e1\"IMG", 11));
  EXPECT_EQ(cache.read("acc.1", "ph.1"), (ListPicture{"IMG", "W/\"e1\""}));
  EXPECT_EQ(cache.read("acc.1", "ph_1"), (ListPicture{"IMG", "W/\"e1\""})) << "ids differing outside the safe set share";
  for (const fs::path& made : {temp.path() / "cache", temp.path() / "cache" / "list_pictures", folder("acc_1")}) {
    struct stat info{};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
  // No partly written file may remain beside the finished one.
  EXPECT_FALSE(fs::exists(file.string() + ".part"));
}

TEST_F(FileListPicturesTest, SizeAndEtagRules) {
  cache.write("a", "p", {std::string(FileListPictures::kMaxPictureBytes, 'x'), "e"});
  EXPECT_TRUE(cache.read("a", "p")) << "exactly 256 KiB is kept";

  // A picture without an ETag is ignored by the file cache, so the size checked below is still
  // that of the first write.
  cache.write("a", "p", {"small", ""});
  EXPECT_EQ(cache.read("a", "p")->bytes.size(), FileListPictures::kMaxPictureBytes) << "no ETag: the earlier stays";

  cache.write("a", "p", {std::string(FileListPictures::kMaxPictureBytes + 1, 'x'), "e"});
  EXPECT_FALSE(cache.read("a", "p")) << "one byte more removes the kept one";
  EXPECT_FALSE(fs::exists(folder("a") / "p"));
}

TEST_F(FileListPicturesTest, DamagedFilesReadAsNoneAndGo) {
  fs::create_directories(folder("a"));
  const std::pair<const char*, std::string> damaged[] = {
      {"no image", std::string("\0\x02" "e1", 4)},
      {"zero length", std::string("\0\0IMG", 5)},
      {"one byte", std::string("\x01", 1)},
  };
  for (const auto& [name, contents] : damaged) {
    SCOPED_TRACE(name);
    std::ofstream(folder("a") / "p", std::ios::binary) << contents;
    EXPECT_FALSE(cache.read("a", "p"));
    EXPECT_FALSE(fs::exists(folder("a") / "p"));
  }
}

TEST_F(FileListPicturesTest, EachScopeIsTrimmedToSixteenMebibytesOldestFirst) {
  // Two length bytes and the one-byte ETag "e" add 3 bytes, so each file has exactly 256 KiB and
  // 64 of them make exactly 16 MiB.
  const std::string picture(FileListPictures::kMaxPictureBytes - 3, 'x');  // 256 KiB files with the header
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 64; ++i) {
    cache.write("a", "p" + std::to_string(i), {picture, "e"});
    // Setting the times one second apart, an hour back, makes the age order certain; files written
    // in quick succession might share a time.
    fs::last_write_time(folder("a") / ("p" + std::to_string(i)), start + std::chrono::seconds(i));
  }
  cache.write("b", "other", {picture, "e"});
  // Older than every file in "a", so it would be the first to go if trimming looked across scopes.
  fs::last_write_time(folder("b") / "other", start - std::chrono::hours(1));
  EXPECT_TRUE(cache.read("a", "p0")) << "exactly 16 MiB is not trimmed";

  cache.write("a", "p64", {picture, "e"});
  cache.write("a", "p65", {picture, "e"});
  // p0 goes although it was read a moment ago, so a read does not make a picture younger. Two
  // files over the limit cost the two oldest.
  EXPECT_FALSE(cache.read("a", "p0"));
  EXPECT_FALSE(cache.read("a", "p1"));
  for (int i : {2, 63, 64, 65}) EXPECT_TRUE(cache.read("a", "p" + std::to_string(i))) << i;
  EXPECT_TRUE(cache.read("b", "other")) << "other scopes are untouched";

  cache.forget("a");
  EXPECT_FALSE(fs::exists(folder("a")));
  EXPECT_TRUE(cache.read("b", "other"));
  cache.drop("b", "other");
  EXPECT_FALSE(cache.read("b", "other"));
}

TEST(FileListPicturesWithoutFolder, FailuresAreLoggedNotThrown) {
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  // An empty path stands for having no folder. The write must return normally and leave a log
  // line, and the read must find nothing.
  FileListPictures cache{[] { return fs::path(); }};
  cache.write("a", "p1", {"IMG", "e"});
  EXPECT_FALSE(cache.read("a", "p1"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("list pictures: could not keep p1 (", 0), 0u) << lines.front();
}

// Unlike the file cache, this one keeps a picture without an ETag. Writing an empty image removes
// the one kept before.
TEST(MemoryListPicturesTest, EmptyImagesAreNotKept) {
  MemoryListPictures cache;
  cache.write("a", "p", {"IMG", ""});
  EXPECT_EQ(cache.read("a", "p"), (ListPicture{"IMG", ""}));
  cache.write("a", "p", {"", "e"});
  EXPECT_FALSE(cache.read("a", "p"));
  cache.write("a", "q", {"IMG", "e"});
  cache.forget("a");
  EXPECT_FALSE(cache.read("a", "q"));
}

}  // namespace
}  // namespace zelvo::api
