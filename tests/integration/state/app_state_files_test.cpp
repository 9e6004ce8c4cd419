// A phone's files, transfers and app installs of a signed-in app state against the service double.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cloud/phone_files.h"
#include "core/api/api_exception.h"
#include "core/platform/host.h"
#include "core/state/files_store.h"
#include "signed_in_state.h"
#include "support/main_loop.h"
#include "support/resident_peak.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using models::ApkState;
using models::TransferState;
using nlohmann::json;
using test::residentPeak;
using test::runTask;
using Row = FilesStore::TransferRow;

constexpr const char* kFilesPhone = "ph_work";
constexpr const char* kReadme = "/sdcard/Download/readme.txt";
// A route pattern, not a path: {phone} matches any id, so scripts and counts on it cover uploads
// to each phone.
constexpr const char* kUploadRoute = "/v1/devices/{phone}/files";

// The source holds its bytes in memory. The default text is 5 bytes long, which the storage sum in
// the upload test counts on.
api::UploadSource textFile(const std::string& name, std::string text = "hello") {
  return api::UploadSource::bytes(name, api::Bytes(text.begin(), text.end()));
}

// Returns the named part of a multipart body, or an empty string when the body cannot be parsed or
// has no such part.
std::string fieldOf(const fakecloud::Request& request, const std::string& name) {
  auto parts = fakecloud::parseMultipart(request.header("content-type").value_or(""), request.body);
  if (!parts) return {};
  for (const fakecloud::FormPart& part : *parts)
    if (part.name == name) return part.data;
  return {};
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both paths are taken by value, so the coroutine owns them even if the caller's are gone when it
// runs. The rename leaves nothing at the old place and replaces a file already at the target.
Task<bool> moveInto(std::filesystem::path file, std::filesystem::path target) {
  std::filesystem::rename(file, target);
  co_return true;
}

// A save step that leaves the file alone and only reports whether it was stored.
Task<bool> answer(bool stored) { co_return stored; }

class AppStateFiles : public test::SignedInState {
 protected:
  // Goes through state on each call, so it must not be used once a test has reset the state.
  FilesStore& files() { return state->files(); }
  std::vector<std::filesystem::path> downloadFiles() const {
    std::vector<std::filesystem::path> found;
    // With an error code, a downloads folder that does not exist yet gives an empty list instead
    // of an exception.
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(Host::appCache() / "downloads", ignored))
      found.push_back(item.path());
    return found;
  }
  // Asks the service for the listing on each call, so the entry carries the size listed there. A
  // missing path marks the test as failed but still returns an entry, which lets the test run on.
  api::ApiFileEntry entryOf(const std::string& path) {
    for (const api::ApiFileEntry& entry : runTask(files().listDeviceFiles(kFilesPhone, "/sdcard/Download")))
      if (entry.path() == path) return entry;
    ADD_FAILURE() << path << " is not listed";
    return api::ApiFileEntry(json::object());
  }
  // Needs the phone list to be loaded first. Call it again after a change instead of keeping the
  // reference.
  const models::CloudPhone& phone() { return state->phones().device(kFilesPhone); }
};

