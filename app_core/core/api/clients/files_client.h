/*
 * Declares the file operations on a phone as tasks to be awaited; each call names its phone, so
 * one client can serve several phones. Transfers take a shared `TransferControl`, while the
 * operations that change entries take an optional idempotency key instead. The client itself
 * stores nothing between calls but its two references, so a caller who may need to repeat a change
 * has to choose and remember the key before the first attempt.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/file_views.h"
#include "core/api/transfer_control.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// The files on a phone: listing, transfers, changes and app installs.
class FilesClient {
 public:
  // Neither object is owned; both must live longer than the client and the tasks it started.
  FilesClient(ApiCore& core, BytesClient& bytes) : core_(core), bytes_(bytes) {}
  FilesClient(const FilesClient&) = delete;
  FilesClient& operator=(const FilesClient&) = delete;

  [[nodiscard]] Task<std::vector<ApiFileEntry>> listFiles(std::string phoneId, std::string folder);
  // Gives the whole content in memory, so its cost grows with the file. Passing a destination as
  // the fourth argument picks the overload that writes to disk.
  [[nodiscard]] Task<Bytes> downloadFile(std::string phoneId, std::string path,
                                         std::shared_ptr<TransferControl> control);
  // Streams the file to `destination` (replaced only once every byte arrived); gives the number of bytes.
  [[nodiscard]] Task<std::int64_t> downloadFile(std::string phoneId, std::string path,
                                                std::shared_ptr<TransferControl> control,
                                                std::filesystem::path destination);
  // The control comes before the destination path here, unlike in `downloadFile`, where it follows
  // the path.
  [[nodiscard]] Task<ApiFileRecord> uploadFile(std::string phoneId, std::shared_ptr<TransferControl> control,
                                               std::string destinationPath, UploadSource source);
  // The changes send `idempotencyKey` when given (a repeat after a lost answer), else a new one.
  [[nodiscard]] Task<ApiFileEntry> renameFile(std::string phoneId, std::string path, std::string newName,
                                              std::optional<std::string> idempotencyKey = std::nullopt);
  // `path` is the only place named, so it includes the new folder itself, whereas `renameFile`
  // takes the new name apart from the path.
  [[nodiscard]] Task<ApiFileEntry> makeFolder(std::string phoneId, std::string path,
                                              std::optional<std::string> idempotencyKey = std::nullopt);
  // One key covers the whole list of paths, so a repeat should send the same list with it.
  [[nodiscard]] Task<ApiFileOpResult> deleteFiles(std::string phoneId, std::vector<std::string> paths,
                                                  std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiFileOpResult> copyFiles(std::string phoneId, std::vector<std::string> paths,
                                                std::string destinationFolder,
                                                std::optional<std::string> idempotencyKey = std::nullopt);
  // Has the same parameter types as `copyFiles`, so the compiler will not notice when one is
  // called in place of the other.
  [[nodiscard]] Task<ApiFileOpResult> moveFiles(std::string phoneId, std::vector<std::string> paths,
                                                std::string destinationFolder,
                                                std::optional<std::string> idempotencyKey = std::nullopt);
  // Answers once the phone has installed the app.
  [[nodiscard]] Task<nlohmann::json> installApk(std::string phoneId, std::shared_ptr<TransferControl> control,
                                                UploadSource source);

 private:
  // References cannot be rebound, so the client serves the same core for its whole life.
  ApiCore& core_;
  BytesClient& bytes_;
};

}  // namespace zelvo::api
