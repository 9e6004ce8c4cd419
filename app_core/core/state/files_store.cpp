// A phone's files: the service's file operations, the file clipboard, transfers with their upload slots, and app
// installs.
#include "core/state/files_store.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/host.h"
#include "core/platform/private_files.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/secure_random.h"

namespace zelvo {

using models::ApkInstall;
using models::ApkState;
using models::FileTransfer;
using models::TransferDirection;
using models::TransferState;

namespace {

// Shown on a row whose run ended by something other than the service's answer, so it never stays in progress.
constexpr const char* kTransferStopped = "The transfer stopped before it finished.";
// Unlike the transfer text, this replaces an install row's state unless the row already counts as
// installed.
constexpr const char* kInstallStopped = "The install stopped before it finished.";

// A new, unguessable name in a folder only this user may enter; the file itself is made 0600 by the download.
std::filesystem::path privateDownloadPath() {
  // With an empty cache path this would be the relative folder "downloads", so the check below
  // refuses that case before a file could land in the working directory.
  const std::filesystem::path folder = Host::appCache() / "downloads";
  if (Host::appCache().empty() || !ensurePrivateFolder(folder)) {
    throw std::runtime_error("there is no private folder for downloads");
  }
  // Twelve random bytes become 24 hex digits, high half first: the byte 0xAF adds "af". The name
  // is then 33 characters long, "download-" included.
  std::array<std::uint8_t, 12> random{};
  fillSecureRandom(random.data(), random.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "download-";
  for (std::uint8_t byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xf];
  }
  return folder / name;
}

// Cleanup must not replace the result of the run it follows, so errors are dropped. The path is
// empty when no private name could be made, and then there is nothing to remove.
void removeQuietly(const std::filesystem::path& file) {
  if (file.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// Compares handles, not contents: two rows for the same file name stay distinct, and a row that is
// not in the list changes nothing.
template <class Row>
void eraseRow(std::vector<std::shared_ptr<Row>>& rows, const std::shared_ptr<Row>& row) {
  std::erase(rows, row);
}

}  // namespace

// One upload slot held; given back exactly once, on every way out of the upload, unless the store is gone.
class FilesStore::UploadSlot {
 public:
  // Takes no slot itself: construct it only after uploadTurn() has returned, because that call did
  // the counting.
  UploadSlot(FilesStore& store, AliveWatch alive) : store_(&store), alive_(std::move(alive)) {}
  // A copy would give the same slot back twice and let too many uploads run.
  UploadSlot(const UploadSlot&) = delete;
  UploadSlot& operator=(const UploadSlot&) = delete;
  // The watch is asked first because `store_` may dangle once the scope has gone.
  ~UploadSlot() {
    if (alive_) store_->uploadDone();
  }

 private:
  FilesStore* store_;
  AliveWatch alive_;
};

FilesStore::FilesStore(SessionScope& scope, FilesService& service, FilesHost& host)
    : scope_(scope), service_(service), host_(host) {
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); });
}

// Cancels nothing: dispose() does that. A run that outlives the store finds out through its
// AliveWatch and leaves the members alone.
FilesStore::~FilesStore() = default;

// Silent once the scope is disposed. An empty id with the transfers or installs topic, as sent at
// the session's end, concerns all phones.
void FilesStore::notify(FilesChanged::Topic topic, std::string phoneId) {
  if (!scope_.disposed()) changes_.emit(FilesChanged{topic, std::move(phoneId)});
}

void FilesStore::onSessionEnded() {
  // What still runs belonged to the ended account: it stops, and nothing it brings in is kept.
  cancelRunning();
  // The control maps are not cleared here: each run takes out its own entry when it ends. Runs
  // hold their own row handle, so those pointer keys stay valid until then.
  transfersByPhone_.clear();
  transferRetries_.clear();
  apkInstallsByPhone_.clear();
  apkSources_.clear();
  notify(FilesChanged::Topic::transfers);
  notify(FilesChanged::Topic::installs);
}