TEST_F(AppStateFiles, UploadsBeyondTheSlotsStartInOrderAndOneCancelledWhileWaitingSendsNothing) {
  runTask(state->catalogue().loadCatalog());  // the plan's storage
  runTask(state->phones().loadDevices());
  ASSERT_GT(phone().plan.storageGb, 0);
  const double usedBefore = phone().storageUsedGb;
  // The answer repeats the path the client sent, so the path shown on the row at the end can be
  // checked against what was asked for.
  cloud.script("POST", kUploadRoute, [&](const fakecloud::Request& request) {
    return Answer::json({{"file", {{"id", "f"}, {"path", fieldOf(request, "path")}}}}, 201).withDelay(150ms);
  });
  std::vector<Row> rows;
  for (int i = 1; i <= 5; ++i) {
    // The folder ends in a slash here and has none in other tests; both must give a path with a
    // single slash before the name.
    rows.push_back(files().uploadToDevice(kFilesPhone, textFile("u" + std::to_string(i) + ".txt"), "/sdcard/Download/"));
  }
  // Three uploads take their slots inside the call itself, before the loop turns, and the other
  // two wait.
  EXPECT_EQ(files().uploadsRunning(), 3);
  EXPECT_EQ(files().uploadsWaiting(), 2u);
  EXPECT_EQ(files().transfersFor(kFilesPhone).front(), rows[4]);  // newest first
  // Row 3 is the fourth upload, which is still waiting, so it leaves the queue before any request
  // is made for it.
  files().cancelTransfer(kFilesPhone, rows[3]);

  // All three must be held before the clock moves, so that one advance of 150 ms answers them
  // together.
  ASSERT_TRUE(untilHeld(3));
  virtualTime().advance(150ms);
  ASSERT_TRUE(untilHeld());  // the fifth, in the first slot freed
  virtualTime().advance(150ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return files().uploadsRunning() == 0; }, 10s));
  const auto sent = cloud.requestsTo("POST", kUploadRoute);
  // Five were asked for and one was cancelled in the queue, so four reached the service.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(fieldOf(sent[3], "path"), "/sdcard/Download/u5.txt");  // the fifth, after the first three
  for (int i : {0, 1, 2, 4}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->state, TransferState::done);
    EXPECT_EQ(rows[i]->progress, 1);
    EXPECT_EQ(rows[i]->when, "just now");
    EXPECT_EQ(rows[i]->path, "/sdcard/Download/u" + std::to_string(i + 1) + ".txt");  // one slash
  }
  // Newest first, with the cancelled row gone from the list.
  EXPECT_EQ(files().transfersFor(kFilesPhone), (std::vector<Row>{rows[4], rows[2], rows[1], rows[0]}));
  EXPECT_EQ(files().uploadsWaiting(), 0u);
  // Four uploads of 5 bytes add 20 bytes, counted in gigabytes, hence the very small tolerance.
  EXPECT_NEAR(phone().storageUsedGb, usedBefore + 4 * 5.0 / FilesStore::kGigabyte, 1e-12);

  // Storage in use never passes the plan's.
  state->phones().addStorageUsed(kFilesPhone, 100000 * FilesStore::kGigabyte);
  EXPECT_EQ(phone().storageUsedGb, static_cast<double>(phone().plan.storageGb));
}

