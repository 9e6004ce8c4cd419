#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/file_views.h"
#include "core/api/transfer_control.h"
#include "core/models/app_notification.h"
#include "core/models/file_records.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class SessionScope;

// What a phone's files and installs ask of the service. The changes take the caller's idempotency key, so a repeat
// after a lost answer is the same change; none makes a new one.
class FilesService {
 public:
  virtual ~FilesService() = default;
  [[nodiscard]] virtual Task<std::vector<api::ApiFileEntry>> listFiles(std::string phoneId, std::string folder) = 0;
  [[nodiscard]] virtual Task<api::ApiFileEntry> renameFile(std::string phoneId, std::string path, std::string name,
                                                           std::optional<std::string> key) = 0;
  [[nodiscard]] virtual Task<api::ApiFileOpResult> deleteFiles(std::string phoneId, std::vector<std::string> paths,
                                                               std::optional<std::string> key) = 0;
  [[nodiscard]] virtual Task<api::ApiFileEntry> makeFolder(std::string phoneId, std::string path,
                                                           std::optional<std::string> key) = 0;
  [[nodiscard]] virtual Task<api::ApiFileOpResult> copyFiles(std::string phoneId, std::vector<std::string> paths,
                                                             std::string to, std::optional<std::string> key) = 0;
  [[nodiscard]] virtual Task<api::ApiFileOpResult> moveFiles(std::string phoneId, std::vector<std::string> paths,
                                                             std::string to, std::optional<std::string> key) = 0;
  // Streams the file to `destination`; gives the number of bytes.
  [[nodiscard]] virtual Task<std::int64_t> downloadFile(std::string phoneId, std::string path,
                                                        std::shared_ptr<api::TransferControl> control,
                                                        std::filesystem::path destination) = 0;
  [[nodiscard]] virtual Task<api::ApiFileRecord> uploadFile(std::string phoneId,
                                                            std::shared_ptr<api::TransferControl> control,
                                                            std::string destinationPath, api::UploadSource source) = 0;
  [[nodiscard]] virtual Task<nlohmann::json> installApk(std::string phoneId,
                                                        std::shared_ptr<api::TransferControl> control,
                                                        api::UploadSource source) = 0;
};

// What the files ask of the app around them.
class FilesHost {
 public:
  virtual ~FilesHost() = default;
  // The phone's name while it is listed; none once it left the list.
  virtual std::optional<std::string> listedPhoneName(const std::string& phoneId) const = 0;
  // Adds to the phone's storage in use, held within its plan.
  virtual void addStorageUsed(const std::string& phoneId, std::int64_t bytes) = 0;
  // Puts a row made on this computer first in the notification list.
  virtual void addLocalNotification(models::AppNotification row) = 0;
};

// How a download ended: stored, declined (cancelled, or the user closed the save dialog) or failed.
enum class DownloadOutcome { saved, declined, failed };

// What changed: a phone's transfers or installs (its id), or the file clipboard (no id).
struct FilesChanged {
  enum class Topic { transfers, installs, clipboard };
  Topic topic;
  std::string phoneId;
};

// A phone's files: browsing and changes on the service, the clipboard of cut or copied files, transfers to and from
// the phone (uploads take one of three slots in the order asked, downloads start at once), and app installs. Rows
// are shared handles that keep their identity through retries, so the page's controls stay on the row it shows.
class FilesStore {
 public:
  using TransferRow = std::shared_ptr<models::FileTransfer>;
  using ApkRow = std::shared_ptr<models::ApkInstall>;
  // Hands the finished download, a private temporary file, to the page: true when it was stored (moved or copied
  // elsewhere), false when the user declined. The temporary file is removed afterwards whatever the answer.
  using SaveStep = std::function<Task<bool>(std::filesystem::path file)>;

  static constexpr int kUploadSlots = 3;
  static constexpr std::int64_t kGigabyte = 1073741824;

  FilesStore(SessionScope& scope, FilesService& service, FilesHost& host);
  ~FilesStore();
  FilesStore(const FilesStore&) = delete;
  FilesStore& operator=(const FilesStore&) = delete;

  EventStream<FilesChanged>& changes() { return changes_; }

