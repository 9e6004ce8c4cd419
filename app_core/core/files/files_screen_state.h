#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/file_views.h"
#include "core/files/file_listing.h"
#include "core/files/files_notice.h"
#include "core/files/folder_rules.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/spawn.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class FilesStore;
struct ChooserRequest;
namespace models {
struct FileTransfer;
}
}

namespace zelvo::api {
class ApiException;
}

namespace zelvo::files {

// The name sheet's question: its title, the text it starts with (the first `preselected` characters selected),
// the field's accessible label and the button.
struct NameRequest {
  std::string title;
  std::string text;
  int preselected = 0;
  std::string fieldLabel;
  std::string button;
};

// The confirmation before a delete: destructive, with the trash-can icon.
struct DeleteRequest {
  std::string title;
  std::string message;
  std::string confirmLabel = "Delete";
};

// What the file manager asks of the screen that shows it. The name sheet answers a trimmed name that is neither
// empty, ".", ".." nor holds a "/", or none when dismissed.
struct FilesScreenSteps {
  std::function<Task<std::optional<std::string>>(NameRequest)> askName;
  std::function<Task<bool>(DeleteRequest)> confirmDelete;
  std::function<void()> focusList;
  // The phone's name while the app lists it.
  std::function<std::optional<std::string>()> phoneName;
};

// Modifier keys held at a click.
struct ClickKeys {
  bool ctrl = false;
  bool shift = false;
  bool meta = false;
};

// What changed in the file manager, for the screen to redraw what shows it.
enum class FilesTopic { folder, listing, selection, busy, fileOpsUnavailable, sort, filter };

// One phone's file manager without a widget: the folder shown below the storage root, its listing, the selection,
// and the operations that stay on the phone (copy or cut and paste, rename, delete, new folder). Calls go through
// the files store; the toasts leave as values (`notices`), questions go to the screen's steps. Its loads and
// operations run on after it goes, changing nothing of it; a finished cut still clears the clipboard.
class FilesScreenState {
 public:
  // A double click is two clicks on one entry within this span.
  static constexpr std::chrono::milliseconds kDoubleClick{420};

  FilesScreenState(FilesStore& store, const Clock& clock, std::string phoneId, std::optional<std::string> startFolder,
                   FilesScreenSteps steps);
  ~FilesScreenState();
  FilesScreenState(const FilesScreenState&) = delete;
  FilesScreenState& operator=(const FilesScreenState&) = delete;

  // Loads the first folder.
  void start();

  EventStream<FilesTopic>& changes() { return changes_; }
  EventStream<FilesNotice>& notices() { return notices_; }

  // ---- Folder and listing -------------------------------------------------------------------------------------
  const std::string& phoneId() const { return phoneId_; }
  const std::string& home() const { return home_; }
  const std::string& path() const { return path_; }
  bool atRoot() const { return path_ == kStorageRoot; }
  std::vector<Crumb> crumbs() const { return crumbsOf(path_); }
  // The last good listing of the folder; none while a fresh folder loads.
  const std::optional<std::vector<api::ApiFileEntry>>& listing() const { return listing_; }
  // Why the last listing failed; its "Try again" is `reload()`.
  const std::optional<std::string>& errorText() const { return errorText_; }
  // Lists the folder again; with `select`, the listing stays up meanwhile and the selection becomes those of
  // `select` still there.
  void load(std::optional<std::vector<std::string>> select = std::nullopt);
  // Refresh: the listing stays up and the selection survives.
  void refresh();
  void open(const std::string& folder);
  void up();
  // The page refused to close: clears the selection, else goes up unless at home or the root.
  void back();
  // Whether the page may close: nothing selected, at home or the root.
  bool backLeaves() const;
  // A folder opens; a file comes down to the computer.
  void activate(const api::ApiFileEntry& entry);

  // ---- Shown list and selection -------------------------------------------------------------------------------
  std::vector<api::ApiFileEntry> shown() const;
  // The selected entries that are shown, in shown order: what every operation on the selection acts on.
  std::vector<api::ApiFileEntry> chosen() const;
  const OrderedPaths& selection() const { return selection_; }
  const std::optional<std::string>& anchor() const { return anchor_; }
  SortOrder sort() const { return sort_; }
  const std::string& filterText() const { return filter_; }
  void setFilterText(std::string text);
  void sortBy(FilesSort column);
  void only(const api::ApiFileEntry& entry);
  void toggle(const api::ApiFileEntry& entry);
  void range(const api::ApiFileEntry& entry);
  // `delta` +1 moves down, -1 up; `extend` adds to the selection.
  void step(int delta, bool extend);
  void click(const api::ApiFileEntry& entry, ClickKeys keys = {});
  void selectAll();
  void clearSelection();
  // The rubber band's set.
  void replaceSelection(const std::vector<std::string>& paths);
  // A stable key for the row of `path`, made the first time it is asked for.
  int rowKey(const std::string& path);