TEST_F(AppStateFiles, ADownloadReportsProgressWithOrWithoutALengthAndEndsAsTheSaveStepSays) {
  const std::filesystem::path kept = temp.path() / "kept.txt";
  // One way a download can go: what the service tells about its size, what the save step does, and
  // what the caller and the row must show afterwards.
  struct Case {
    const char* name;
    // When true, the service sends the content without saying how long it is.
    bool withoutLength;
    // When false, the entry is built by hand with only a name and a path, so the listing cannot
    // supply the size either.
    bool listedSize;
    std::function<Task<bool>(std::filesystem::path)> save;
    DownloadOutcome outcome;
    std::optional<std::string> error;
    // The progress shown when the save step is called. With no length and no listed size there is
    // no total to measure against, so it is still 0 although every byte has arrived.
    double progressAtSave;
  };
  auto moveTo = [kept](std::filesystem::path file) { return moveInto(std::move(file), kept); };
  auto decline = [](std::filesystem::path) { return answer(false); };
  // The co_return after the throw is not reached, but it makes this a coroutine: the exception
  // then comes out when the task is awaited, not when the step is called. The same holds for
  // broken below.
  auto diskFull = [](std::filesystem::path file) -> Task<bool> {
    throw std::filesystem::filesystem_error("copy", file, std::make_error_code(std::errc::no_space_on_device));
    co_return true;
  };
  auto broken = [](std::filesystem::path) -> Task<bool> {
    throw std::logic_error("the dialog broke");
    co_return true;
  };
  // An error from the file system adds the system's own message to the text; any other exception
  // gives the general sentence alone.
  const Case cases[] = {
      {"saved", false, true, moveTo, DownloadOutcome::saved, std::nullopt, 1},
      {"no length", true, true, moveTo, DownloadOutcome::saved, std::nullopt, 1},
      {"no length, no size", true, false, moveTo, DownloadOutcome::saved, std::nullopt, 0},
      {"declined", false, true, decline, DownloadOutcome::declined, std::nullopt, 1},
      {"disk full", false, true, diskFull, DownloadOutcome::failed,
       "The file could not be saved: " + std::make_error_code(std::errc::no_space_on_device).message(), 1},
      {"other failure", false, true, broken, DownloadOutcome::failed, "The file could not be saved.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.files().downloadsWithoutLength = c.withoutLength;
    api::ApiFileEntry entry = entryOf(kReadme);
    if (!c.listedSize) entry = api::ApiFileEntry(json{{"name", "readme.txt"}, {"path", kReadme}});
    std::optional<double> progressAtSave;
    std::optional<Row> shownAtSave;
    // Wraps the case's own step to note the row and its progress just before the file is handed
    // over. It is an ordinary function that returns the inner task, so the note is taken as soon
    // as the step is called.
    FilesStore::SaveStep save = [&, step = c.save](std::filesystem::path file) -> Task<bool> {
      shownAtSave = files().transfersFor(kFilesPhone).front();
      progressAtSave = (*shownAtSave)->progress;
      return step(std::move(file));
    };
    EXPECT_EQ(runTask(files().downloadFromDevice(kFilesPhone, entry, save)), c.outcome);
    EXPECT_EQ(progressAtSave, c.progressAtSave);
    ASSERT_TRUE(shownAtSave);
    const Row row = *shownAtSave;
    EXPECT_EQ(row->path, kReadme);
    // The row is shared with the store, so reading it now shows its final state and not the one
    // seen in the save step.
    EXPECT_EQ(row->error, c.error);
    const auto& listed = files().transfersFor(kFilesPhone);
    const bool stillListed = std::find(listed.begin(), listed.end(), row) != listed.end();
    // A declined download leaves the list, while a saved or failed one stays.
    EXPECT_EQ(stillListed, c.outcome != DownloadOutcome::declined);
    if (c.outcome == DownloadOutcome::saved) {
      EXPECT_EQ(row->state, TransferState::done);
      EXPECT_EQ(readAll(kept), "Files on your cloud phone.\n");
    }
    if (c.outcome == DownloadOutcome::failed) {
      EXPECT_EQ(row->state, TransferState::failed);
    }
    EXPECT_TRUE(downloadFiles().empty());  // the temporary file is gone whatever the outcome
  }
}

TEST_F(AppStateFiles, ACancelledDownloadLeavesAndAFailedTransferIsRetriedOnTheSameRow) {
  // 64 MiB is large enough for the download to be still running when it is cancelled.
  cloud.files().addGenerated(kFilesPhone, "/sdcard/Download/big.bin", 64 * 1024 * 1024);
  const api::ApiFileEntry big = entryOf("/sdcard/Download/big.bin");
  int saves = 0;
  FilesStore::SaveStep save = [&saves](std::filesystem::path) {
    ++saves;
    return answer(true);
  };
  test::RunningTask<DownloadOutcome> cancelled(files().downloadFromDevice(kFilesPhone, big, save));
  const Row running = files().transfersFor(kFilesPhone).front();
  // Waits for the first bytes, so the cancel meets a transfer that has really begun and a
  // temporary file that has to be removed.
  ASSERT_TRUE(test::runLoopUntil([&] { return running->progress > 0; }, 10s));
  files().cancelTransfer(kFilesPhone, running);
  ASSERT_TRUE(test::runLoopUntil([&] { return cancelled.done(); }, 10s));
  // A cancelled download ends with the same outcome as one declined in the save step, but the step
  // itself is not called.
  EXPECT_EQ(cancelled.result(), DownloadOutcome::declined);
  EXPECT_TRUE(files().transfersFor(kFilesPhone).empty());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(downloadFiles().empty());

  // A failed download and a failed upload, each run again in place.
  cloud.script("GET", "/v1/devices/{phone}/files/content", Answer::error(409, "phone_busy", "The phone is busy."), 1);
  // The error is used up by the first content request. The listing read by entryOf() goes to
  // another route and does not consume it.
  EXPECT_EQ(runTask(files().downloadFromDevice(kFilesPhone, entryOf(kReadme), save)), DownloadOutcome::failed);
  cloud.script("POST", kUploadRoute, Answer::error(409, "phone_busy", "The phone is busy."), 1);
  const Row upload = files().uploadToDevice(kFilesPhone, textFile("again.txt"), "/sdcard");
  ASSERT_TRUE(test::runLoopUntil([&] { return upload->state == TransferState::failed; }, 10s));
  // Copies of the shared rows, kept so that the lists before and after the retries can be compared
  // row by row.
  const std::vector<Row> before = files().transfersFor(kFilesPhone);
  ASSERT_EQ(before.size(), 2u);
  for (const Row& row : before) {
    EXPECT_EQ(row->error, "The phone is busy.");
    files().retryTransfer(row);
  }
  ASSERT_TRUE(test::runLoopUntil([&] { return before[0]->state == TransferState::done && before[1]->state == TransferState::done; }, 10s));
  // The same rows in the same order: a retry runs on the existing row and adds none.
  EXPECT_EQ(files().transfersFor(kFilesPhone), before);
  // The first attempt failed before there was a file to save, so the one call comes from the
  // retry, which still has the step passed at the start.
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(upload->path, "/sdcard/again.txt");
  EXPECT_EQ(files().uploadsRunning(), 0);
}

TEST_F(AppStateFiles, SigningOutEndsTheRunningTransfersAndInstallsWithNoSaveAndNothingLeftBehind) {
  runTask(state->phones().loadDevices());
  cloud.script("POST", kUploadRoute, Answer::json({{"ok", true}}).withDelay(200ms), 1);
  cloud.script("POST", "/v1/devices/{phone}/apks", Answer::json({{"ok", true}}).withDelay(200ms), 1);
  const Row upload = files().uploadToDevice(kFilesPhone, textFile("up.txt"), "/sdcard");
  const FilesStore::ApkRow install = files().installApkFromSource(kFilesPhone, textFile("app.apk", "PK-app"));
  // Both requests must have reached the service and be held there, so that the sign-out meets them
  // halfway.
  ASSERT_TRUE(untilHeld(2));
  cloud.files().addGenerated(kFilesPhone, "/sdcard/Download/whole.bin", 1024 * 1024);
  const api::ApiFileEntry whole = entryOf("/sdcard/Download/whole.bin");
  int saves = 0;
  FilesStore::SaveStep save = [&saves](std::filesystem::path) {
    ++saves;
    return answer(true);
  };
  // The sign-out starts as the last bytes arrive: the file is whole, but its account's session is over.
  std::optional<test::RunningTask<void>> signingOut;
  bool signOutStarted = false;  // the sign-out notifies too, before it is held here
  test::RunningTask<DownloadOutcome> download(files().downloadFromDevice(kFilesPhone, whole, save));
  const Row downloading = files().transfersFor(kFilesPhone).front();
  // The listener runs inside the store's own notification, which lets the sign-out begin between
  // the last byte and the save step.
  ScopedConnection watch = files().changes().listen([&](const FilesChanged&) {
    if (signOutStarted || downloading->progress < 1) return;
    signOutStarted = true;
    signingOut.emplace(state->signOutApp());
  });
  // signingOut is empty until the listener has fired, so it is tested before done() is called on
  // it.
  ASSERT_TRUE(test::runLoopUntil([&] { return download.done() && signingOut && signingOut->done(); }, 10s));
  signingOut->result();
  EXPECT_EQ(download.result(), DownloadOutcome::declined);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(downloadFiles().empty());

  // The held upload and install went with the session, and their answers change nothing afterwards.
  cloud.releaseHeld();
  ASSERT_TRUE(settleWork());
  EXPECT_TRUE(files().transfersFor(kFilesPhone).empty());
  EXPECT_TRUE(files().apksFor(kFilesPhone).empty());
  EXPECT_NE(upload->state, TransferState::done);
  EXPECT_NE(install->state, ApkState::installed);
  EXPECT_EQ(files().uploadsRunning(), 0);
  EXPECT_TRUE(state->notifications().notifications().empty());
  EXPECT_EQ(saves, 0);
}

TEST_F(AppStateFiles, ALargeDownloadStreamsIntoAPrivateFileThatNeverOutlivesIt) {
  constexpr std::size_t kLarge = 128 * 1024 * 1024;
  cloud.files().addGenerated(kFilesPhone, "/sdcard/Download/large.bin", kLarge);
  const api::ApiFileEntry large = entryOf("/sdcard/Download/large.bin");
  // Empty until the first file is seen. The listener then stops looking, so both modes come from
  // the time the download was running.
  std::optional<mode_t> modeWhileRunning;
  std::optional<mode_t> folderMode;
  ScopedConnection watch = files().changes().listen([&](const FilesChanged&) {
    if (modeWhileRunning) return;
    // The file is found by listing the folder because the store does not tell its path before the
    // save step.
    for (const auto& file : downloadFiles()) {
      struct stat info {};
      if (::stat(file.c_str(), &info) == 0) modeWhileRunning = info.st_mode & 0777;
      struct stat folder {};
      if (::stat(file.parent_path().c_str(), &folder) == 0) folderMode = folder.st_mode & 0777;
    }
  });
  std::optional<std::int64_t> savedSize;
  FilesStore::SaveStep save = [&savedSize](std::filesystem::path file) {
    savedSize = static_cast<std::int64_t>(std::filesystem::file_size(file));
    return answer(false);  // declined: the finished file goes too
  };
  // Taken just before the download, so the difference below counts only what was added during it.
  // The limit is half of 128 MiB, that is 64 MiB, which a copy of the whole file in memory would
  // pass. With AddressSanitizer the check is left out, as its own bookkeeping adds to the memory
  // in use.
  const std::int64_t peakBefore = residentPeak();
  EXPECT_EQ(runTask(files().downloadFromDevice(kFilesPhone, large, save), 60s), DownloadOutcome::declined);
  EXPECT_EQ(savedSize, static_cast<std::int64_t>(kLarge));
  // Only the owner may read or write the unfinished file, and the next check shows that only the
  // owner may enter its folder.
  EXPECT_EQ(modeWhileRunning, 0600);
  EXPECT_EQ(folderMode, 0700);
  EXPECT_TRUE(downloadFiles().empty());
  // Neither the client nor the double held the file whole.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(residentPeak() - peakBefore, static_cast<std::int64_t>(kLarge / 2));
#else
  (void)peakBefore;
#endif
}

TEST_F(AppStateFiles, ADownloadEndedByAnUnexpectedErrorIsMarkedFailedBeforeTheErrorReachesTheCaller) {
  // The cache folder cannot be made: a file stands where it should be.
  std::ofstream(temp.path() / "not-a-folder") << "x";
  // The downloads folder lies under this path, and no folder can be made below a plain file.
  env.set("XDG_CACHE_HOME", (temp.path() / "not-a-folder").string());
  FilesStore::SaveStep save = [](std::filesystem::path) { return answer(true); };
  // This error does not become an outcome as a failed request would. It is thrown on to the
  // caller, so the row has to be marked first or it would look as if it were still running.
  EXPECT_THROW(runTask(files().downloadFromDevice(kFilesPhone, entryOf(kReadme), save)), std::runtime_error);
  const Row row = files().transfersFor(kFilesPhone).front();
  EXPECT_EQ(row->state, TransferState::failed);
  EXPECT_EQ(row->error, "The transfer stopped before it finished.");
  // Its retry runs once the folder can be made.
  env.set("XDG_CACHE_HOME", (temp.path() / "cache").string());
  // The path is worked out again for the retry, so the changed variable is enough and the same row
  // can reach done.
  files().retryTransfer(row);
  ASSERT_TRUE(test::runLoopUntil([&] { return row->state == TransferState::done; }, 10s));
}

TEST_F(AppStateFiles, FileOperationsSendTheCallersKeySoARepeatIsTheSameChange) {
  runTask(files().makeDeviceFolder(kFilesPhone, "/sdcard/Work", "key-mkdir"));
  runTask(files().pasteDeviceFiles(kFilesPhone, {kReadme}, "/sdcard/Work", false, "key-copy"));
  // The copy above put readme.txt into Work, so this move has one path that exists and one that
  // does not. The missing one is reported by itself and does not stop the other.
  const auto moved = runTask(files().pasteDeviceFiles(kFilesPhone, {"/sdcard/Work/readme.txt", "/nowhere"},
                                                      "/sdcard/Pictures", true));
  ASSERT_EQ(moved.failed().size(), 1u);
  EXPECT_EQ(moved.failed()[0].path, "/nowhere");
  EXPECT_EQ(runTask(files().renameDeviceFile(kFilesPhone, "/sdcard/Pictures/readme.txt", "a.txt")).path(),
            "/sdcard/Pictures/a.txt");
  EXPECT_TRUE(runTask(files().deleteDeviceFiles(kFilesPhone, {"/sdcard/Pictures/a.txt"}, "key-delete")).failed().empty());
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/files/mkdir").back().header("idempotency-key"), "key-mkdir");
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/files/copy").back().header("idempotency-key"), "key-copy");
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/files/delete").back().header("idempotency-key"),
            "key-delete");
  // No key was passed for the move, yet one is sent.
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/{phone}/files/move").back().header("idempotency-key"));

  // Setting the clipboard and clearing it must each notify once, which makes the 2 checked at the
  // end.
  int* notices = countNotifications(files().changes());
  files().setFileClipboard(models::FileClipboard{kFilesPhone, {kReadme}, true});
  EXPECT_EQ(files().fileClipboard()->paths, std::vector<std::string>{kReadme});
  files().setFileClipboard(std::nullopt);
  EXPECT_FALSE(files().fileClipboard());
  EXPECT_EQ(*notices, 2);
}

