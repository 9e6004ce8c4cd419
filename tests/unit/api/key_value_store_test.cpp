/*
 * Drives the key-value stores behind the local data: one file per key, or a method channel to a
 * secure store. The file tests go through the store and then look at the folder directly, checking
 * names, bytes and permissions that the store's own interface would not show. One test lets a
 * second process write the same key to prove that a value is replaced as a whole. The channel
 * tests serve the other end themselves, and the last test checks which kind the environment
 * selects. In both kinds a failure shows up as a missing value, not as an exception.
 */
#include "core/api/key_value_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/util/method_channel.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "unit/api/store_peer_process.h"

namespace zelvo::api {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::runTask;

// Reads the raw bytes, past the store, so that a test sees exactly what was written.
std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the contents are in the
// file before the next line reads it.
void putFile(const fs::path& file, const std::string& contents) {
  std::ofstream(file, std::ios::binary) << contents;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. If
// stat fails, the zeroed struct makes the result 0 and the failure is recorded as well.
mode_t modeOf(const fs::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Directory iteration has no defined order, so the names are sorted before a test compares them
// with a list.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileStore : public ::testing::Test {
 protected:
  test::TempFolder temp;
  // Only a path at this point: the folder does not exist until a store or a test creates it, and
  // some tests rely on that.
  fs::path folder = temp.path() / "data";
  FileKeyValueStore store{folder};
};

TEST(FileKeyValueStoreName, ReplacesEveryCharacterOutsideTheSafeSet) {
  // Dots are kept but slashes are replaced, so "../../etc/passwd" turns into one plain file name
  // without a separator and cannot lead out of the folder.
  const std::pair<std::string, std::string> cases[] = {
      {"a/b c:d", "a_b_c_d.json"},
      {"device_id", "device_id.json"},
      {"proxy_remembered_Ab-9.x", "proxy_remembered_Ab-9.x.json"},
      {"../../etc/passwd", ".._.._etc_passwd.json"},
      {"caf\xC3\xA9", "caf_.json"},  // one "_" for a two-byte character
      {"", ".json"},
  };
  for (const auto& [key, file] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(FileKeyValueStore::_fileFor(key), file);
  }
}

TEST_F(FileStore, StoresTheTextAsOneJsonStringLiteralWithoutNewline) {
  // The record has quotes, a backslash and a line break, all of which must be escaped in the file
  // and come back unchanged.
  const std::string record = R"({"access_token":"a\"b","n":1})" "\nline two";
  runTask(store.write("auth_tokens", record));
  EXPECT_EQ(contentsOf(folder / "auth_tokens.json"), json(record).dump());
  // The last byte is the closing quote, so no line break follows the literal.
  EXPECT_EQ(contentsOf(folder / "auth_tokens.json").back(), '"');
  EXPECT_EQ(runTask(store.read("auth_tokens")), record);
}

TEST_F(FileStore, KeysThatDifferOnlyInUnsafeCharactersShareOneValue) {
  // Both keys map to a_b.json, so a write under one is seen under the other. Callers must choose
  // keys that stay distinct after the replacement.
  runTask(store.write("a/b", "first"));
  EXPECT_EQ(runTask(store.read("a_b")), "first");
  runTask(store.write("a_b", "second"));
  EXPECT_EQ(runTask(store.read("a/b")), "second");
}

TEST_F(FileStore, UnreadableOrNonTextContentReadsAsNoneAndStays) {
  // Only a file holding one non-empty JSON string has a value. Valid JSON of another type, such as
  // 42 or an object, counts as none just like broken text.
  const std::pair<const char*, std::string> cases[] = {
      {"invalid JSON", "{\"unterminated"},
      {"a number", "42"},
      {"an object", R"({"value":"x"})"},
      {"the empty string", R"("")"},
      {"a bare text", "plain"},
      {"invalid UTF-8", "\"\xFF\xFE\""},
      {"an empty file", ""},
  };
  fs::create_directories(folder);
  for (const auto& [name, contents] : cases) {
    SCOPED_TRACE(name);
    putFile(folder / "k.json", contents);
    EXPECT_EQ(runTask(store.read("k")), std::nullopt);
    EXPECT_EQ(contentsOf(folder / "k.json"), contents) << "reading changed the file";
  }
  EXPECT_EQ(runTask(store.read("never_written")), std::nullopt);
  runTask(store.write("empty", ""));
  EXPECT_EQ(runTask(store.read("empty")), std::nullopt) << "the empty text reads back as none";
}

