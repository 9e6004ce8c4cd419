// The file manager's transfers between the computer and the phone: what goes, where to, and what the user is told.

#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/api/transfer_control.h"
#include "core/files/files_screen_state.h"
#include "core/files/files_words.h"
#include "core/files/fresh_files.h"
#include "core/files/local_folder.h"
#include "core/models/file_records.h"
#include "core/platform/file_chooser.h"
#include "core/platform/file_pickers.h"
#include "core/state/files_store.h"

namespace zelvo::files {

namespace {

// Uploads and downloads run as coroutines that ask for a place in a chooser, pass entries one by
// one through the store and tell the user how it went. The public calls spawn a flow on work_;
// code that needs the screen again after a suspension takes an AliveWatch first and checks it on
// resuming. Uploads started here gather in watchedUploads_, and a store listener drops each row
// once it is no longer in progress. Downloads hand the store a callback that puts the finished
// file in place, numbered in a chosen folder or through a save dialog for a single file.
Task<bool> saveFresh(std::filesystem::path folder, std::string name, std::filesystem::path file) {
  // A refusal leaves here as writeFreshFile's filesystem_error, so true is reached only once the
  // file is in place. The name it really got, such as "photo (1).jpg", is not passed on.
  writeFreshFile(folder, name, file);
  co_return true;
}

// The title shows the name as the phone gave it, while the last argument goes through localName,
// so "a/b.txt" is handed over as "a_b.txt".
Task<bool> saveThroughDialog(std::string name, std::filesystem::path file) {
  co_return co_await saveBytes(std::move(file), "Save " + name, localName(name));
}

ChooserRequest chooserFor(ChooserRequest::Mode mode, std::string title) {
  ChooserRequest request;
  request.mode = mode;
  request.title = std::move(title);
  return request;
}

}  // namespace

// Answers an empty list both for a cancelled chooser and for a call made while another pick is
// still open. Callers treat empty as "do nothing", so a double click starts no second transfer.
Task<std::vector<std::string>> FilesScreenState::pick(ChooserRequest request) {
  if (pickerOpen_) co_return std::vector<std::string>{};
  const AliveWatch alive = alive_.watch();
  pickerOpen_ = true;
  std::vector<std::string> chosen;
  // The error is held rather than thrown on at once, so that pickerOpen_ is cleared first. Left
  // set, it would make every later pick answer empty.
  std::exception_ptr failure;
  try {
    Task<std::vector<std::string>> choosing = fileChooser().chooseMany(std::move(request));
    chosen = co_await std::move(choosing);
  } catch (const ChooserError& error) {
    // The desktop shows a chooser already: the request is dropped as if cancelled.
    if (error.code() != kChooserAlreadyActive) failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // The screen may have gone while the chooser was open, and then its flag must not be written.
  // The locals chosen and failure live in the coroutine frame and stay usable either way.
  if (alive) pickerOpen_ = false;
  if (failure) std::rethrow_exception(failure);
  co_return chosen;
}

// ---- Uploads -------------------------------------------------------------------------------------------------------

void FilesScreenState::uploadFiles() { work_.spawn("files", "upload files", uploadFilesFlow()); }

Task<void> FilesScreenState::uploadFilesFlow() {
  const AliveWatch alive = alive_.watch();
  // The phoneName hook may be unset or have no name to give; both end as "Upload to this phone".
  const std::optional<std::string> name = steps_.phoneName ? steps_.phoneName() : std::nullopt;
  Task<std::vector<std::string>> picking =
      pick(chooserFor(ChooserRequest::Mode::openMany, "Upload to " + name.value_or("this phone")));
  const std::vector<std::string> picked = co_await std::move(picking);
  if (!alive || picked.empty()) co_return;
  for (const std::string& uri : picked) {
    const std::filesystem::path path = localPathOf(uri);
    try {
      // path_ is read after the chooser has closed, so the files go to the folder the screen
      // stands in by then.
      watchedUploads_.push_back(store_.uploadToDevice(phoneId_, api::UploadSource::file(path), path_));
    } catch (const std::runtime_error&) {
      // Gone or unreadable since it was picked: said, and the others go on.
      say(path.filename().string() + " could not be read", NoticeStyle::warning);
    }
  }
  say("Uploading " + countText(picked.size()) + " to " + crumbs().back().label, NoticeStyle::upload);
  watchUploads();
}

void FilesScreenState::uploadFolder() { work_.spawn("files", "upload a folder", uploadFolderFlow()); }

Task<void> FilesScreenState::uploadFolderFlow() {
  const AliveWatch alive = alive_.watch();
  Task<std::vector<std::string>> picking = pick(chooserFor(ChooserRequest::Mode::folder, "Upload a folder"));
  const std::vector<std::string> picked = co_await std::move(picking);
  if (!alive || picked.empty()) co_return;
  const std::filesystem::path root = localPathOf(picked.front());
  // The last segment that is not empty: a trailing "/" names no folder.
  const std::string name = (root.has_filename() ? root : root.parent_path()).filename().string();
  std::vector<LocalFile> files;
  // Carries the failure out of the handler, so that alive is checked before say touches the
  // screen.
  bool readable = true;
  try {
    Task<std::vector<LocalFile>> listing = listPlainFiles(root);
    files = co_await std::move(listing);
  } catch (const std::exception&) {
    readable = false;
  }
  if (!alive) co_return;
  if (!readable) {
    // Nothing goes, and the user learns why rather than seeing nothing happen.
    say(name + " could not be read", NoticeStyle::warning);
    co_return;
  }
  // The listing holds regular files only, so a folder with nothing but empty folders or links in
  // it also counts as empty.
  if (files.empty()) {
    say(name + " is empty", NoticeStyle::warning);
    co_return;
  }
  std::size_t queued = 0;
  for (const LocalFile& file : files) {
    // With path_ "/sdcard/DCIM", name "Trip" and folders {"day1"}, the file goes to
    // "/sdcard/DCIM/Trip/day1". A folder without files in it produces no upload and so is not
    // sent.
    std::string phoneFolder = path_ + "/" + name;
    for (const std::string& folder : file.folders) phoneFolder += "/" + folder;
    try {
      watchedUploads_.push_back(store_.uploadToDevice(phoneId_, api::UploadSource::file(file.path), phoneFolder));
      // Counts only uploads the store accepted: five files of which one throws end as "4 items".
      ++queued;
    } catch (const std::runtime_error&) {
      say(file.path.filename().string() + " could not be read", NoticeStyle::warning);
    }
  }
  say("Uploading " + name + ", " + countText(queued), NoticeStyle::upload);
  watchUploads();
}

// Runs after the new rows are in watchedUploads_. A listener still connected from an earlier batch
// serves this one too, so a change is not handled twice.
void FilesScreenState::watchUploads() {
  if (!uploadsWatch_.connected()) {
    // The callback holds a plain this, so the connection must not outlast the screen;
    // uploadsWatch_ is the member that holds it.
    uploadsWatch_ = store_.changes().listen([this](const FilesChanged& change) {
      if (change.topic == FilesChanged::Topic::transfers) uploadsMoved();
    });
  }
  refresh();
}

// Drops every row that has left inProgress, however it ended. When none has, as on a mere progress
// change, it stops before the refresh, so the folder is reloaded only after an upload ends.
void FilesScreenState::uploadsMoved() {
  const std::size_t before = watchedUploads_.size();
  std::erase_if(watchedUploads_, [](const std::shared_ptr<models::FileTransfer>& row) {
    return row->state != models::TransferState::inProgress;
  });
  if (watchedUploads_.size() == before) return;
  // This replaces the connection from inside its own callback. The refresh after it uses this
  // method's own this, not the one the lambda captured.
  if (watchedUploads_.empty()) uploadsWatch_ = ScopedConnection();
  refresh();
}

// ---- Downloads -----------------------------------------------------------------------------------------------------

void FilesScreenState::download(const std::vector<api::ApiFileEntry>& entries) {
  if (entries.empty()) return;
  // downloadFlow takes the vector by value, so the coroutine works on its own copy after the
  // caller's reference has ended.
  work_.spawn("files", "download", downloadFlow(entries));
}

Task<void> FilesScreenState::downloadFlow(std::vector<api::ApiFileEntry> entries) {
  // One plain file gets a save dialog, where its name can be chosen. A folder, or more than one
  // entry, needs a folder to go into.
  if (entries.size() == 1 && !entries.front().isDir()) {
    co_await saveOne(std::move(entries.front()));
    co_return;
  }
  const AliveWatch alive = alive_.watch();
  const std::string count = countText(entries.size());
  Task<std::vector<std::string>> picking =
      pick(chooserFor(ChooserRequest::Mode::folder, "Where should " + count + " go?"));
  const std::vector<std::string> picked = co_await std::move(picking);
  if (!alive || picked.empty()) co_return;
  const std::filesystem::path folder = localPathOf(picked.front());
  say("Downloading " + count, NoticeStyle::download);
  PullCounts counts;
  // pullInto works from these locals and counts instead of the screen's members, so a step under
  // way can finish after the screen has gone. counts stays valid because this frame waits for each
  // pullInto.
  FilesStore* store = &store_;
  const std::string phoneId = phoneId_;
  for (api::ApiFileEntry& entry : entries) {
    if (!alive) co_return;
    co_await pullInto(alive, store, phoneId, std::move(entry), folder, &counts);
  }
  if (!alive) co_return;
  // A folder that cannot be made or listed adds one failure, whatever it holds, and folders
  // themselves never add to saved.
  if (counts.failed > 0) {
    say("Downloaded " + std::to_string(counts.saved) + ", " + std::to_string(counts.failed) + " did not come down",
        NoticeStyle::warning);
  } else {
    say("Downloaded " + countText(static_cast<std::size_t>(counts.saved)) + " to " + folder.string());
  }
}

// Goes depth first and one entry at a time: a file is pulled and counted, a folder is made
// locally, listed on the phone and entered. The arguments come by value because they must last
// across suspensions; store and counts must outlive the call.
Task<void> FilesScreenState::pullInto(AliveWatch alive, FilesStore* store, std::string phoneId,
                                      api::ApiFileEntry entry, std::filesystem::path folder, PullCounts* counts) {
  if (!alive) co_return;  // a screen gone asks the phone for nothing more
  if (!entry.isDir()) {
    // Copied before entry is moved into the call. The callback holds its own folder and name, as
    // it runs later.
    const std::string name = entry.name();
    Task<DownloadOutcome> pulling = store->downloadFromDevice(
        phoneId, std::move(entry), [folder, name](std::filesystem::path file) { return saveFresh(folder, name, file); });
    const DownloadOutcome outcome = co_await std::move(pulling);
    // Any outcome other than saved counts as failed, a declined one included.
    ++(outcome == DownloadOutcome::saved ? counts->saved : counts->failed);
    co_return;
  }
  std::filesystem::path made;
  try {
    // The answer may be "Trip (1)" when "Trip" is taken. The children go into that new folder, so
    // they never mix with what an older "Trip" holds.
    made = makeFreshDirectory(folder, entry.name());
  } catch (const std::filesystem::filesystem_error&) {
    ++counts->failed;
    co_return;
  }
  std::vector<api::ApiFileEntry> listing;
  bool listed = true;
  try {
    Task<std::vector<api::ApiFileEntry>> listingTask = store->listDeviceFiles(phoneId, entry.path());
    listing = co_await std::move(listingTask);
  } catch (const api::ApiException&) {
    listed = false;  // the folder made stays
  }
  if (!listed) {
    ++counts->failed;
    co_return;
  }
  for (api::ApiFileEntry& child : listing) {
    if (!alive) co_return;
    // A child counted as failed does not stop its siblings.
    co_await pullInto(alive, store, phoneId, std::move(child), made, counts);
  }
}

Task<void> FilesScreenState::saveOne(api::ApiFileEntry entry) {
  const AliveWatch alive = alive_.watch();
  // Taken before entry is moved from, since both the callback and the messages below need it.
  const std::string name = entry.name();
  say("Downloading " + name, NoticeStyle::download);
  Task<DownloadOutcome> pulling = store_.downloadFromDevice(
      phoneId_, std::move(entry), [name](std::filesystem::path file) { return saveThroughDialog(name, file); });
  const DownloadOutcome outcome = co_await std::move(pulling);
  if (!alive) co_return;
  if (outcome == DownloadOutcome::saved) say(name + " saved");
  if (outcome == DownloadOutcome::declined) say(name + " not saved", NoticeStyle::declined);
  // A failure shows in the transfer list with its Retry.
}

}  // namespace zelvo::files