TEST_F(AppStateFiles, AnInstallGoesThroughInstallingToInstalledWithALocalRowAndStorage) {
  runTask(state->phones().loadDevices());
  const double usedBefore = phone().storageUsedGb;
  const int badge = state->notifications().unreadBadge();
  // Holds the answer back so that the installing state lasts long enough to be seen.
  cloud.script("POST", "/v1/devices/{phone}/apks", Answer::json({{"ok", true}}).withDelay(200ms), 1);
  const FilesStore::ApkRow install = files().installApkFromSource(kFilesPhone, textFile("app.apk", "PK-app"));
  EXPECT_EQ(install->state, ApkState::uploading);
  // The row changes to installing with its progress at 1 while the answer is still held: the whole
  // package has been sent and the phone has its part to do.
  ASSERT_TRUE(test::runLoopUntil([&] { return install->state == ApkState::installing; }, 10s));
  EXPECT_EQ(install->progress, 1);
  EXPECT_FALSE(files().cancelApkInstall(kFilesPhone, install));  // the phone is installing it
  ASSERT_TRUE(untilHeld());
  virtualTime().advance(200ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return install->state == ApkState::installed; }, 10s));
  ASSERT_FALSE(state->notifications().notifications().empty());
  const models::AppNotification& row = state->notifications().notifications().front();
  EXPECT_EQ(row.title, "App installed");
  EXPECT_EQ(row.body, "app.apk installed on Work phone.");
  EXPECT_EQ(row.deviceId, kFilesPhone);
  // The row was made by the app itself, so it has no id from the service and does not raise the
  // unread badge.
  EXPECT_FALSE(row.id);
  EXPECT_EQ(state->notifications().unreadBadge(), badge);
  // "PK-app" is 6 bytes long, and the size of the package is what is added to the phone's storage.
  EXPECT_NEAR(phone().storageUsedGb, usedBefore + 6.0 / FilesStore::kGigabyte, 1e-12);
}

