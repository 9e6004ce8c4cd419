/*
 * Checks where the app keeps its data and cache, when it counts as under test, and how it makes
 * folders and files private to their owner. The folder tests run tables of environment values
 * through one shared helper. The private-file tests work in a temporary folder and read the
 * resulting permission bits back from the file system.
 */
#include "core/platform/host.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "core/platform/private_files.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

using test::ScopedEnv;
using test::TempFolder;

// The home folder from the password database, which is the expected fallback when HOME is unset or
// empty. It is empty if the user has no entry.
std::string accountHome() {
  passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_dir : "";
}

struct FolderCase {
  const char* name;
  // No value means the variable is unset, which is a different case from an empty string.
  std::optional<std::string> xdgHome;
  std::optional<std::string> home;
  std::string expected;  // "<account>" stands for the home folder in the password database
};

// Takes the folder function as a pointer, so data and cache share the same checks. The array's
// size is deduced from the table.
template <std::size_t N>
void expectFolders(const char* xdgVariable, const FolderCase (&cases)[N], std::filesystem::path (*folder)()) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that settings don't carry over from one row to the next.
    ScopedEnv env;
    env.set(xdgVariable, c.xdgHome).set("HOME", c.home);
    std::string expected = c.expected;
    if (expected.starts_with("<account>")) {
      // 9 is the length of "<account>"; the rest, such as "/.cache/CloudPhone", stays.
      expected.replace(0, 9, accountHome());
    }
    EXPECT_EQ(folder(), expected);
    // Without any home variable the folder must still not fall back to the temporary directory.
    EXPECT_FALSE(folder().string().starts_with(g_get_tmp_dir()));
  }
}

// An XDG value wins over HOME, and an empty one counts as unset. The function is called again
// under each environment, so a remembered first answer would fail.
TEST(HostTest, DataFolderFollowsTheEnvironmentOnEveryCall) {
  const FolderCase cases[] = {
      {"XDG set", "/data/xdg", "/home/someone", "/data/xdg/CloudPhone"},
      {"XDG empty, HOME set", "", "/home/someone", "/home/someone/.local/share/CloudPhone"},
      {"HOME only", std::nullopt, "/home/someone", "/home/someone/.local/share/CloudPhone"},
      {"HOME empty", std::nullopt, "", "<account>/.local/share/CloudPhone"},
      {"neither", std::nullopt, std::nullopt, "<account>/.local/share/CloudPhone"},
      {"XDG empty, no HOME", "", std::nullopt, "<account>/.local/share/CloudPhone"},
  };
  expectFolders("XDG_DATA_HOME", cases, &Host::appData);
}

TEST(HostTest, CacheFolderFollowsTheEnvironmentToo) {
  const FolderCase cases[] = {
      {"XDG set", "/cache/xdg", "/home/someone", "/cache/xdg/CloudPhone"},
      {"XDG empty, HOME set", "", "/home/someone", "/home/someone/.cache/CloudPhone"},
      {"neither", std::nullopt, std::nullopt, "<account>/.cache/CloudPhone"},
  };
  expectFolders("XDG_CACHE_HOME", cases, &Host::appCache);
}

// Only "1" turns test mode on; "1 " and "11" show that the whole value is compared, not its start.
TEST(HostTest, TestModeOnlyForTheExactValue) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"1", true}, {"", false}, {"0", false}, {"true", false}, {"1 ", false}, {"11", false},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.value_or("<unset>"));
    ScopedEnv env;
    env.set(Host::kTestModeVariable, value);
    EXPECT_EQ(Host::underTest(), expected);
  }
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type bits and keeps the nine permission bits.
  return info.st_mode & 0777;
}

TEST(PrivateFilesTest, FolderIsMadePrivateWithItsParents) {
  TempFolder temp;
  auto folder = temp.path() / "a/b/CloudPhone";
  ASSERT_TRUE(ensurePrivateFolder(folder));
  EXPECT_EQ(modeOf(folder), 0700U);
  EXPECT_EQ(modeOf(temp.path() / "a"), 0700U);

  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  ASSERT_TRUE(ensurePrivateFolder(folder));
  EXPECT_EQ(modeOf(folder), 0700U) << "an existing open folder is narrowed";
}

// A file can be neither the folder itself nor a parent of it, and an empty path is refused too.
TEST(PrivateFilesTest, FolderRefusedWhereAFileStands) {
  TempFolder temp;
  std::ofstream(temp.path() / "taken") << "x";
  EXPECT_FALSE(ensurePrivateFolder(temp.path() / "taken"));
  EXPECT_FALSE(ensurePrivateFolder(temp.path() / "taken/below"));
  EXPECT_FALSE(ensurePrivateFolder({}));
}

// One file is new and the other exists with mode 0644. Both must end at 0600, and the existing one
// keeps its old line ahead of the new one.
TEST(PrivateFilesTest, AppendedFilesAreOwnerOnly) {
  TempFolder temp;
  auto fresh = temp.path() / "fresh.log";
  auto open = temp.path() / "open.log";
  std::ofstream(open) << "before\n";
  std::filesystem::permissions(open, std::filesystem::perms(0644));
  for (const auto& file : {fresh, open}) {
    SCOPED_TRACE(file.filename().string());
    auto fd = openPrivateAppend(file);
    ASSERT_TRUE(fd);
    EXPECT_TRUE(appendText(fd, "line\n"));
    EXPECT_EQ(modeOf(file), 0600U);
  }
  std::ifstream in(open);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "before\nline\n");
}

}  // namespace
}  // namespace zelvo
