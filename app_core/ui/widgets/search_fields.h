#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/text/text_controller.h"
#include "core/theme/text_style.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// The entry draws only its text and caret (accent) in `style`; the box around it is its owner's.
void styleEntry(Gtk::Entry& entry, const theme::TextStyle& style);

// A borderless entry that edits a TextController, with its placeholder drawn over it while empty. Every edit
// reaches `onChanged`; text set on the controller shows without calling it.
class SearchEntry : public Gtk::Overlay {
 public:
  SearchEntry(TextController& controller, const std::string& hint, const theme::TextStyle& style,
              std::function<void(const std::string&)> onChanged);
  ~SearchEntry() override;

  Gtk::Entry& entry() { return entry_; }
  bool hintShown() const { return hint_.get_visible(); }

 private:
  void fromController();

  TextController& controller_;
  std::function<void(const std::string&)> onChanged_;
  Gtk::Entry entry_;
  Gtk::Label hint_;
  bool syncing_ = false;
  ScopedConnection watch_;
  sigc::connection changed_;
};

// The compact search box of a pane toolbar. The owner passes both the controller and the current query; the
// clear button shows only while the query is not empty.
class ToolbarSearch : public Gtk::Box {
 public:
  struct Options {
    TextController* controller = nullptr;
    std::string query;
    std::function<void(const std::string&)> onChanged;
    std::function<void()> onClear;
    std::string hint;
    std::optional<int> width;  // none: the width it is given
  };

  explicit ToolbarSearch(Options options);
  ~ToolbarSearch() override;

  SearchEntry& field() { return *field_; }
  PressScale* clearButton() { return clear_.get(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Options options_;
  PaintedBox glyph_;
  std::unique_ptr<SearchEntry> field_;
  std::unique_ptr<PaintedBox> cross_;
  std::unique_ptr<PressScale> clear_;
};

// The larger search field of list pages, with a clear button while its controller holds text.
class SearchField : public Gtk::Box {
 public:
  struct Options {
    TextController* controller = nullptr;
    std::function<void(const std::string&)> onChanged;
    std::string hint;
    bool autofocus = false;
    std::function<void()> onCleared;
  };

  explicit SearchField(Options options);
  ~SearchField() override;

  SearchEntry& field() { return *field_; }
  PressScale& clearButton() { return clear_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;

 private:
  void updateClear();

  Options options_;
  PaintedBox glyph_;
  std::unique_ptr<SearchEntry> field_;
  PaintedBox cross_;
  PressScale clear_;
  ScopedConnection watch_;
};

}  // namespace zelvo::ui
