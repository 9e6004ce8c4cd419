// One phone's file manager: folder, listing, selection and the operations that stay on the phone.
#include "core/files/files_screen_state.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/api_exception.h"
#include "core/files/files_words.h"
#include "core/models/file_records.h"
#include "core/state/files_store.h"
#include "core/text/rune_limit.h"

namespace zelvo::files {

namespace {

std::vector<std::string> pathsOf(const std::vector<api::ApiFileEntry>& entries) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const api::ApiFileEntry& entry : entries) paths.push_back(entry.path());
  return paths;
}

// The position of `path` in `entries`, or -1.
int indexOf(const std::vector<api::ApiFileEntry>& entries, const std::string& path) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].path() == path) return static_cast<int>(i);
  // Callers test for a negative index before using it, because a filter or a reload can take the
  // path out of the list.
  return -1;
}

NameRequest renameRequest(const api::ApiFileEntry& entry) {
  return NameRequest{"Rename", entry.name(), renamePreselection(entry), "New name", "Rename"};
}

// The preselection spans the whole suggestion, so typing replaces it at once.
NameRequest newFolderRequest() {
  const std::string suggested = "New folder";
  return NameRequest{"New folder", suggested, runeLength(suggested), "Folder name", "Make folder"};
}

}  // namespace

// path_ copies home_, which works because home_ is declared first and members are initialised in
// declaration order. Nothing is listed until start().
FilesScreenState::FilesScreenState(FilesStore& store, const Clock& clock, std::string phoneId,
                                   std::optional<std::string> startFolder, FilesScreenSteps steps)
    : store_(store),
      clock_(clock),
      phoneId_(std::move(phoneId)),
      steps_(std::move(steps)),
      home_(withinStorage(startFolder)),
      path_(home_) {}

// Members go in reverse order of declaration, so alive_ ends first and the watches held by running
// work turn false before the state they guard is destroyed.
FilesScreenState::~FilesScreenState() = default;

void FilesScreenState::start() { load(); }

void FilesScreenState::say(std::string text, NoticeStyle style) {
  notices_.emit(FilesNotice{std::move(text), style, std::nullopt, nullptr});
}

// ---- Folder and listing --------------------------------------------------------------------------------------------

void FilesScreenState::load(std::optional<std::vector<std::string>> select) {
  work_.spawn("files", "list a folder", loadFlow(std::move(select)));
}

// The paths are passed even when none are selected. An engaged but empty `select` still tells
// loadFlow to keep the old listing up.
void FilesScreenState::refresh() { load(selection_.paths()); }

// Starts a new generation, awaits the store, then applies the answer only if the screen lives and
// no later load has begun. With `select` the selection is replaced, without it the current one is
// kept; both are then cut down to paths in the new listing.
Task<void> FilesScreenState::loadFlow(std::optional<std::vector<std::string>> select) {
  const AliveWatch alive = alive_.watch();
  // Each load takes the next number. If load 2 starts while load 1 waits, load 1 finds 2 in the
  // member and drops its answer, even if that answer comes last.
  const std::uint64_t generation = ++loadGeneration_;
  errorText_.reset();
  if (!select) listing_.reset();
  emit(FilesTopic::listing);
  FilesStore& store = store_;
  std::optional<std::string> failure;
  std::vector<api::ApiFileEntry> entries;
  try {
    Task<std::vector<api::ApiFileEntry>> listing = store.listDeviceFiles(phoneId_, path_);
    entries = co_await std::move(listing);
  } catch (const api::ApiException& error) {
    failure = listingErrorText(error);
  }
  // A gone screen, or a newer load, takes nothing from this one.
  if (!alive || generation != loadGeneration_) co_return;
  // Only errorText_ changes on a failure. A listing kept up by `select` stays beside the error,
  // and the selection is not pruned.
  if (failure) {
    errorText_ = std::move(failure);
    emit(FilesTopic::listing);
    co_return;
  }
  std::unordered_set<std::string> present;
  for (const api::ApiFileEntry& entry : entries) present.insert(entry.path());
  listing_ = std::move(entries);
  // The old selection is kept for comparison, so listeners hear of a selection change only when
  // the paths or their order differ.
  const OrderedPaths before = selection_;
  if (select) selection_ = OrderedPaths(*select);
  selection_.keepOnly(present);
  emit(FilesTopic::listing);
  if (!(selection_ == before)) emit(FilesTopic::selection);
}

