// Local names for downloads: numbered when taken, never over anything, never outside the folder chosen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/files/fresh_files.h"
#include "support/temp_folder.h"

namespace zelvo::files {
namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are. A file that cannot be opened gives an empty text, so a comparison
// with real content also proves that the file is there.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that ends with its statement, so the text is written out and the file
// closed before the path is handed on to be moved.
fs::path finishedFile(const fs::path& at, const std::string& text) {
  std::ofstream(at, std::ios::binary) << text;
  return at;
}

// A directory is listed in no fixed order, so the names are sorted before they can be compared
// with a written list.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FreshFiles, CandidatesNumberBeforeTheLastExtension) {
  struct Case {
    std::string folder;
    std::string name;
    std::uint64_t n;
    std::string path;
  };
  // Number 0 means the name as it is. Later numbers go before the last extension only, so
  // "archive.tar.gz" becomes "archive.tar (1).gz". The leading dot of ".profile" starts no
  // extension, and a folder ending in a slash does not get a second one.
  const Case cases[] = {
      {"/home/u", "photo.jpg", 0, "/home/u/photo.jpg"},   {"/home/u/", "photo.jpg", 1, "/home/u/photo (1).jpg"},
      {"/home/u", "photo.jpg", 2, "/home/u/photo (2).jpg"}, {"/d", "archive.tar.gz", 1, "/d/archive.tar (1).gz"},
      {"/d", "README", 1, "/d/README (1)"},                 {"/d", ".profile", 1, "/d/.profile (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(freshPath(c.folder, c.name, c.n), c.path);
  }
  // Slashes become underscores, which leaves one plain name. Names of one or two dots would still
  // mean a folder, so their dots are replaced as well, and an empty name becomes "_".
  EXPECT_EQ(localName("../../.config/autostart/x.desktop"), ".._.._.config_autostart_x.desktop");
  EXPECT_EQ(localName(".."), "__");
  EXPECT_EQ(localName("."), "_");
  EXPECT_EQ(localName(""), "_");
  // The length is given because a string built from the literal alone would end at the zero byte
  // and hold just "a".
  EXPECT_EQ(localName(std::string("a\0b", 3)), "a_b");
}

TEST(FreshFiles, ASecondDownloadLeavesTheFirstAndTakenNamesIncludeDanglingLinks) {
  test::TempFolder temp;
  const fs::path into = temp.path() / "Downloads";  // made when missing
  const fs::path first = writeFreshFile(into, "photo.jpg", finishedFile(temp.path() / "a", "first"));
  const fs::path second = writeFreshFile(into, "photo.jpg", finishedFile(temp.path() / "b", "second"));
  EXPECT_EQ(first, into / "photo.jpg");
  EXPECT_EQ(second, into / "photo (1).jpg");
  EXPECT_EQ(contentOf(first), "first");
  EXPECT_EQ(contentOf(second), "second");
  EXPECT_FALSE(fs::exists(temp.path() / "a"));  // moved, not copied

  // The link's target does not exist, so a test that follows links would call this name free. It
  // has to count as taken, which sends the third file on to number 3.
  fs::create_symlink(temp.path() / "nowhere", into / "photo (2).jpg");
  EXPECT_EQ(writeFreshFile(into, "photo.jpg", finishedFile(temp.path() / "c", "third")), into / "photo (3).jpg");
  EXPECT_FALSE(fs::exists(temp.path() / "nowhere"));  // nothing written through the link

  EXPECT_EQ(makeFreshDirectory(into, "DCIM"), into / "DCIM");
  EXPECT_EQ(makeFreshDirectory(into, "DCIM"), into / "DCIM (1)");
  // The same trap for folders: numbers 0 and 1 are used up and the dangling link holds 2.
  fs::create_symlink(temp.path() / "elsewhere", into / "DCIM (2)");
  EXPECT_EQ(makeFreshDirectory(into, "DCIM"), into / "DCIM (3)");
  EXPECT_FALSE(fs::exists(temp.path() / "elsewhere"));
}

TEST(FreshFiles, HostileNamesStayInsideTheFolder) {
  test::TempFolder temp;
  const fs::path into = temp.path() / "in";
  const fs::path file = writeFreshFile(into, "../../.config/autostart/x.desktop", finishedFile(temp.path() / "f", "x"));
  EXPECT_EQ(file.parent_path(), into);
  const fs::path folder = makeFreshDirectory(into, "..");
  EXPECT_EQ(folder.parent_path(), into);
  // The complete listing is compared, so a stray extra entry would fail as well as a wrong name.
  EXPECT_EQ(namesIn(into), (std::vector<std::string>{".._.._.config_autostart_x.desktop", "__"}));
  // Nothing was created beside the folder, and the finished file "f" was moved away.
  EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"in"}));
}

TEST(FreshFiles, ACopyAcrossFileSystemsThatFailsLeavesNoFile) {
  test::TempFolder temp;
  const fs::path shm = "/dev/shm";
  struct stat here {}, there {};
  // Within one file system a plain rename is enough and the copying is never reached, so the test
  // is skipped when both places share a device or one cannot be examined.
  if (::stat(temp.path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system to copy from";
  // A folder where the finished file should be: it cannot be moved over there and reading it fails.
  const fs::path unreadable = shm / ("zelvo-fresh-" + std::to_string(::getpid()));
  fs::create_directory(unreadable);
  EXPECT_THROW(writeFreshFile(temp.path() / "in", "x.bin", unreadable), fs::filesystem_error);
  fs::remove(unreadable);
  // The name must be free again after the failure; the successful copy below uses it once more.
  EXPECT_TRUE(namesIn(temp.path() / "in").empty());

  // And one that can be read is copied in.
  const fs::path readable = finishedFile(shm / ("zelvo-fresh-file-" + std::to_string(::getpid())), "bytes");
  EXPECT_EQ(contentOf(writeFreshFile(temp.path() / "in", "x.bin", readable)), "bytes");
  // Removing a path that is already gone is no error, so this works whether or not the source was
  // left behind.
  fs::remove(readable);
}

}  // namespace
}  // namespace zelvo::files