// Does not cancel runs still under way. They keep their row alive and finish on it, but the row is
// no longer listed and can no longer be retried.
void FilesStore::forgetPhone(const std::string& phoneId) {
  if (auto it = transfersByPhone_.find(phoneId); it != transfersByPhone_.end()) {
    // Retries and sources are keyed by row address, so they must go before the list that leads to
    // them is erased.
    for (const TransferRow& row : it->second) transferRetries_.erase(row.get());
    transfersByPhone_.erase(it);
    notify(FilesChanged::Topic::transfers, phoneId);
  }
  if (auto it = apkInstallsByPhone_.find(phoneId); it != apkInstallsByPhone_.end()) {
    for (const ApkRow& row : it->second) apkSources_.erase(row.get());
    apkInstallsByPhone_.erase(it);
    notify(FilesChanged::Topic::installs, phoneId);
  }
}

void FilesStore::dispose() { cancelRunning(); }

// Reaches uploads still waiting for a slot too, since their control is registered before the wait
// begins.
void FilesStore::cancelRunning() {
  // A cancel may end its run at once, which unregisters it: cancel from a copy.
  std::vector<std::shared_ptr<api::TransferControl>> running;
  for (const auto& [row, control] : transferControls_) running.push_back(control);
  for (const auto& [row, control] : apkControls_) running.push_back(control);
  for (const auto& control : running) control->cancel();
}

// ---- Files on the phone --------------------------------------------------------------------------------------------

Task<std::vector<api::ApiFileEntry>> FilesStore::listDeviceFiles(std::string phoneId, std::string path) {
  co_return co_await service_.listFiles(std::move(phoneId), std::move(path));
}

Task<api::ApiFileEntry> FilesStore::renameDeviceFile(std::string phoneId, std::string path, std::string name,
                                                     std::optional<std::string> key) {
  co_return co_await service_.renameFile(std::move(phoneId), std::move(path), std::move(name), std::move(key));
}

Task<api::ApiFileOpResult> FilesStore::deleteDeviceFiles(std::string phoneId, std::vector<std::string> paths,
                                                         std::optional<std::string> key) {
  co_return co_await service_.deleteFiles(std::move(phoneId), std::move(paths), std::move(key));
}

// The entry the service answers with is dropped; only success or an exception reaches the caller.
Task<void> FilesStore::makeDeviceFolder(std::string phoneId, std::string path, std::optional<std::string> key) {
  co_await service_.makeFolder(std::move(phoneId), std::move(path), std::move(key));
}

Task<api::ApiFileOpResult> FilesStore::pasteDeviceFiles(std::string phoneId, std::vector<std::string> paths,
                                                        std::string to, bool move, std::optional<std::string> key) {
  if (move) co_return co_await service_.moveFiles(std::move(phoneId), std::move(paths), std::move(to), std::move(key));
  co_return co_await service_.copyFiles(std::move(phoneId), std::move(paths), std::move(to), std::move(key));
}

// Notifies on every call, even when the new value equals the old one.
void FilesStore::setFileClipboard(std::optional<models::FileClipboard> clipboard) {
  fileClipboard_ = std::move(clipboard);
  notify(FilesChanged::Topic::clipboard);
}

// ---- Transfers -----------------------------------------------------------------------------------------------------

const std::vector<FilesStore::TransferRow>& FilesStore::transfersFor(const std::string& phoneId) {
  // Indexing creates the empty list, so there is always something to refer to. The reference holds
  // until the phone is forgotten or the session ends, as both erase the list.
  return transfersByPhone_[phoneId];
}

// Looks the phone up instead of indexing, so a forgotten phone does not get a new list. Does not
// notify: the run that calls this does so once at its end. The caller's handle keeps the row alive
// after its retry closure is gone.
void FilesStore::removeTransfer(const std::string& phoneId, const TransferRow& row) {
  if (auto it = transfersByPhone_.find(phoneId); it != transfersByPhone_.end()) eraseRow(it->second, row);
  transferRetries_.erase(row.get());
}