  // ---- Phone-side operations ----------------------------------------------------------------------------------
  bool busy() const { return busy_; }
  // Set once the phone refused a file operation as not offered: copy, cut, paste, rename, delete and new folder
  // hide for the screen's life.
  bool fileOpsUnavailable() const { return fileOpsUnavailable_; }
  void copy(const std::vector<api::ApiFileEntry>& entries, bool cut);
  void paste();
  void rename(const api::ApiFileEntry& entry);
  void remove(const std::vector<api::ApiFileEntry>& entries);
  void newFolder();

  // ---- Between the computer and the phone ----------------------------------------------------------------------
  // Files picked on the computer go into the folder shown.
  void uploadFiles();
  // The plain files below a folder picked on the computer go into a folder of its name in the folder shown, each
  // in the folders it lies in there.
  void uploadFolder();
  // One file through the save dialog; several entries, or a folder, into a folder picked, one after another.
  void download(const std::vector<api::ApiFileEntry>& entries);
  bool pickerOpen() const { return pickerOpen_; }

  // The loads and operations still running (tests wait for them).
  const SpawnedWork& work() const { return work_; }

 private:
  using Action = std::function<Task<void>()>;

  void emit(FilesTopic topic) { changes_.emit(topic); }
  void say(std::string text, NoticeStyle style = NoticeStyle::done);
  [[nodiscard]] Task<void> loadFlow(std::optional<std::vector<std::string>> select);
  [[nodiscard]] Task<void> run(Action action, std::optional<std::vector<std::string>> select);
  void failed(const api::ApiException& error, Action action, std::optional<std::vector<std::string>> select);
  // True when some failed (and said so).
  bool report(const api::ApiFileOpResult& result, std::string_view verb);
  [[nodiscard]] Task<void> renameFlow(api::ApiFileEntry entry);
  [[nodiscard]] Task<void> removeFlow(std::vector<api::ApiFileEntry> entries);
  [[nodiscard]] Task<void> newFolderFlow();
  Action renameAction(std::string path, std::string name);
  Action removeAction(std::vector<std::string> paths);
  Action makeFolderAction(std::string path);
  // The operations themselves; `self` is used only while `alive`.
  [[nodiscard]] static Task<void> pasteCall(FilesScreenState* self, AliveWatch alive, FilesStore* store,
                                            std::string phoneId, std::vector<std::string> paths, std::string to,
                                            bool move, std::string key);
  [[nodiscard]] static Task<void> renameCall(FilesScreenState* self, AliveWatch alive, FilesStore* store,
                                             std::string phoneId, std::string path, std::string name, std::string key);
  [[nodiscard]] static Task<void> removeCall(FilesScreenState* self, AliveWatch alive, FilesStore* store,
                                             std::string phoneId, std::vector<std::string> paths, std::string key);
  [[nodiscard]] static Task<void> makeFolderCall(FilesStore* store, std::string phoneId, std::string path,
                                                 std::string key);

  struct PullCounts {
    int saved = 0;
    int failed = 0;
  };
  // Runs one chooser of this screen at a time; empty when another is open, the desktop shows one already, or the
  // user cancelled.
  [[nodiscard]] Task<std::vector<std::string>> pick(ChooserRequest request);
  [[nodiscard]] Task<void> uploadFilesFlow();
  [[nodiscard]] Task<void> uploadFolderFlow();
  [[nodiscard]] Task<void> downloadFlow(std::vector<api::ApiFileEntry> entries);
  [[nodiscard]] Task<void> saveOne(api::ApiFileEntry entry);
  [[nodiscard]] static Task<void> pullInto(AliveWatch alive, FilesStore* store, std::string phoneId,
                                           api::ApiFileEntry entry, std::filesystem::path folder, PullCounts* counts);
  void watchUploads();
  void uploadsMoved();

  FilesStore& store_;
  const Clock& clock_;
  const std::string phoneId_;
  const FilesScreenSteps steps_;
  const std::string home_;
  std::string path_;
  std::optional<std::vector<api::ApiFileEntry>> listing_;
  std::optional<std::string> errorText_;
  std::uint64_t loadGeneration_ = 0;
  OrderedPaths selection_;
  std::optional<std::string> anchor_;
  struct LastClick {
    std::string path;
    MonotonicTime at;
  };
  std::optional<LastClick> lastClick_;
  SortOrder sort_;
  std::string filter_;
  bool fileOpsUnavailable_ = false;
  bool busy_ = false;
  std::map<std::string, int> rowKeys_;
  int nextRowKey_ = 0;
  bool pickerOpen_ = false;
  std::vector<std::shared_ptr<models::FileTransfer>> watchedUploads_;
  ScopedConnection uploadsWatch_;

  EventStream<FilesTopic> changes_;
  EventStream<FilesNotice> notices_;
  SpawnedWork work_;
  AliveGuard alive_;  // last: dies first
};

}  // namespace zelvo::files
