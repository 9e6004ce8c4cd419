// The AppImage updater: which addresses it installs from, downloads against the local service double, the kept
// record at the next start, and the install with its restarter in a temporary folder.
#include "core/desktop/appimage_updater.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cloud/fake_cloud.h"
#include "core/api/local_store.h"
#include "core/util/digest.h"
#include "core/util/scoped_connection.h"
#include "support/memory_store.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;

// The first bytes of an ELF file: type 2 AppImage marks unless `plainElf`, the machine number in bytes 18 and 19.
std::string installerBytes(int machine, bool plainElf = false, std::size_t length = 300 * 1024) {
  // The length must be at least 20, because bytes 18 and 19 are written by index below.
  std::string bytes(length, '\x5a');
  bytes.replace(0, 4, "\x7f" "ELF");
  if (!plainElf) bytes.replace(8, 3, std::string("AI\x02", 3));
  // Low byte first, as in a little-endian ELF header: 183 is stored as b7 00 and 62 as 3e 00.
  bytes[18] = static_cast<char>(machine & 0xff);
  bytes[19] = static_cast<char>(machine >> 8);
  return bytes;
}

std::string hexDigest(const std::string& bytes) {
  std::string out;
  // Read as unsigned, since a plain char may be negative from 0x80 up and the shift would then
  // give an index before the string. The byte 0xaf gives a and f.
  for (unsigned char byte : sha256Digest(bytes)) {
    out += "0123456789abcdef"[byte >> 4];
    out += "0123456789abcdef"[byte & 15];
  }
  return out;
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  // Replaces whatever the file held, and the temporary stream closes at the end of the statement,
  // so the bytes are on disk when this returns.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string failureOf(auto&& task) {
  try {
    runTask(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  // Empty means the task succeeded. Callers search the result for an expected text, so a task that
  // wrongly succeeds fails their check.
  return "";
}

TEST(AppImageUpdaterAddress, InstallsOnlyFromTheWebDomainForThisProcessor) {
  struct Case {
    std::string arch;
    std::string address;
    bool installable;
  };
  // The host must be the web domain itself or end with a dot and the domain; upper and lower case
  // count the same, for the host and the file ending alike. A processor in the file name must be
  // this one, and a name without any suits both.
  const Case cases[] = {
      {"x64", "https://zelvo.cloud/download/ZelvoCloud.AppImage", true},
      {"x64", "https://dl.zelvo.cloud/ZelvoCloud-2.0-x86_64.AppImage", true},
      {"x64", "https://ZELVO.cloud/ZelvoCloud.appimage", true},
      {"x64", "http://zelvo.cloud/ZelvoCloud.AppImage", false},         // plain http
      {"x64", "ftp://zelvo.cloud/ZelvoCloud.AppImage", false},
      {"x64", "https://evilzelvo.cloud/ZelvoCloud.AppImage", false},    // ends with the letters, no dot
      {"x64", "https://zelvo.cloud.example.com/ZelvoCloud.AppImage", false},
      {"x64", "https://zelvo.cloud/ZelvoCloud.tar.gz", false},
      {"x64", "https://zelvo.cloud/ZelvoCloud-2.0-aarch64.AppImage", false},  // other processor
      {"x64", "https://zelvo.cloud/ZelvoCloud_aarch64.AppImage", false},
      {"arm64", "https://zelvo.cloud/ZelvoCloud-2.0-x86_64.AppImage", false},
      {"arm64", "https://zelvo.cloud/ZelvoCloud-2.0-aarch64.AppImage", true},
      {"arm64", "https://zelvo.cloud/ZelvoCloud.AppImage", true},           // no processor named
      {"x64", "not an address", false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.arch + " " + one.address);
    // Made for each row because the processor is fixed when the updater is constructed.
    AppImageUpdater updater({.appImage = "/opt/apps/ZelvoCloud.AppImage", .webDomain = "zelvo.cloud",
                             .arch = one.arch});
    EXPECT_EQ(updater.canInstall(one.address), one.installable);
  }
  // Not run from an AppImage: nothing is installable.
  AppImageUpdater detached({.webDomain = "zelvo.cloud", .arch = "x64"});
  EXPECT_FALSE(detached.canInstall("https://zelvo.cloud/ZelvoCloud.AppImage"));
  // Plain http only for a web domain on this machine (the local double).
  AppImageUpdater local({.appImage = "/opt/apps/ZelvoCloud.AppImage", .webDomain = "127.0.0.1", .arch = "x64"});
  EXPECT_TRUE(local.canInstall("http://127.0.0.1:4100/downloads/ZelvoCloud.AppImage"));
  // Also an address of this machine, but not the configured domain: the exception for plain http
  // does not loosen the host check.
  EXPECT_FALSE(local.canInstall("http://127.0.0.2:4100/downloads/ZelvoCloud.AppImage"));
}

TEST(AppImageUpdaterAddress, AVersionNamesAFileBesideTheAppImageOnly) {
  AppImageUpdater updater({.appImage = "/opt/apps/ZelvoCloud.AppImage", .arch = "arm64"});
  // The arm64 of the options is written aarch64 in the name, and the leading dot hides the file
  // from ordinary listings.
  EXPECT_EQ(updater.downloadTarget("1.14.2"), "/opt/apps/.ZelvoCloud-1.14.2-aarch64.AppImage.download");
  EXPECT_EQ(updater.downloadTarget("2.0.0-beta.1"), "/opt/apps/.ZelvoCloud-2.0.0-beta.1-aarch64.AppImage.download");
  EXPECT_EQ(updater.downloadTarget("2.0+build7"), "/opt/apps/.ZelvoCloud-2.0+build7-aarch64.AppImage.download");
  // 2 + 62 = 64 characters, the longest version accepted. The list below holds the same one with a
  // digit more, 65, which is refused.
  const std::string longest = "1." + std::string(62, '0');
  EXPECT_EQ(updater.downloadTarget(longest), "/opt/apps/.ZelvoCloud-" + longest + "-aarch64.AppImage.download");
  // A release answer's version once went through a recursive matcher: 100,000 digits overflowed its stack.
  std::vector<std::string> unsafe = {"",     "../../etc/x", "1.2/../../x", "1.2-a/b", "v1.2", "1.2 ",  "1.2-",
                                     "1..2", "1.2-$(x)",    "1.",          ".1",      "1.2+", "1-2-3", longest + "1"};
  unsafe.push_back(std::string(100'000, '1'));
  unsafe.push_back("1-" + std::string(100'000, 'a'));
  unsafe.push_back("1" + std::string(100'000, '.'));
  for (const std::string& version : unsafe) {
    // Only the first 80 characters, so that a failure does not print 100,000 of them.
    SCOPED_TRACE(version.substr(0, 80));
    EXPECT_FALSE(updater.downloadTarget(version));
  }
}

TEST(AppImageUpdaterRestarter, FixedScriptWithIdAndPathAsArgumentsAndTheRuntimeVariablesDropped) {
  // With sh -c the word after the script becomes $0, so the process id is $1 and the path is $2.
  // The shell expands the quoted $2 once and does not parse its content, which leaves the $(rm x)
  // in the name as plain text.
  EXPECT_EQ(AppImageUpdater::restarterArguments(4321, "/home/a b/$(rm x).AppImage"),
            (std::vector<std::string>{"/bin/sh", "-c",
                                      R"(while kill -0 "$1" 2>/dev/null; do sleep 0.2; done; exec "$2")",
                                      "zelvo-update", "4321", "/home/a b/$(rm x).AppImage"}));
  // A variable is dropped when its whole name matches: APPIMAGE_EXTRA stays although it begins
  // like APPIMAGE, and so does APPDIRS, which has no equals sign at all.
  EXPECT_EQ(AppImageUpdater::restarterEnvironment({"PATH=/bin", "APPIMAGE=/a", "APPDIR=/tmp/.mount", "ARGV0=z",
                                                   "OWD=/home", "APPIMAGE_EXTRA=1", "HOME=/home/a", "APPDIRS"}),
            (std::vector<std::string>{"PATH=/bin", "APPIMAGE_EXTRA=1", "HOME=/home/a", "APPDIRS"}));
}

class AppImageUpdaterFiles : public testing::Test {
 protected:
  // Returns a new updater over the same store state and folder, so records survive from one to the
  // next as they would across starts. The default version is older than the 1.14.0 the tests
  // download.
  AppImageUpdater updater(std::string ownVersion = "1.13.39") {
    return AppImageUpdater({.appImage = appImage,
                            .webDomain = "127.0.0.1",
                            .arch = "x64",
                            .ownVersion = std::move(ownVersion),
                            .localStore = memoryLocalStore(local)});
  }
  std::string address() const { return cloud.origin() + "/downloads/ZelvoCloud-1.13.39.AppImage"; }
  // The installer the double serves at the release's address.
  void serveInstaller(const std::string& bytes) {
    Answer answer;
    answer.body = bytes;
    answer.contentType = "application/octet-stream";
    cloud.script("GET", "/downloads/{file}", answer);
  }

  TempFolder folder;
  // Built from the folder's path, so the folder has to be declared first.
  std::filesystem::path appImage = folder.path() / "ZelvoCloud.AppImage";
  std::shared_ptr<MemoryStoreState> local = std::make_shared<MemoryStoreState>();
  fakecloud::FakeCloud cloud{fakecloud::FakeCloud::Options{.seedDemo = false}};
};

TEST_F(AppImageUpdaterFiles, ADownloadIsCheckedKeptAndTakenAtTheNextStart) {
  const std::string bytes = installerBytes(62);
  serveInstaller(bytes);
  AppImageUpdater own = updater();
  ASSERT_TRUE(own.canInstall(address()));
  std::vector<double> progress;
  const std::filesystem::path file = runTask(own.download(
      address(), [&](double fraction) { progress.push_back(fraction); }, hexDigest(bytes),
      static_cast<std::int64_t>(bytes.size()), "1.14.0"));
  // The name follows the version passed in, 1.14.0, and not the 1.13.39 in the address.
  EXPECT_EQ(file, folder.path() / ".ZelvoCloud-1.14.0-x86_64.AppImage.download");
  EXPECT_EQ(readAll(file), bytes);
  ASSERT_FALSE(progress.empty());
  // The fractions may repeat but must not go back, and the last one is exactly the whole file.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  // Its own client: nothing of the service's headers.
  const auto request = cloud.requestsTo("GET", "/downloads/{file}").back();
  EXPECT_FALSE(request.bearer());

  runTask(own.keepForLaunch(file, hexDigest(bytes), static_cast<std::int64_t>(bytes.size()), "1.14.0"));
  // Compared as text, so the order of the keys counts; ordered_json keeps them as written here,
  // where the plain json type would sort them.
  EXPECT_EQ(local->values["pending_update"],
            nlohmann::ordered_json({{"version", "1.14.0"}, {"path", file.string()}, {"sha256", hexDigest(bytes)},
                                    {"size", bytes.size()}})
                .dump());
  EXPECT_EQ(runTask(own.pendingVersion()), "1.14.0");
  EXPECT_TRUE(local->values.contains("pending_update")) << "reading the version leaves the record";

  const std::optional<PendingUpdate> taken = runTask(own.takePending());
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->file, file);
  EXPECT_EQ(taken->version, "1.14.0");
  EXPECT_FALSE(local->values.contains("pending_update")) << "a kept update is tried once";
  // Taking the update removes the record only. The file has to stay, as the install still needs
  // it.
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(AppImageUpdaterFiles, AFailedDownloadLeavesNoPartialFile) {
  const std::string good = installerBytes(62);
  struct Case {
    std::string name;
    // Set only where the double should give something other than the served bytes.
    std::optional<Answer> scripted;
    std::string served;
    std::optional<std::int64_t> size;
    std::string sha256;
    std::string failure;
  };
  const std::string goodDigest = hexDigest(good);
  const auto goodSize = static_cast<std::int64_t>(good.size());
  const std::string plainElf = installerBytes(62, true);
  const std::string armBuild = installerBytes(183);
  // Each row breaks one check and satisfies those before it: the plain ELF and the other machine's
  // build carry their own correct digest, so the refusal must come from reading the header. A size
  // of 0 is a published size that does not match, whereas an absent one skips the size check. The
  // short file has 4 bytes and ends before the fields the header check looks for.
  const Case cases[] = {
      {"status", Answer::empty(404), good, goodSize, goodDigest, "the download answered 404"},
      {"size", std::nullopt, good, goodSize + 1, goodDigest, "the installer is not the size the server published"},
      {"zero size", std::nullopt, good, 0, goodDigest, "the installer is not the size the server published"},
      {"digest", std::nullopt, good, goodSize, hexDigest("other"),
       "the installer does not match the checksum the server published"},
      {"plain ELF", std::nullopt, plainElf, std::nullopt, hexDigest(plainElf), "the update is not an AppImage"},
      {"short file", std::nullopt, "\x7f" "ELF", std::nullopt, hexDigest("\x7f" "ELF"), "not an AppImage"},
      {"other machine", std::nullopt, armBuild, std::nullopt, hexDigest(armBuild),
       "the update is not for this computer's processor (x64)"},
      {"no digest", std::nullopt, good, goodSize, "", "no SHA-256"},
      {"short digest", std::nullopt, good, goodSize, goodDigest.substr(1), "no SHA-256"},
  };
  const std::filesystem::path target = folder.path() / ".ZelvoCloud-1.14.0-x86_64.AppImage.download";
  AppImageUpdater own = updater();
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    cloud.clearScripts();
    serveInstaller(one.served);
    if (one.scripted) cloud.script("GET", "/downloads/{file}", *one.scripted);
    writeFile(target, "left from an earlier run");  // truncated, then deleted with the failure
    const std::string failure = failureOf(own.download(address(), nullptr, one.sha256, one.size, "1.14.0"));
    EXPECT_NE(failure.find(one.failure), std::string::npos) << failure;
    // These two are refused for their digest before the target is opened, so the earlier file is
    // still whole. It is removed by hand to let the check below hold for these rows as well.
    if (one.name == "no digest" || one.name == "short digest") {
      EXPECT_EQ(readAll(target), "left from an earlier run") << "refused before anything was written";
      std::filesystem::remove(target);
    }
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // A version that cannot name a file is refused before any request.
  const std::string refused = cloud.origin() + "/downloads/refused.AppImage";
  EXPECT_NE(failureOf(own.download(refused, nullptr, goodDigest, goodSize, "../1.14.0")).find("version"),
            std::string::npos);
  EXPECT_NE(failureOf(own.download(refused, nullptr, "", goodSize, "1.14.0")).find("SHA-256"), std::string::npos);
  // Gives a request sent by mistake time to reach the double before the record is read.
  runLoopFor(100ms);
  EXPECT_TRUE(cloud.requestsTo("GET", "/downloads/refused.AppImage").empty());
}

TEST_F(AppImageUpdaterFiles, WithoutALengthOrPublishedSizeNoProgressIsReported) {
  const std::string bytes = installerBytes(62);
  Answer answer;
  answer.body = bytes;
  answer.contentType = "application/octet-stream";
  answer.withoutLength = true;
  cloud.script("GET", "/downloads/{file}", answer);
  int calls = 0;
  const std::filesystem::path file = runTask(
      updater().download(address(), [&](double) { ++calls; }, hexDigest(bytes), std::nullopt, "1.14.0"));
  EXPECT_EQ(readAll(file), bytes);
  // With neither a length nor a published size there is no total to divide by, so not even a final
  // 1.0 is reported.
  EXPECT_EQ(calls, 0);

  // The answer's length stands in for an unpublished size.
  cloud.clearScripts();
  serveInstaller(bytes);
  std::vector<double> progress;
  (void)runTask(updater().download(
      address(), [&](double fraction) { progress.push_back(fraction); }, hexDigest(bytes), std::nullopt, "1.14.0"));
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(AppImageUpdaterFiles, TakingTheKeptUpdateDropsWhatCannotBeInstalled) {
  const std::string bytes = installerBytes(62);
  const std::string digest = hexDigest(bytes);
  const std::filesystem::path newer = folder.path() / ".ZelvoCloud-1.14.0-x86_64.AppImage.download";
  const std::filesystem::path same = folder.path() / ".ZelvoCloud-1.13.39-x86_64.AppImage.download";
  const std::filesystem::path foreign = folder.path() / "notes.txt";
  // Leaves out the digest when it is empty and the size when none is given, so a row can stand for
  // a record that lacks the field.
  auto record = [](const std::string& version, const std::filesystem::path& path, const std::string& sha256,
                   std::optional<nlohmann::json> size = std::nullopt) {
    nlohmann::ordered_json made = {{"version", version}, {"path", path.string()}};
    if (!sha256.empty()) made["sha256"] = sha256;
    if (size) made["size"] = *size;
    return made.dump();
  };
  struct Case {
    std::string name;
    std::string stored;
    std::filesystem::path file;
    bool taken;
    bool fileKept;
  };
  // A file is deleted only when it is the very download its record's version would name. Bad JSON,
  // a foreign path and another version's target therefore leave the file alone: a damaged record
  // must not decide what gets deleted. Where path and version agree, an update that is not newer
  // or fails its check is deleted. The real number shows that the size is cut, not rounded:
  // 307200.7 counts as 307200, the 300 KiB written, while rounding would give 307201 and a
  // mismatch.
  const Case cases[] = {
      {"newer and checked", record("1.14.0", newer, digest, bytes.size()), newer, true, true},
      {"size as a real number", record("1.14.0", newer, digest, static_cast<double>(bytes.size()) + 0.7), newer,
       true, true},
      {"same version as this build", record("1.13.39", same, digest), same, false, false},
      {"older", record("1.12.0", folder.path() / ".ZelvoCloud-1.12.0-x86_64.AppImage.download", digest),
       folder.path() / ".ZelvoCloud-1.12.0-x86_64.AppImage.download", false, false},
      {"bad JSON", "{\"version\": \"1.14.0\", \"path\": ", newer, false, true},
      {"foreign path", record("1.14.0", foreign, digest), foreign, false, true},
      {"target of another version", record("1.15.0", newer, digest), newer, false, true},
      {"no digest", record("1.14.0", newer, ""), newer, false, false},
      {"wrong digest", record("1.14.0", newer, hexDigest("x")), newer, false, false},
      {"wrong size", record("1.14.0", newer, digest, 5), newer, false, false},
  };
  AppImageUpdater own = updater();
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    writeFile(one.file, bytes);
    local->values["pending_update"] = one.stored;
    const std::optional<PendingUpdate> taken = runTask(own.takePending());
    EXPECT_EQ(taken.has_value(), one.taken);
    // The record goes whether or not the update was taken, so a bad one is not met again at the
    // next start.
    EXPECT_FALSE(local->values.contains("pending_update"));
    EXPECT_EQ(std::filesystem::exists(one.file), one.fileKept);
    // Clears the way for the next row; for a file already deleted this does nothing.
    std::filesystem::remove(one.file);
  }
  // A record whose file is gone answers none.
  local->values["pending_update"] = record("1.14.0", newer, digest);
  EXPECT_FALSE(runTask(own.takePending()));

  // Not run from an AppImage: nothing is taken or touched.
  writeFile(newer, bytes);
  local->values["pending_update"] = record("1.14.0", newer, digest);
  AppImageUpdater detached({.arch = "x64", .ownVersion = "1.13.39"});
  EXPECT_FALSE(runTask(detached.takePending()));
  EXPECT_TRUE(local->values.contains("pending_update"));
  EXPECT_TRUE(std::filesystem::exists(newer));
}

// A stand-in for this process that the test ends when it chooses; reaped by the test, so it is gone at once.
class StandInProcess {
 public:
  StandInProcess() {
    gchar* argv[] = {const_cast<gchar*>("/bin/sleep"), const_cast<gchar*>("60"), nullptr};
    GError* error = nullptr;
    // Keeping GLib from reaping makes the process a direct child whose end can be waited for. If
    // the spawn fails, the id stays 0, which the test checks before going on.
    g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &error);
    if (error) g_error_free(error);
  }
  ~StandInProcess() { end(); }
  pid_t pid() const { return pid_; }
  void end() {
    // Makes a second call harmless, as the destructor calls this too. An id of 0 must not reach
    // kill, which would signal the whole process group of the test.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Forgotten once reaped, because the system may give the number to another process. The wait
    // before this matters as well: until a child is reaped, kill -0 still finds it and the
    // restarter would go on waiting.
    pid_ = 0;
  }

 private:
  GPid pid_ = 0;
};

TEST_F(AppImageUpdaterFiles, InstallingReplacesTheAppImageAndStartsItOnceThisProcessHasGone) {
  // A folder whose name a shell would expand: the path must reach the restarter as an argument only.
  const std::filesystem::path apps = folder.path() / "my apps $(touch injected)";
  std::filesystem::create_directory(apps);
  const std::filesystem::path running = apps / "ZelvoCloud.AppImage";
  writeFile(running, "the old build");
  const std::filesystem::path download = apps / ".ZelvoCloud-1.14.0-x86_64.AppImage.download";
  // The stub records its environment in env.part and then renames it, so the file called started
  // appears only when it is complete.
  const std::string stub = "#!/bin/sh\nenv > \"$(dirname \"$0\")/env.part\"\nmv \"$(dirname \"$0\")/env.part\" "
                           "\"$(dirname \"$0\")/started\"\n";
  // A shell script passes here because run takes a file already checked: the header is examined
  // while downloading.
  writeFile(download, stub);
  ::chmod(download.c_str(), 0600);

  StandInProcess old;
  ASSERT_GT(old.pid(), 0);
  ScopedEnv env;
  // Set here so that their absence from the restarted program shows they were dropped; the probe
  // variable shows that the others pass through.
  env.set("APPIMAGE", running.string()).set("APPDIR", "/tmp/.mount_x").set("ARGV0", "zelvo").set("OWD", "/home");
  env.set("ZELVO_UPDATE_PROBE", "kept");
  bool quit = false;
  AppImageUpdater own({.appImage = running, .arch = "x64", .pid = old.pid(), .quit = [&] { quit = true; }});
  runTask(own.run(PendingUpdate{download, "1.14.0"}));

  EXPECT_TRUE(quit);
  EXPECT_FALSE(std::filesystem::exists(download));
  EXPECT_EQ(readAll(running), stub);
  struct stat mode {};
  ASSERT_EQ(::stat(running.c_str(), &mode), 0);
  // The download was set to 0600 before, so these bits come from the install.
  EXPECT_EQ(mode.st_mode & 0777, 0755);

  // Still waiting while the old process lives.
  runLoopFor(700ms);
  EXPECT_FALSE(std::filesystem::exists(apps / "started"));
  old.end();
  // Nothing on the loop reports the file: look every 100 ms, for up to 30 s.
  for (int look = 0; look < 300 && !std::filesystem::exists(apps / "started"); ++look) runLoopFor(100ms);
  ASSERT_TRUE(std::filesystem::exists(apps / "started"));
  const std::string started = readAll(apps / "started");
  EXPECT_NE(started.find("ZELVO_UPDATE_PROBE=kept\n"), std::string::npos);
  for (const char* dropped : {"\nAPPIMAGE=", "\nAPPDIR=", "\nARGV0=", "\nOWD="}) {
    // The names are sought right after a line break, so a longer name ending in the same letters
    // does not count. The break put in front lets the first line match too.
    EXPECT_EQ(("\n" + started).find(dropped), std::string::npos) << dropped;
  }
  EXPECT_FALSE(std::filesystem::exists(apps / "injected"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "injected"));
}

TEST_F(AppImageUpdaterFiles, AnUpdateThatCannotBeMadeExecutableLeavesTheOldAppImage) {
  writeFile(appImage, "the old build");
  bool quit = false;
  AppImageUpdater own({.appImage = appImage, .arch = "x64", .quit = [&] { quit = true; }});
  const std::filesystem::path missing = folder.path() / ".ZelvoCloud-1.14.0-x86_64.AppImage.download";
  const std::string failure = failureOf(own.run(PendingUpdate{missing, "1.14.0"}));
  EXPECT_NE(failure.find("the update could not be made executable"), std::string::npos) << failure;
  EXPECT_EQ(readAll(appImage), "the old build");
  // Quitting belongs after a successful replacement; otherwise a failed update would close the
  // program with nothing new to start.
  EXPECT_FALSE(quit);
}

}  // namespace
}  // namespace zelvo::test