// Writes the new value into the shared row instead of swapping the handle, so the page and the
// maps keep pointing at the same object.
void FilesStore::failTransfer(const std::string& phoneId, const TransferRow& row, std::string message) {
  *row = row->failedWith(std::move(message));
  notify(FilesChanged::Topic::transfers, phoneId);
}

// Prepares a row for a first run or a retry: registers a new control, so cancelTransfer() can find
// it, and resets the state, progress and error left by the run before. The calling run must erase
// the control when it ends.
std::shared_ptr<api::TransferControl> FilesStore::progressControl(const std::string& phoneId, const TransferRow& row,
                                                                  std::int64_t listedSize) {
  auto control = std::make_shared<api::TransferControl>();
  // The control only watches the row, so a callback that comes late neither keeps a removed row
  // alive nor writes to a freed one.
  std::weak_ptr<FileTransfer> shown = row;
  control->onProgress = [this, alive = scope_.watch(), shown, phoneId, listedSize](std::int64_t done,
                                                                                  std::int64_t total) {
    const TransferRow row = shown.lock();
    if (!alive || !row) return;
    // Without an announced total the listed size stands in; without either there is no progress until done.
    const std::int64_t whole = total >= 1 ? total : listedSize;
    // With 50 bytes done, no total and a listed size of 200, progress is 0.25. With 300 done it is
    // held at 1.0, as a file may have grown since it was listed.
    row->progress = whole >= 1 ? std::clamp(static_cast<double>(done) / static_cast<double>(whole), 0.0, 1.0) : 0.0;
    notify(FilesChanged::Topic::transfers, phoneId);
  };
  transferControls_[row.get()] = control;
  row->state = TransferState::inProgress;
  row->progress = 0;
  row->when = "now";
  row->error.reset();
  notify(FilesChanged::Topic::transfers, phoneId);
  return control;
}

Task<DownloadOutcome> FilesStore::downloadFromDevice(std::string phoneId, api::ApiFileEntry entry, SaveStep save) {
  auto row = std::make_shared<FileTransfer>(
      FileTransfer::started(entry.name(), entry.size(), TransferDirection::fromPhone));
  row->path = entry.path();
  transfersByPhone_[phoneId].insert(transfersByPhone_[phoneId].begin(), row);
  // The closure takes copies of the entry and the save step before the first run moves them away.
  // It also holds the row, which keeps the address used as its key valid until the entry is
  // erased.
  transferRetries_[row.get()] = [this, phoneId, row, entry, save] {
    scope_.spawn("files", "download again", runDownload(phoneId, row, entry, save));
  };
  notify(FilesChanged::Topic::transfers, phoneId);
  Task<DownloadOutcome> run = runDownload(phoneId, row, std::move(entry), std::move(save));
  co_return co_await std::move(run);
}