TEST_F(FileStore, RemovesItsKeyAndIgnoresAMissingOne) {
  runTask(store.write("k", "v"));
  runTask(store.remove("k"));
  EXPECT_EQ(runTask(store.read("k")), std::nullopt);
  EXPECT_FALSE(fs::exists(folder / "k.json"));
  // Has no check of its own; it passes when removing a key without a file ends without an
  // exception.
  runTask(store.remove("never_written"));
}

TEST_F(FileStore, FolderIsPrivateFromTheFirstWriteOfEachStoreAndFilesAreOwnerOnly) {
  // The mask belongs to the whole process and is put back on the last line. The checks in between
  // are EXPECT and not ASSERT, because an early return would leave the changed mask to later
  // tests.
  const mode_t oldMask = ::umask(0);  // our modes must not depend on the caller's mask
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  // Starts with a file that others may read, to show that a write does not take over the mode of
  // the file it replaces.
  putFile(folder / "k.json", "\"old\"");
  ::chmod((folder / "k.json").c_str(), 0644);

  runTask(store.write("k", "v"));
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder / "k.json"), 0600u) << "the replaced file kept the old, wider mode";
  runTask(store.write("parked_accounts", "[]"));
  EXPECT_EQ(modeOf(folder / "parked_accounts.json"), 0600u);

  ::chmod(folder.c_str(), 0755);
  // The folder was opened up again just before. This store has already narrowed it on its first
  // write, so the mode stays as it was set.
  runTask(store.write("k", "again"));
  EXPECT_EQ(modeOf(folder), 0755u) << "the same store narrows the folder once";
  FileKeyValueStore fresh(folder);
  runTask(fresh.write("k", "fresh"));
  EXPECT_EQ(modeOf(folder), 0700u) << "a new store narrows it again";
  ::umask(oldMask);
}

TEST_F(FileStore, CreatesMissingParentFolders) {
  // None of the three levels exists yet, neither the data folder nor the two below it.
  FileKeyValueStore deep(folder / "a" / "b");
  runTask(deep.write("k", "v"));
  EXPECT_EQ(runTask(deep.read("k")), "v");
  EXPECT_EQ(modeOf(folder / "a" / "b"), 0700u);
}

TEST_F(FileStore, AFailedWriteKeepsTheOldValueAndLeavesNoTemporaryFile) {
  runTask(store.write("k", "kept"));
  // A folder under the target name makes the final rename fail after the new contents have been
  // prepared, which is the moment when a temporary file could be left over.
  fs::create_directories(folder / "blocked.json");  // renaming onto a folder fails
  runTask(store.write("blocked", "lost"));
  // The failed write before raised nothing, and the store must still accept writes for other keys.
  runTask(store.write("k", "kept too"));
  EXPECT_EQ(runTask(store.read("k")), "kept too");
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"blocked.json", "k.json"}));
}

TEST(FileStoreWithoutFolder, KeepsNothingAnywhere) {
  test::TempFolder temp;
  // The working folder is shared by the whole process. It moves into an empty folder, so that a
  // stray relative write would show up there, and it is restored before that folder is deleted.
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  FileKeyValueStore nowhere{fs::path()};
  runTask(nowhere.write("k", "v"));
  EXPECT_EQ(runTask(nowhere.read("k")), std::nullopt);
  EXPECT_TRUE(fs::is_empty(temp.path())) << "an empty folder must not mean the working folder";
  fs::current_path(before);
}

// Two processes writing one key over and over: every read sees one whole value, never a mix or a torn file, and
// no temporary file is left. With one shared temporary name the writers truncate and rename each other's files.
TEST_F(FileStore, OverlappingWritesOfOneKeyFromTwoProcessesLeaveOneWholeValue) {
  // The two values differ in letter and in length, so a mix of both, or a cut-off one, equals
  // neither.
  const std::string ours(512 * 1024, 'o');
  const std::string theirs(384 * 1024, 't');
  // Puts a whole value in place before the other process starts, so that no read can meet a
  // missing file.
  runTask(store.write("shared", ours));
  test::StorePeer peer({"write", folder.string(), "shared", "t", std::to_string(theirs.size()), "60"});
  // The loop begins only once the peer has reported that it is writing; otherwise the two might
  // not overlap.
  ASSERT_EQ(peer.readLine(), "writing");
  int torn = 0;
  for (int i = 0; i < 60; ++i) {
    runTask(store.write("shared", ours));
    auto value = runTask(store.read("shared"));
    if (value != ours && value != theirs) ++torn;
  }
  EXPECT_TRUE(peer.wait());
  EXPECT_EQ(torn, 0);
  // Which process wrote last is not determined, so either value is right as long as it is whole.
  auto last = runTask(store.read("shared"));
  EXPECT_TRUE(last == ours || last == theirs);
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"shared.json"});
}