  // ---- Files on the phone (errors reach the caller) -------------------------------------------------------------
  [[nodiscard]] Task<std::vector<api::ApiFileEntry>> listDeviceFiles(std::string phoneId, std::string path);
  [[nodiscard]] Task<api::ApiFileEntry> renameDeviceFile(std::string phoneId, std::string path, std::string name,
                                                         std::optional<std::string> key = std::nullopt);
  [[nodiscard]] Task<api::ApiFileOpResult> deleteDeviceFiles(std::string phoneId, std::vector<std::string> paths,
                                                             std::optional<std::string> key = std::nullopt);
  [[nodiscard]] Task<void> makeDeviceFolder(std::string phoneId, std::string path,
                                            std::optional<std::string> key = std::nullopt);
  // Moves when `move`, else copies, into the folder `to`.
  [[nodiscard]] Task<api::ApiFileOpResult> pasteDeviceFiles(std::string phoneId, std::vector<std::string> paths,
                                                            std::string to, bool move,
                                                            std::optional<std::string> key = std::nullopt);
  const std::optional<models::FileClipboard>& fileClipboard() const { return fileClipboard_; }
  // None clears it.
  void setFileClipboard(std::optional<models::FileClipboard> clipboard);

  // ---- Transfers ----------------------------------------------------------------------------------------------
  // Newest first; an empty list is kept for a phone that has none.
  const std::vector<TransferRow>& transfersFor(const std::string& phoneId);
  // Starts at once; streams into a private temporary file in the app's cache folder, then runs `save`.
  [[nodiscard]] Task<DownloadOutcome> downloadFromDevice(std::string phoneId, api::ApiFileEntry entry, SaveStep save);
  // Gives the row at once; the upload waits for a slot. One trailing "/" of `folder` is dropped.
  TransferRow uploadToDevice(const std::string& phoneId, api::UploadSource source, std::string folder);
  // Only while in progress; the run then removes the row.
  void cancelTransfer(const std::string& phoneId, const TransferRow& transfer);
  // Only for a failed row: runs it again on the same row from progress 0.
  void retryTransfer(const TransferRow& transfer);
  int uploadsRunning() const { return uploadsRunning_; }
  std::size_t uploadsWaiting() const { return uploadWaiters_.size(); }

  // ---- App installs ---------------------------------------------------------------------------------------------
  const std::vector<ApkRow>& apksFor(const std::string& phoneId);
  // Gives the row at once; takes no upload slot.
  ApkRow installApkFromSource(const std::string& phoneId, api::UploadSource source);
  // A new row sending the kept file again, the failed one left as it was; null when the file is not kept.
  ApkRow retryApkInstall(const std::string& phoneId, const ApkRow& install);
  // Only while uploading or queued; false and nothing changed otherwise.
  bool cancelApkInstall(const std::string& phoneId, const ApkRow& install);

  // ---- Life -----------------------------------------------------------------------------------------------------
  // The phone left the account: its transfers and installs go.
  void forgetPhone(const std::string& phoneId);
  // Cancels every transfer and install still running (as the session's end does).
  void dispose();

 private:
  class UploadSlot;

  void notify(FilesChanged::Topic topic, std::string phoneId = {});
  void onSessionEnded();
  void cancelRunning();
  [[nodiscard]] Task<DownloadOutcome> runDownload(std::string phoneId, TransferRow row, api::ApiFileEntry entry,
                                                  SaveStep save);
  [[nodiscard]] Task<void> runUpload(std::string phoneId, TransferRow row, api::UploadSource source);
  [[nodiscard]] Task<void> runApkInstall(std::string phoneId, ApkRow row, api::UploadSource source);
  [[nodiscard]] Task<void> uploadTurn();
  void uploadDone();
  std::shared_ptr<api::TransferControl> progressControl(const std::string& phoneId, const TransferRow& row,
                                                        std::int64_t listedSize);
  void removeTransfer(const std::string& phoneId, const TransferRow& row);
  void failTransfer(const std::string& phoneId, const TransferRow& row, std::string message);

  SessionScope& scope_;
  FilesService& service_;
  FilesHost& host_;
  EventStream<FilesChanged> changes_;
  ScopedConnection sessionEnds_;

  std::map<std::string, std::vector<TransferRow>> transfersByPhone_;
  std::map<const models::FileTransfer*, std::shared_ptr<api::TransferControl>> transferControls_;
  std::map<const models::FileTransfer*, std::function<void()>> transferRetries_;
  int uploadsRunning_ = 0;
  std::deque<std::shared_ptr<Completer<void>>> uploadWaiters_;
  std::optional<models::FileClipboard> fileClipboard_;

  std::map<std::string, std::vector<ApkRow>> apkInstallsByPhone_;
  std::map<const models::ApkInstall*, std::shared_ptr<api::TransferControl>> apkControls_;
  std::map<const models::ApkInstall*, api::UploadSource> apkSources_;
};

}  // namespace zelvo