// Runs in three steps: fetch into a private file, hand it to `save`, then clean up. Failures are
// stored in `outcome` or `unexpected` instead of leaving at once, so the temporary file is removed
// and the control unregistered on the way out.
Task<DownloadOutcome> FilesStore::runDownload(std::string phoneId, TransferRow row, api::ApiFileEntry entry,
                                              SaveStep save) {
  const AliveWatch alive = scope_.watch();
  // Noted before the first wait; a different number afterwards means that another session has
  // begun or this one has ended.
  const std::uint64_t generation = scope_.generation();
  std::shared_ptr<api::TransferControl> control = progressControl(phoneId, row, entry.size());
  // Both still empty after the download means that the file arrived and may be saved.
  std::optional<DownloadOutcome> outcome;
  std::exception_ptr unexpected;
  std::filesystem::path file;
  try {
    // Inside the try, so a missing private folder ends as a failed row with the general stopped
    // text, like other unexpected errors.
    file = privateDownloadPath();
    co_await service_.downloadFile(phoneId, row->path, control, file);
  } catch (const api::ApiException& error) {
    if (!alive) {
      unexpected = std::current_exception();
    } else if (error.isCancelled()) {
      // A cancelled download disappears from the list, while a failed one stays with its message
      // and can be retried.
      removeTransfer(phoneId, row);
      outcome = DownloadOutcome::declined;
    } else {
      failTransfer(phoneId, row, error.message());
      outcome = DownloadOutcome::failed;
    }
  } catch (...) {
    unexpected = std::current_exception();
  }
  // A store gone with its app state neither saves nor touches the rows.
  if (!alive && !unexpected) unexpected = std::make_exception_ptr(Cancelled());
  // A file that arrived as its session ended is not the next account's to save.
  if (!outcome && !unexpected && scope_.generation() != generation) outcome = DownloadOutcome::declined;
  if (!outcome && !unexpected) {
    try {
      // The user may take any length of time here, so the store can go away meanwhile. That is why
      // each later use of it in this block asks `alive` again.
      Task<bool> saving = save(file);
      const bool saved = co_await std::move(saving);
      if (saved) {
        *row = row->finished();
        outcome = DownloadOutcome::saved;
      } else {
        if (alive) removeTransfer(phoneId, row);
        outcome = DownloadOutcome::declined;
      }
    } catch (const std::system_error& error) {  // a file-system error too
      // std::filesystem::filesystem_error derives from std::system_error, so this handler must
      // come before the one for std::exception to keep the system's reason in the message.
      if (alive) failTransfer(phoneId, row, "The file could not be saved: " + error.code().message());
      outcome = DownloadOutcome::failed;
    } catch (const std::exception&) {
      if (alive) failTransfer(phoneId, row, "The file could not be saved.");
      outcome = DownloadOutcome::failed;
    } catch (...) {
      unexpected = std::current_exception();
    }
  }
  // Saved means the page took the file elsewhere; every other way out leaves nothing behind either.
  removeQuietly(file);
  // From here the store may be gone, so only locals are used. Without `unexpected` the store went
  // during the save, and `outcome` was set there.
  if (!alive) {
    if (unexpected) std::rethrow_exception(unexpected);
    co_return *outcome;
  }
  // Unregistered before the last notice, so listeners find no control for a run that is over.
  transferControls_.erase(row.get());
  if (unexpected) {
    if (row->state == TransferState::inProgress) *row = row->failedWith(kTransferStopped);
    notify(FilesChanged::Topic::transfers, phoneId);
    std::rethrow_exception(unexpected);
  }
  notify(FilesChanged::Topic::transfers, phoneId);
  co_return *outcome;
}

FilesStore::TransferRow FilesStore::uploadToDevice(const std::string& phoneId, api::UploadSource source,
                                                   std::string folder) {
  // "/sdcard/Download/" and "a.txt" give "/sdcard/Download/a.txt". Both "/" and an empty folder
  // give "/a.txt".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  auto row = std::make_shared<FileTransfer>(
      FileTransfer::started(source.name, source.sizeBytes, TransferDirection::toPhone));
  row->path = folder + "/" + source.name;
  transfersByPhone_[phoneId].insert(transfersByPhone_[phoneId].begin(), row);
  // Keeps its own copy of the source for later retries, since the first run below moves the
  // original away.
  transferRetries_[row.get()] = [this, phoneId, row, source] {
    scope_.spawn("files", "upload again", runUpload(phoneId, row, source));
  };
  notify(FilesChanged::Topic::transfers, phoneId);
  scope_.spawn("files", "upload", runUpload(phoneId, row, std::move(source)));
  return row;
}