// Path, selection, anchor and filter are all set before the first signal, so a listener never sees
// the new folder with the old selection. The sort order carries over from folder to folder.
void FilesScreenState::open(const std::string& folder) {
  path_ = withinStorage(folder);
  selection_.clear();
  anchor_.reset();
  filter_.clear();
  emit(FilesTopic::folder);
  emit(FilesTopic::selection);
  emit(FilesTopic::filter);
  load();
}

void FilesScreenState::up() {
  if (atRoot()) return;
  open(parentFolder(path_));
}

// One press does one thing: a selection is cleared first, and only the next press goes up. Above
// home it keeps climbing until the root.
void FilesScreenState::back() {
  if (!selection_.empty()) {
    clearSelection();
  } else if (path_ != home_ && !atRoot()) {
    up();
  }
}

// True exactly when back() would do nothing; the two conditions must change together.
bool FilesScreenState::backLeaves() const { return selection_.empty() && (path_ == home_ || atRoot()); }

void FilesScreenState::activate(const api::ApiFileEntry& entry) {
  if (entry.isDir()) {
    open(entry.path());
  } else {
    download({entry});
  }
}

// ---- Shown list and selection --------------------------------------------------------------------------------------

std::vector<api::ApiFileEntry> FilesScreenState::shown() const {
  // A listing not yet loaded gives the same empty result as an empty folder; listing() tells them
  // apart.
  if (!listing_) return {};
  return shownEntries(*listing_, filter_, sort_);
}

// Goes through the shown list, not the selection, so a selected path hidden by the filter is left
// out though it stays in selection_. shown() returns copies, which is why entries can be moved
// from.
std::vector<api::ApiFileEntry> FilesScreenState::chosen() const {
  std::vector<api::ApiFileEntry> chosen;
  for (api::ApiFileEntry& entry : shown())
    if (selection_.contains(entry.path())) chosen.push_back(std::move(entry));
  return chosen;
}

void FilesScreenState::setFilterText(std::string text) {
  if (text == filter_) return;
  filter_ = std::move(text);
  emit(FilesTopic::filter);
}

void FilesScreenState::sortBy(FilesSort column) {
  sort_ = sort_.pressed(column);
  emit(FilesTopic::sort);
}

// Drops whatever was selected and makes this entry the start for a later range or step.
void FilesScreenState::only(const api::ApiFileEntry& entry) {
  selection_ = OrderedPaths({entry.path()});
  anchor_ = entry.path();
  emit(FilesTopic::selection);
}

void FilesScreenState::toggle(const api::ApiFileEntry& entry) {
  const std::string path = entry.path();
  if (selection_.contains(path)) {
    selection_.remove(path);
  } else {
    selection_.add(path);
  }
  // The anchor moves even when the entry was just deselected, so the next Shift+click measures
  // from it.
  anchor_ = path;
  emit(FilesTopic::selection);
}

// Replaces the selection with the shown entries between the anchor and this one, both included.
// The anchor stays put as the pivot: with it at index 2, a click at 5 selects 2 to 5, and then one
// at 0 selects 0 to 2.
void FilesScreenState::range(const api::ApiFileEntry& entry) {
  const std::vector<api::ApiFileEntry> list = shown();
  const int from = anchor_ ? indexOf(list, *anchor_) : -1;
  const int to = indexOf(list, entry.path());
  // An anchor that is unset, filtered out or gone cannot start a range, so the entry is chosen
  // alone and becomes the anchor.
  if (from < 0 || to < 0) {
    only(entry);
    return;
  }
  selection_.clear();
  for (int i = std::min(from, to); i <= std::max(from, to); ++i) selection_.add(list[static_cast<std::size_t>(i)].path());
  emit(FilesTopic::selection);
}

// Moves from the anchor through the shown order and stops at the ends. In a list of 5, index 4
// with delta +1 stays at 4; with no usable anchor, +1 starts at 0 and -1 at 4.
void FilesScreenState::step(int delta, bool extend) {
  const std::vector<api::ApiFileEntry> list = shown();
  if (list.empty()) return;
  const int last = static_cast<int>(list.size()) - 1;
  const int at = anchor_ ? indexOf(list, *anchor_) : -1;
  const int target = at < 0 ? (delta < 0 ? last : 0) : std::clamp(at + delta, 0, last);
  const api::ApiFileEntry& entry = list[static_cast<std::size_t>(target)];
  if (!extend) {
    only(entry);
    return;
  }
  // Extending only adds. Stepping back over chosen entries moves the anchor but deselects none of
  // them.
  selection_.add(entry.path());
  anchor_ = entry.path();
  emit(FilesTopic::selection);
}

