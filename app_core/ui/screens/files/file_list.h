#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/api/dto/file_views.h"
#include "core/devices/marquee_selection.h"
#include "core/files/files_screen_state.h"
#include "ui/widgets/color_fade.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppCheckbox;
class AppIcon;

// What the rows and the empty space of the list ask of the screen.
struct FileListHooks {
  std::function<void(const api::ApiFileEntry&, files::ClickKeys)> click;
  std::function<void(const api::ApiFileEntry&)> toggle;
  // A secondary click at root-window coordinates, on a row or (none) on the empty space.
  std::function<void(double, double, std::optional<api::ApiFileEntry>)> menu;
  // The rows the rubber band covers, by path, in the order they joined.
  std::function<void(std::vector<std::string>)> band;
  std::function<void()> emptyTap;
  std::function<std::vector<std::string>()> selection;
  std::function<int(const std::string&)> rowKey;
};

// What the list shows.
struct FileListContent {
  std::vector<api::ApiFileEntry> entries;
  std::unordered_set<std::string> selected;
  std::unordered_set<std::string> waiting;  // cut from here, drawn faint until moved
  bool compact = false;
};

inline constexpr int kFileRowHeight = 40;

// One entry of the list: check box, icon, name, size and time, on the soft accent while selected and faint while
// it waits to be moved. Bound again to another entry as the list scrolls.
class FileRow : public PressScale {
 public:
  FileRow(const FileListHooks& hooks);
  ~FileRow() override;

  void bind(const api::ApiFileEntry& entry, bool selected, bool waiting, bool compact);
  const std::optional<api::ApiFileEntry>& entry() const { return entry_; }
  bool selected() const { return selected_; }
  bool waiting() const { return waiting_; }
  const std::string& label() const { return label_; }
  AppCheckbox& checkbox() { return *check_; }
  const Gtk::Label& modifiedLabel() const { return modified_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  theme::Color groundNow() const;

  const FileListHooks& hooks_;
  std::optional<api::ApiFileEntry> entry_;
  bool selected_ = false;
  bool waiting_ = false;
  bool compact_ = false;
  std::string label_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<AppCheckbox> check_;
  std::unique_ptr<AppIcon> icon_;
  Gtk::Label name_;
  Gtk::Label size_;
  Gtk::Label modified_;
  std::unique_ptr<ColorFade> ground_;
};

// The scrolling rows of the file manager. Only the rows in view, and a margin around them, exist as widgets; they
// are bound again to other entries as the list scrolls or changes, so a folder of thousands of entries scrolls and
// filters without making thousands of widgets. The empty space below the rows starts the rubber band.
class FileList : public Gtk::ScrolledWindow {
 public:
  static constexpr int kRowHeight = kFileRowHeight;
  static constexpr int kMargin = 8;  // rows made beyond the view on each side

  explicit FileList(FileListHooks hooks);
  ~FileList() override;

  void show(FileListContent content);
  const FileListContent& content() const { return content_; }
  // The area that holds the keyboard focus.
  Gtk::Layout& area() { return area_; }
  // The rows that exist now, whatever entry each shows.
  std::vector<FileRow*> rows() const;
  // The row showing `path`, if it exists now.
  FileRow* rowOf(const std::string& path) const;
  bool banding() const { return marquee_.drawing(); }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  class Area;

  void place();
  std::pair<double, double> contentPoint(double rootX, double rootY);
  std::vector<devices::MarqueeSelection<int>::Tile> tiles() const;

  FileListHooks hooks_;
  FileListContent content_;
  std::unique_ptr<Area> areaOwned_;
  Gtk::Layout& area_;
  std::vector<std::unique_ptr<FileRow>> rows_;
  std::vector<int> bound_;  // the entry index each row shows, -1 when hidden
  devices::MarqueeSelection<int> marquee_;
  int width_ = 0;
  int placedWidth_ = 0;
  sigc::connection placeLater_;
};

}  // namespace zelvo::ui