Task<void> FilesStore::runUpload(std::string phoneId, TransferRow row, api::UploadSource source) {
  const AliveWatch alive = scope_.watch();
  // Done before waiting for a slot, so a queued upload already shows as in progress and can be
  // cancelled. The listed size is 0, so progress stays 0 until the client announces a total.
  std::shared_ptr<api::TransferControl> control = progressControl(phoneId, row, 0);
  // Read now because `source` is moved into the request below.
  const std::int64_t size = source.sizeBytes;
  std::exception_ptr unexpected;
  try {
    co_await uploadTurn();
    // Lives only inside the try block, so the slot is given back before a handler runs and before
    // the row's last notice.
    UploadSlot slot(*this, alive);
    // Cancelled while waiting for the slot: the client refuses at once, nothing is sent.
    Task<api::ApiFileRecord> sending = service_.uploadFile(phoneId, control, row->path, std::move(source));
    co_await std::move(sending);
    *row = row->finished();
    host_.addStorageUsed(phoneId, size);
  } catch (const api::ApiException& error) {
    if (!alive) throw;  // the store is gone with its scope
    if (error.isCancelled()) {
      removeTransfer(phoneId, row);
    } else {
      *row = row->failedWith(error.message());
    }
  } catch (...) {
    if (!alive) throw;
    // Kept for later so that the control is unregistered and the row settled before the error goes
    // on to whoever awaits the run.
    unexpected = std::current_exception();
  }
  transferControls_.erase(row.get());
  // A row already finished stays so, even if adding to the storage in use threw afterwards.
  if (unexpected && row->state == TransferState::inProgress) *row = row->failedWith(kTransferStopped);
  notify(FilesChanged::Topic::transfers, phoneId);
  if (unexpected) std::rethrow_exception(unexpected);
}

// Returns once the caller owns a slot. With three slots, three uploads raise the count to 3 and a
// fourth joins the line. When one ends, the fourth takes over its slot and the count remains 3.
Task<void> FilesStore::uploadTurn() {
  if (uploadsRunning_ < kUploadSlots) {
    ++uploadsRunning_;
    co_return;
  }
  const AliveWatch alive = scope_.watch();
  // Shared between the line and this coroutine, so it can still be asked below whether it was
  // completed after uploadDone() took it out of the line.
  auto turn = std::make_shared<Completer<void>>();
  uploadWaiters_.push_back(turn);
  const Future<void> ready = turn->future();
  try {
    co_await ready;
  } catch (...) {
    if (!alive) throw;  // the line went with the store
    // Ended while waiting: leave the line, or hand on a slot given in the same moment.
    if (turn->isCompleted()) {
      // No UploadSlot exists yet to return this slot. Keeping it would leave one slot taken for
      // good.
      uploadDone();
    } else {
      std::erase(uploadWaiters_, turn);
    }
    throw;
  }
}

// Lowers the count only when nobody waits. Call it once for each slot taken.
void FilesStore::uploadDone() {
  if (uploadWaiters_.empty()) {
    --uploadsRunning_;
    return;
  }
  std::shared_ptr<Completer<void>> next = std::move(uploadWaiters_.front());
  // Taken out of the line before it is completed, so whatever the completion sets off sees a line
  // without it.
  uploadWaiters_.pop_front();
  next->complete();  // the slot passes on; the count stays
}

// Only asks the run to stop. The run itself removes the row once the client reports the cancel.
void FilesStore::cancelTransfer(const std::string&, const TransferRow& transfer) {
  if (!transfer || transfer->state != TransferState::inProgress) return;
  auto it = transferControls_.find(transfer.get());
  if (it == transferControls_.end()) return;
  const std::shared_ptr<api::TransferControl> control = it->second;  // the run may unregister it at once
  control->cancel();
}

void FilesStore::retryTransfer(const TransferRow& transfer) {
  if (!transfer || transfer->state != TransferState::failed) return;
  auto it = transferRetries_.find(transfer.get());
  if (it == transferRetries_.end()) return;
  // Called through a copy, because the map entry may be erased while the closure is still running.
  const std::function<void()> again = it->second;
  again();
}

// ---- App installs --------------------------------------------------------------------------------------------------

const std::vector<FilesStore::ApkRow>& FilesStore::apksFor(const std::string& phoneId) {
  return apkInstallsByPhone_[phoneId];
}