void FilesScreenState::click(const api::ApiFileEntry& entry, ClickKeys keys) {
  if (steps_.focusList) steps_.focusList();
  const MonotonicTime now = clock_.monotonicNow();
  // Moving from an optional leaves it engaged with a moved-from value, so lastClick_ is assigned
  // afresh below before anything reads it.
  const std::optional<LastClick> previous = std::move(lastClick_);
  const std::string path = entry.path();
  lastClick_ = LastClick{path, now};
  // The second click must come in under 420 ms; at exactly 420 it counts as a new single click.
  // Quick Ctrl+clicks on one entry are kept out, so they toggle twice.
  if (previous && previous->path == path && now - previous->at < kDoubleClick && !keys.ctrl && !keys.shift) {
    // Forgetting the pair makes a third quick click the first of a new one, so it does not
    // activate again.
    lastClick_.reset();
    activate(entry);
    return;
  }
  // Shift is tested before Ctrl, so both together select a range. Shift without an anchor falls
  // through to the other two branches.
  if (keys.shift && anchor_) {
    range(entry);
  } else if (keys.ctrl || keys.meta) {
    toggle(entry);
  } else {
    only(entry);
  }
}

// Adds to the selection, so paths chosen earlier and now hidden by the filter stay in it.
void FilesScreenState::selectAll() {
  for (const api::ApiFileEntry& entry : shown()) selection_.add(entry.path());
  emit(FilesTopic::selection);
}

void FilesScreenState::clearSelection() {
  if (selection_.empty()) return;
  // The anchor is left, so the next arrow key goes on from where the user was.
  selection_.clear();
  emit(FilesTopic::selection);
}

void FilesScreenState::replaceSelection(const std::vector<std::string>& paths) {
  selection_ = OrderedPaths(paths);
  emit(FilesTopic::selection);
}

// Keys count up from 0 and are not given out again, even after a path has left the listing;
// try_emplace leaves a known path's key alone.
int FilesScreenState::rowKey(const std::string& path) {
  auto [it, made] = rowKeys_.try_emplace(path, nextRowKey_);
  if (made) ++nextRowKey_;
  return it->second;
}

// ---- Phone-side operations -----------------------------------------------------------------------------------------

