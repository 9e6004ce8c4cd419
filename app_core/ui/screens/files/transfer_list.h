#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/file_records.h"
#include "core/state/files_store.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class AppIcon;
class MeterBar;
class PressScale;

// The uploads and downloads of one phone at the foot of its file manager: one summary line with the overall
// progress that opens into a row per transfer with Cancel, Retry or a check. It shows only its phone's transfers
// and wakes only when they change; the transfers themselves belong to the files store and outlive it.
class TransferList : public Gtk::Box {
 public:
  explicit TransferList(std::string phoneId);
  ~TransferList() override;

  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  PressScale* summaryButton() { return summary_.get(); }
  const Gtk::Label& summaryLabel() const { return summaryText_; }
  // The rows of the open list, newest first (empty while closed).
  std::size_t rowCount() const { return rows_.size(); }
  // How many times the list woke to redraw, for tests that check it stays asleep.
  int rebuilds() const { return rebuilds_; }
  // How many times the open list made its rows again; progress alone moves the meters in place.
  int rowBuilds() const { return rowBuilds_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  using Shown = std::vector<std::pair<FilesStore::TransferRow, models::FileTransfer>>;
  class Row;

  void rebuild();
  void clearRows();
  void fitListHeight();
  const Shown& shown() const;

  std::string phoneId_;
  bool expanded_ = false;
  int rebuilds_ = 0;
  int rowBuilds_ = 0;
  // What the rows were made for: each transfer and its state, in order.
  std::vector<std::pair<FilesStore::TransferRow, models::TransferState>> built_;
  std::unique_ptr<PressScale> summary_;
  Gtk::Box summaryLine_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<AppIcon> summaryIcon_;
  Gtk::Label summaryText_;
  std::unique_ptr<MeterBar> meter_;
  std::unique_ptr<AppIcon> chevron_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<std::unique_ptr<Row>> rows_;
  std::optional<AppScope::Selected<FilesChanged, Shown>> watch_;
};

}  // namespace zelvo::ui