// The kept source has the row's address as its key and goes when the row is cancelled, its phone
// is forgotten or the session ends. A row that failed or was installed keeps its source.
FilesStore::ApkRow FilesStore::installApkFromSource(const std::string& phoneId, api::UploadSource source) {
  auto row = std::make_shared<ApkInstall>(ApkInstall::started(source.name, source.sizeBytes));
  apkInstallsByPhone_[phoneId].insert(apkInstallsByPhone_[phoneId].begin(), row);
  apkSources_.insert_or_assign(row.get(), source);
  notify(FilesChanged::Topic::installs, phoneId);
  scope_.spawn("files", "app install", runApkInstall(phoneId, row, std::move(source)));
  return row;
}

FilesStore::ApkRow FilesStore::retryApkInstall(const std::string& phoneId, const ApkRow& install) {
  if (!install) return nullptr;
  auto it = apkSources_.find(install.get());
  if (it == apkSources_.end()) return nullptr;
  // Copied, so the old row keeps its file and can be retried again.
  api::UploadSource source = it->second;
  return installApkFromSource(phoneId, std::move(source));
}

// True means that the cancel was asked for, not that the row is gone; the run takes it off the
// list when it ends.
bool FilesStore::cancelApkInstall(const std::string&, const ApkRow& install) {
  if (!install || (install->state != ApkState::uploading && install->state != ApkState::queued)) return false;
  auto it = apkControls_.find(install.get());
  if (it == apkControls_.end()) return false;
  const std::shared_ptr<api::TransferControl> control = it->second;
  control->cancel();
  return true;
}

// Follows the pattern of runUpload() without the slot, and also updates the host's storage figure
// and notifications on success.
Task<void> FilesStore::runApkInstall(std::string phoneId, ApkRow row, api::UploadSource source) {
  const AliveWatch alive = scope_.watch();
  auto control = std::make_shared<api::TransferControl>();
  std::weak_ptr<ApkInstall> shown = row;
  control->onProgress = [this, alive = scope_.watch(), shown, phoneId](std::int64_t sent, std::int64_t total) {
    const ApkRow row = shown.lock();
    if (!alive || !row) return;
    *row = row->withSent(sent, total);
    notify(FilesChanged::Topic::installs, phoneId);
  };
  apkControls_[row.get()] = control;
  // Name and size are needed after the install, when `source` has already been moved into the
  // request.
  const std::string fileName = source.name;
  const std::int64_t size = source.sizeBytes;
  std::exception_ptr unexpected;
  try {
    Task<nlohmann::json> sending = service_.installApk(phoneId, control, std::move(source));
    co_await std::move(sending);
    *row = row->installed();
    // A phone that left the list meanwhile gets neither.
    if (std::optional<std::string> name = host_.listedPhoneName(phoneId)) {
      host_.addStorageUsed(phoneId, size);
      host_.addLocalNotification(
          models::AppNotification::localEvent("App installed", fileName + " installed on " + *name + ".", phoneId));
    }
  } catch (const api::ApiException& error) {
    if (!alive) throw;  // the store is gone with its scope
    if (error.isCancelled()) {
      // The list may have gone with its phone or session while the install ran, so it is looked up
      // and not created.
      if (auto it = apkInstallsByPhone_.find(phoneId); it != apkInstallsByPhone_.end()) eraseRow(it->second, row);
      apkSources_.erase(row.get());
    } else {
      *row = row->failedWith(error.message());
    }
  } catch (...) {
    if (!alive) throw;
    unexpected = std::current_exception();
  }
  apkControls_.erase(row.get());
  // An error from the host calls after a successful install must not turn the installed row into a
  // failed one.
  if (unexpected && row->state != ApkState::installed) *row = row->failedWith(std::string(kInstallStopped));
  notify(FilesChanged::Topic::installs, phoneId);
  if (unexpected) std::rethrow_exception(unexpected);
}

}  // namespace zelvo