Task<void> FilesScreenState::run(Action action, std::optional<std::vector<std::string>> select) {
  if (busy_) co_return;  // one at a time; a second is dropped, not queued
  const AliveWatch alive = alive_.watch();
  busy_ = true;
  emit(FilesTopic::busy);
  // The outcome is kept in locals because a co_await cannot stand inside a catch handler, and the
  // reload below has to await.
  std::optional<api::ApiException> refused;
  std::exception_ptr unexpected;
  try {
    Task<void> acting = action();
    co_await std::move(acting);
  } catch (const api::ApiException& error) {
    refused = error;
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (alive) {
    // Passes copies, because `select` is still needed for the reload.
    if (refused) failed(*refused, action, select);
    // Cleared before the reload, so a new operation can begin while the folder is being listed.
    // The reload runs after a failure too, since the phone may have done part of the work.
    busy_ = false;
    emit(FilesTopic::busy);
    co_await loadFlow(select);
  }
  // Thrown again only now, so that an unexpected error does not leave busy_ set for good.
  if (unexpected) std::rethrow_exception(unexpected);
}

void FilesScreenState::failed(const api::ApiException& error, Action action,
                              std::optional<std::vector<std::string>> select) {
  if (error.isFileOpUnavailable()) {
    // The topic is signalled on the first refusal only, the toast on each one.
    if (!fileOpsUnavailable_) {
      fileOpsUnavailable_ = true;
      emit(FilesTopic::fileOpsUnavailable);
    }
    say(std::string(kFileOpsUnavailable), NoticeStyle::warning);
    return;
  }
  FilesNotice notice{error.message(), NoticeStyle::warning, std::nullopt, nullptr};
  if (error.code() == "network") {
    // The answer may have been lost after the phone acted: the same action goes again with its key, so the
    // service does it once.
    notice.actionLabel = std::string(kTryAgain);
    // The toast may outlive the screen, so the watch is tested before work_ is touched. run() gets
    // copies, which lets the button be pressed again; a press while another operation is busy is
    // dropped.
    notice.action = [this, alive = alive_.watch(), action = std::move(action), select = std::move(select)] {
      if (alive) work_.spawn("files", "try again", run(action, select));
    };
  }
  notices_.emit(notice);
}

// A true result tells the caller to leave out its own success toast.
bool FilesScreenState::report(const api::ApiFileOpResult& result, std::string_view verb) {
  std::optional<std::string> text = failureReport(result, verb);
  if (!text) return false;
  say(std::move(*text), NoticeStyle::warning);
  return true;
}

void FilesScreenState::copy(const std::vector<api::ApiFileEntry>& entries, bool cut) {
  if (entries.empty()) return;
  // The phone's id goes with the paths, and paste() compares it, so paths from one phone are not
  // pasted on another.
  store_.setFileClipboard(models::FileClipboard{phoneId_, pathsOf(entries), cut});
  clearSelection();
  say(countText(entries.size()) + (cut ? " cut." : " copied.") + " Open a folder and paste.", NoticeStyle::clipboard);
}

void FilesScreenState::paste() {
  const std::optional<models::FileClipboard>& clipboard = store_.fileClipboard();
  if (!clipboard || clipboard->deviceId != phoneId_) return;
  for (const std::string& path : clipboard->paths) {
    // Asks whether the destination is the source or lies below it: with /a on the clipboard,
    // pasting in /a/b is refused. One such path stops the whole paste before any call.
    if (isSameOrBelow(path_, path)) {
      say(std::string(kIntoItself), NoticeStyle::warning);
      return;
    }
  }
  // Everything is copied now, because the clipboard and the folder shown may both change before a
  // retry. The key is made here and not in the call, so each run of this action sends the same
  // one.
  Action action = [this, alive = alive_.watch(), store = &store_, phoneId = phoneId_, paths = clipboard->paths,
                   to = path_, move = clipboard->move, key = api::ApiCore::newIdempotencyKey()] {
    return pasteCall(this, alive, store, phoneId, paths, to, move, key);
  };
  work_.spawn("files", "paste", run(std::move(action), std::nullopt));
}

// Static, with its values taken by copy, so the coroutine depends on neither the closure nor a
// living screen. The store is used after the wait regardless, so it has to outlive this work.
Task<void> FilesScreenState::pasteCall(FilesScreenState* self, AliveWatch alive, FilesStore* store,
                                       std::string phoneId, std::vector<std::string> paths, std::string to, bool move,
                                       std::string key) {
  Task<api::ApiFileOpResult> pasting = store->pasteDeviceFiles(phoneId, paths, to, move, key);
  // If the call throws, the clearing below is skipped and the cut stays on the clipboard for
  // another try.
  const api::ApiFileOpResult result = co_await std::move(pasting);
  // A cut is spent once the phone answered, whatever came through, and also when its screen has gone.
  if (move) store->setFileClipboard(std::nullopt);
  if (!alive) co_return;
  if (!self->report(result, move ? "moved" : "copied")) {
    self->say(countText(paths.size()) + (move ? " moved" : " pasted"));
  }
}

// Each intended change gets its key once; a "Try again" runs the same action, so the same key goes again.
FilesScreenState::Action FilesScreenState::renameAction(std::string path, std::string name) {
  return [this, alive = alive_.watch(), store = &store_, phoneId = phoneId_, path = std::move(path),
          name = std::move(name), key = api::ApiCore::newIdempotencyKey()] {
    return renameCall(this, alive, store, phoneId, path, name, key);
  };
}

FilesScreenState::Action FilesScreenState::removeAction(std::vector<std::string> paths) {
  return [this, alive = alive_.watch(), store = &store_, phoneId = phoneId_, paths = std::move(paths),
          key = api::ApiCore::newIdempotencyKey()] { return removeCall(this, alive, store, phoneId, paths, key); };
}

// Captures no `this`: the call touches only the store, so it needs no watch.
FilesScreenState::Action FilesScreenState::makeFolderAction(std::string path) {
  return [store = &store_, phoneId = phoneId_, path = std::move(path), key = api::ApiCore::newIdempotencyKey()] {
    return makeFolderCall(store, phoneId, path, key);
  };
}

void FilesScreenState::rename(const api::ApiFileEntry& entry) { work_.spawn("files", "rename", renameFlow(entry)); }

// The entry is taken by value because the caller's may be gone by the time the sheet answers.
Task<void> FilesScreenState::renameFlow(api::ApiFileEntry entry) {
  if (!steps_.askName) co_return;
  const AliveWatch alive = alive_.watch();
  const std::string name = entry.name();
  Task<std::optional<std::string>> asking = steps_.askName(renameRequest(entry));
  const std::optional<std::string> chosen = co_await std::move(asking);
  // An unchanged name ends here without a call to the phone.
  if (!alive || !chosen || *chosen == name) co_return;
  // Named first: GCC cannot keep a braced list alive across a co_await.
  std::vector<std::string> select(1, path_ + "/" + *chosen);
  // `select` is the path the entry should have afterwards, so the reload moves the selection to
  // it. If the rename failed, that path is normally not listed and the selection ends up empty.
  co_await run(renameAction(entry.path(), *chosen), std::move(select));
}

Task<void> FilesScreenState::renameCall(FilesScreenState* self, AliveWatch alive, FilesStore* store,
                                        std::string phoneId, std::string path, std::string name, std::string key) {
  Task<api::ApiFileEntry> renaming = store->renameDeviceFile(phoneId, path, name, key);
  co_await std::move(renaming);
  // The toast uses the name that was asked for; the entry the store returns is not read.
  if (alive) self->say("Renamed to " + name);
}

void FilesScreenState::remove(const std::vector<api::ApiFileEntry>& entries) {
  if (entries.empty()) return;
  work_.spawn("files", "delete", removeFlow(entries));
}

Task<void> FilesScreenState::removeFlow(std::vector<api::ApiFileEntry> entries) {
  if (!steps_.confirmDelete) co_return;
  const AliveWatch alive = alive_.watch();
  // A single folder among the entries is enough for the warning about contents.
  const bool anyFolder = std::ranges::any_of(entries, [](const api::ApiFileEntry& entry) { return entry.isDir(); });
  DeleteRequest request;
  request.title = "Delete " + (entries.size() == 1 ? entries.front().name() : countText(entries.size())) + "?";
  request.message = anyFolder ? "Folders go with everything in them. This cannot be undone."
                              : "They go from the phone for good. This cannot be undone.";
  Task<bool> asking = steps_.confirmDelete(std::move(request));
  const bool confirmed = co_await std::move(asking);
  if (!alive || !confirmed) co_return;
  // No paths to select: the reload prunes the current selection, which removes those the phone no
  // longer lists.
  co_await run(removeAction(pathsOf(entries)), std::nullopt);
}

Task<void> FilesScreenState::removeCall(FilesScreenState* self, AliveWatch alive, FilesStore* store,
                                        std::string phoneId, std::vector<std::string> paths, std::string key) {
  Task<api::ApiFileOpResult> deleting = store->deleteDeviceFiles(phoneId, paths, key);
  const api::ApiFileOpResult result = co_await std::move(deleting);
  if (!alive) co_return;
  // The success toast counts the paths sent, and appears only when report() found no failures.
  if (!self->report(result, "deleted")) self->say(countText(paths.size()) + " deleted");
}

void FilesScreenState::newFolder() { work_.spawn("files", "new folder", newFolderFlow()); }

Task<void> FilesScreenState::newFolderFlow() {
  if (!steps_.askName) co_return;
  const AliveWatch alive = alive_.watch();
  Task<std::optional<std::string>> asking = steps_.askName(newFolderRequest());
  const std::optional<std::string> name = co_await std::move(asking);
  if (!alive || !name) co_return;
  const std::string folder = path_ + "/" + *name;
  std::vector<std::string> select(1, folder);
  // Selecting the new path after the reload is what shows the user that the folder was made;
  // makeFolderCall says nothing itself.
  co_await run(makeFolderAction(folder), std::move(select));
}

Task<void> FilesScreenState::makeFolderCall(FilesStore* store, std::string phoneId, std::string path,
                                            std::string key) {
  co_await store->makeDeviceFolder(std::move(phoneId), std::move(path), std::move(key));
}

}  // namespace zelvo::files