TEST_F(AppStateFiles, AFailedInstallIsRetriedAsANewRowAndACancelledOneLeavesNothingToRetry) {
  // The content is refused as no app package, while the text starting with PK used elsewhere is
  // accepted.
  const FilesStore::ApkRow failed = files().installApkFromSource(kFilesPhone, textFile("bad.apk", "not a package"));
  ASSERT_TRUE(test::runLoopUntil([&] { return failed->state == ApkState::failed; }, 10s));
  EXPECT_EQ(failed->message, "This file is not an app package.");
  // Unlike retryTransfer(), this starts a new row in front and leaves the failed one as it was.
  // The content has not changed, so the new row fails too.
  const FilesStore::ApkRow again = files().retryApkInstall(kFilesPhone, failed);
  ASSERT_TRUE(again);
  EXPECT_EQ(files().apksFor(kFilesPhone), (std::vector<FilesStore::ApkRow>{again, failed}));
  EXPECT_EQ(failed->state, ApkState::failed);
  ASSERT_TRUE(test::runLoopUntil([&] { return again->state == ApkState::failed; }, 10s));
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/apks").size(), 2u);

  cloud.script("POST", "/v1/devices/{phone}/apks", Answer::json({{"ok", true}}).withDelay(300ms), 1);
  const FilesStore::ApkRow cancelled = files().installApkFromSource(kFilesPhone, textFile("app.apk", "PK-app"));
  // Still uploading, since the loop has not turned since the start, so the cancel is accepted.
  // Once the row is installing it would be refused.
  EXPECT_TRUE(files().cancelApkInstall(kFilesPhone, cancelled));
  // Down to the two failed rows: the cancelled one has left the list, and a retry of it gives
  // nothing back.
  ASSERT_TRUE(test::runLoopUntil([&] { return files().apksFor(kFilesPhone).size() == 2; }, 10s));
  EXPECT_FALSE(files().retryApkInstall(kFilesPhone, cancelled));

  // On a phone no longer listed (the list was never read here) it installs, with no row and no storage.
  const FilesStore::ApkRow unlisted = files().installApkFromSource(kFilesPhone, textFile("app.apk", "PK-app"));
  // The cancelled install may have left its delayed answer unused.
  ASSERT_TRUE(untilDoneMovingOn(virtualTime(), 300ms, [&] { return unlisted->state == ApkState::installed; }));
  EXPECT_TRUE(state->notifications().notifications().empty());
}

