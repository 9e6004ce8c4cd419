#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/models/file_records.h"

namespace zelvo::files {

using ApkRow = std::shared_ptr<models::ApkInstall>;

// The install sheet's four steps: "Chosen", "Uploading", "Installing", "Done".
inline constexpr const char* kApkSteps[] = {"Chosen", "Uploading", "Installing", "Done"};
// The step an install has reached: 0 with none; a failed install stops at installing.
int apkStepReached(const models::ApkInstall* install);

// The upload card's line under the file name: the size, and while uploading the share sent.
std::string apkUploadDetail(const models::ApkInstall& install);
// "Uploading…" while bytes go, else "Installing…".
std::string apkUploadWord(const models::ApkInstall& install);

// The sheet's history: the phone's installs (newest first) without the one it follows, at most `limit`.
std::vector<ApkRow> apkHistory(const std::vector<ApkRow>& installs, const ApkRow& current, std::size_t limit = 3);

// How a history row reads.
enum class ApkRowTone { running, installed, failed };
struct ApkHistoryLook {
  ApkRowTone tone;
  std::string message;  // the failed entry's second line, else empty
  std::string trailing;  // "Installed · just now", "Failed", "Uploading…"; empty where a Retry button stands
  bool operator==(const ApkHistoryLook&) const = default;
};
ApkHistoryLook apkHistoryLook(const models::ApkInstall& install, bool retryOffered);

}  // namespace zelvo::files
