/*
 * Turns an install record into what the install sheet shows: the step reached, the upload card's
 * texts and the short history below. The history is picked first, and each picked row is then
 * given its tone and texts from its state. The functions only read the records and keep nothing
 * between calls.
 */
#include "core/files/apk_sheet.h"

#include <algorithm>

#include "core/util/fmt.h"

namespace zelvo::files {

using models::ApkState;

int apkStepReached(const models::ApkInstall* install) {
  if (!install) return 0;
  switch (install->state) {
    case ApkState::queued:
    case ApkState::uploading:
      return 1;
    case ApkState::installing:
    case ApkState::failed:
      return 2;
    case ApkState::installed:
      return 3;
  }
  // Reached only by a state value outside the enumerators, which then counts as no install.
  return 0;
}

std::string apkUploadDetail(const models::ApkInstall& install) {
  if (install.state != ApkState::uploading) return install.size;
  // Clamped so a progress outside 0 to 1 still reads as a percentage from 0 to 100; 1.2 shows as
  // 1.0 does.
  return install.size + " · " + Fmt::percent(std::clamp(install.progress, 0.0, 1.0)) + " sent";
}

std::string apkUploadWord(const models::ApkInstall& install) {
  return install.state == ApkState::uploading || install.state == ApkState::queued ? "Uploading…" : "Installing…";
}

std::vector<ApkRow> apkHistory(const std::vector<ApkRow>& installs, const ApkRow& current, std::size_t limit) {
  std::vector<ApkRow> history;
  for (const ApkRow& row : installs) {
    // Tested before adding, so a limit of 0 gives an empty history.
    if (history.size() == limit) break;
    // Rows are shared pointers, so this compares identity: a separate record with equal contents
    // stays in. Null rows are skipped.
    if (row && row != current) history.push_back(row);
  }
  return history;
}

ApkHistoryLook apkHistoryLook(const models::ApkInstall& install, bool retryOffered) {
  switch (install.state) {
    case ApkState::failed:
      return {ApkRowTone::failed, install.message.value_or("Install failed"), retryOffered ? "" : "Failed"};
    case ApkState::installed:
      return {ApkRowTone::installed, "", "Installed · " + install.when};
    case ApkState::queued:
    case ApkState::uploading:
    case ApkState::installing:
      break;
  }
  // Still on its way (the sheet was opened again during an upload): the upload card's word.
  return {ApkRowTone::running, "", apkUploadWord(install)};
}

}  // namespace zelvo::files