TEST(ChannelStore, CallsTheSecureStoreChannelWithTextArguments) {
  MethodChannels channels;
  std::map<std::string, std::string> kept;
  // Logs each call with its arguments in order, so the exact shape sent over the channel can be
  // compared at the end.
  std::vector<json> calls;
  auto reading = channels.serveSync("cloudphone/secure_store", "read", [&](const json& arguments) -> json {
    calls.push_back({{"read", arguments}});
    auto found = kept.find(arguments["key"]);
    // The served store answers null for an unknown key, which the client must turn into none.
    return found == kept.end() ? json(nullptr) : json(found->second);
  });
  auto writing = channels.serveSync("cloudphone/secure_store", "write", [&](const json& arguments) -> json {
    calls.push_back({{"write", arguments}});
    kept[arguments["key"]] = arguments["value"];
    return nullptr;
  });
  auto deleting = channels.serveSync("cloudphone/secure_store", "delete", [&](const json& arguments) -> json {
    calls.push_back({{"delete", arguments}});
    kept.erase(arguments["key"].get<std::string>());
    return nullptr;
  });
  ChannelKeyValueStore store(channels);
  runTask(store.write("auth_tokens", "{}"));
  EXPECT_EQ(runTask(store.read("auth_tokens")), "{}");
  runTask(store.remove("auth_tokens"));
  EXPECT_EQ(runTask(store.read("auth_tokens")), std::nullopt);
  runTask(store.write("empty", ""));
  EXPECT_EQ(runTask(store.read("empty")), std::nullopt) << "an empty answer is none";
  // The first three entries follow the calls above: write, read, remove. Whole objects are
  // compared, so an extra argument would fail the test too.
  EXPECT_EQ(calls[0], (json{{"write", {{"key", "auth_tokens"}, {"value", "{}"}}}}));
  EXPECT_EQ(calls[1], (json{{"read", {{"key", "auth_tokens"}}}}));
  EXPECT_EQ(calls[2], (json{{"delete", {{"key", "auth_tokens"}}}}));
}

TEST(ChannelStore, NobodyServingOrAFailingHandlerIsNeverAFailure) {
  MethodChannels unserved;
  ChannelKeyValueStore quiet(unserved);
  // With no handler registered, reading gives none, while write and remove only have to return
  // without an exception.
  EXPECT_EQ(runTask(quiet.read("k")), std::nullopt);
  runTask(quiet.write("k", "v"));
  runTask(quiet.remove("k"));

  MethodChannels failing;
  auto reading = failing.serveSync("cloudphone/secure_store", "read",
                                   [](const json&) -> json { throw std::runtime_error("keyring locked"); });
  // A write has no result to report, so an unexpected answer such as a number must not disturb it.
  auto answeringNumber = failing.serveSync("cloudphone/secure_store", "write", [](const json&) { return json(7); });
  ChannelKeyValueStore store(failing);
  EXPECT_EQ(runTask(store.read("k")), std::nullopt);
  runTask(store.write("k", "v"));
}

TEST(KeyValueStoreForHost, FilesInTheDataFolderOrTheChannelInTestMode) {
  test::TempFolder temp;
  test::ScopedEnv env;
  // The test mode is cleared first, so a value set in the environment of the test run cannot
  // change the outcome.
  env.set("XDG_DATA_HOME", temp.path().string()).set("ZELVO_TEST_MODE", std::nullopt);
  auto files = KeyValueStore::forHost();
  auto* fileStore = dynamic_cast<FileKeyValueStore*>(files.get());
  ASSERT_NE(fileStore, nullptr);
  EXPECT_EQ(fileStore->folder(), temp.path() / "CloudPhone");

  env.set("ZELVO_TEST_MODE", "1");
  // The returned store is a temporary that lives until the end of this statement, long enough for
  // the cast; the pointer must not be used afterwards.
  EXPECT_NE(dynamic_cast<ChannelKeyValueStore*>(KeyValueStore::forHost().get()), nullptr);
  // The text "true" does not switch the mode on and still gives the file store.
  env.set("ZELVO_TEST_MODE", "true");
  EXPECT_NE(dynamic_cast<FileKeyValueStore*>(KeyValueStore::forHost().get()), nullptr);
}

}  // namespace
}  // namespace zelvo::api
