#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files/files_screen_rules.h"
#include "core/files/files_screen_state.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

class AppCheckbox;
class FileList;
class ToolbarSearch;
class TransferList;

// One phone's file manager: the header (Close and the crumbs in a side panel, Back elsewhere), the folder or
// selection bar, the path bar with its filter, the paste bar, the column heads, the list with its notices, the
// inline actions when compact and the transfers. It draws the file manager's model and hands it what the user
// does; keys the list does not take go on to the page around it.
class FilesScreen : public Gtk::EventBox {
 public:
  FilesScreen(std::string phoneId, std::optional<std::string> folder);
  ~FilesScreen() override;

  // None until the screen is first shown.
  files::FilesScreenState* model() { return model_.get(); }
  bool compact() const { return compact_; }
  bool inSidePanel() const;
  FileList& list() { return *list_; }
  TransferList& transfers() { return *transfers_; }
  // The column heads' check box, while the heads show.
  AppCheckbox* headCheck() { return headCheck_; }
  // The list's notice, while one shows.
  std::optional<std::string> noticeText() const { return noticeText_; }
  // Whether the filter field shows.
  bool filterShown() const;
  // Gives the list the keyboard focus.
  void focusList();

 protected:
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  class Slot;

  void start();
  void guardBack();
  void later();
  void refresh();
  void refreshList(const std::vector<api::ApiFileEntry>& shown);
  std::unique_ptr<Gtk::Widget> makeHeader();
  std::unique_ptr<Gtk::Widget> makeTitle();
  std::unique_ptr<Gtk::Widget> makeCrumbs();
  std::unique_ptr<Gtk::Widget> makeFolderBar();
  std::unique_ptr<Gtk::Widget> makeSelectionBar(const std::vector<api::ApiFileEntry>& chosen, std::size_t shown);
  std::unique_ptr<Gtk::Widget> makeActions(const std::vector<api::ApiFileEntry>& chosen, bool below);
  std::unique_ptr<Gtk::Widget> makePathBar();
  std::unique_ptr<Gtk::Widget> makePasteBar(const models::FileClipboard& clipboard);
  std::unique_ptr<Gtk::Widget> makeHeads(const std::vector<api::ApiFileEntry>& chosen, std::size_t shown);
  std::unique_ptr<Gtk::Widget> makeNotice(const std::string& text, std::optional<std::string> action,
                                          std::function<void()> onAction);
  void openMenu(double x, double y, std::optional<api::ApiFileEntry> entry);
  void perform(files::MenuChoice choice, const std::vector<api::ApiFileEntry>& entries);
  bool onKey(GdkEventKey* event);
  void showNotice(const files::FilesNotice& notice);
  // The clipboard when it holds paths of this phone.
  const models::FileClipboard* clipboardHere() const;

  std::string phoneId_;
  std::optional<std::string> folder_;
  std::unique_ptr<files::FilesScreenState> model_;
  bool compact_ = false;
  bool pending_ = false;
  bool focusedOnce_ = false;
  std::string shownPath_;  // the folder the path bar was built for
  bool pathCompact_ = false;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<Slot> header_;
  std::unique_ptr<Slot> bar_;
  std::unique_ptr<Slot> path_;
  std::unique_ptr<Slot> paste_;
  std::unique_ptr<Slot> heads_;
  Gtk::Overlay listArea_;
  Gtk::EventBox listFrame_;
  Gtk::Box listColumn_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<Slot> notice_;
  std::unique_ptr<FileList> list_;
  std::unique_ptr<Gtk::Widget> busyBar_;
  std::unique_ptr<Slot> inline_;
  std::unique_ptr<TransferList> transfers_;
  TextController filterText_;
  std::unique_ptr<ToolbarSearch> filter_;
  AppCheckbox* headCheck_ = nullptr;
  std::optional<std::string> noticeText_;

  ScopedConnection modelWatch_;
  ScopedConnection noticeWatch_;
  ScopedConnection storeWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