// A viewer window drops its own app state while the loop goes on: uploads holding or waiting for a slot, an app
// install and a download still out end without writing into it.
TEST_F(AppStateFiles, TransfersStillOutWhenTheStateGoesEndWithoutTouchingIt) {
  cloud.files().addGenerated(kFilesPhone, "/sdcard/Download/big.bin", 64 * 1024 * 1024);
  const api::ApiFileEntry big = entryOf("/sdcard/Download/big.bin");
  // The long delays keep the uploads and the install unanswered while the state is dropped.
  cloud.script("POST", kUploadRoute, Answer::json({{"file", {{"id", "f"}}}}, 201).withDelay(20s));
  cloud.script("POST", "/v1/devices/{phone}/apks", Answer::json({{"ok", true}}).withDelay(20s));
  // Only the flows hold the rows from here on: each row goes when its flow has ended.
  std::vector<std::weak_ptr<models::FileTransfer>> uploads;
  // One more than there are slots, so one upload is still waiting in the queue when the state
  // goes.
  for (int i = 1; i <= FilesStore::kUploadSlots + 1; ++i) {
    uploads.push_back(files().uploadToDevice(kFilesPhone, textFile("u" + std::to_string(i) + ".txt"), "/sdcard"));
  }
  const std::weak_ptr<models::ApkInstall> install = files().installApkFromSource(kFilesPhone, textFile("app.apk", "PK-app"));
  FilesStore::SaveStep save = [](std::filesystem::path) { return answer(true); };
  test::RunningTask<DownloadOutcome> download(files().downloadFromDevice(kFilesPhone, big, save));
  // A weak pointer, so the test does not keep the row alive and can tell from expired() when its
  // flow has let go of it.
  const std::weak_ptr<models::FileTransfer> downloading = files().transfersFor(kFilesPhone).front();
  // Each kind of work must be under way before the state is dropped: the download has bytes, the
  // install is with the phone and every slot has sent its request.
  ASSERT_TRUE(test::runLoopUntil([&] {
    const auto shown = downloading.lock();
    const auto installing = install.lock();
    return shown && shown->progress > 0 && installing && installing->state == ApkState::installing &&
           cloud.requestsTo("POST", kUploadRoute).size() == FilesStore::kUploadSlots;
  }, 10s));
  ASSERT_EQ(files().uploadsWaiting(), 1u);

  // From here on files() and phone() must not be called, because both read through state.
  state.reset();
  ASSERT_TRUE(test::runLoopUntil([&] { return download.done(); }, 10s));
  // With the store gone there is no outcome to give, so the task ends with an exception.
  EXPECT_ANY_THROW(download.result());
  ASSERT_TRUE(test::runLoopUntil([&] {
    return install.expired() && downloading.expired() &&
           std::all_of(uploads.begin(), uploads.end(), [](const auto& row) { return row.expired(); });
  }, 10s));
  // Still allowed here, as the folder is found through Host and not through the state.
  EXPECT_TRUE(downloadFiles().empty());
}

TEST_F(AppStateFiles, ForgettingAPhoneOrEndingTheSessionDropsItsRows) {
  runTask(state->phones().loadDevices());
  const Row upload = files().uploadToDevice(kFilesPhone, textFile("a.txt"), "/sdcard");
  // On a second phone, so that forgetting the first can be seen to leave this row alone.
  const FilesStore::ApkRow install = files().installApkFromSource("ph_social", textFile("app.apk", "PK-app"));
  ASSERT_TRUE(test::runLoopUntil([&] { return files().uploadsRunning() == 0 && install->state == ApkState::installed; }, 10s));
  state->phones().forget(kFilesPhone);
  EXPECT_TRUE(files().transfersFor(kFilesPhone).empty());
  EXPECT_EQ(files().apksFor("ph_social").size(), 1u);
  // Ending the session clears the rows of the phones that were not forgotten as well.
  runTask(state->endSession(false));
  EXPECT_TRUE(files().apksFor("ph_social").empty());
}

}  // namespace
}  // namespace zelvo
