#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zelvo::ui {

// The side pages beside (or over) the phone's picture.
enum class ViewerSide { files, settings };

// The side area: a divider on its left edge, one page shown, every page opened since the area last closed kept
// alive behind it. Pages come from the page table; each one's own page stack closes the area from its first page.
class ViewerSides : public Gtk::EventBox {
 public:
  struct Options {
    std::string phoneId;
    std::function<void()> onClose;  // a page asked to close the area
  };
  explicit ViewerSides(Options options);
  ~ViewerSides() override;

  // Shows `side`; the files page at a new `folder` starts afresh.
  void show(ViewerSide side, std::optional<std::string> folder = std::nullopt);
  // Drops every page.
  void clear();
  std::optional<ViewerSide> shown() const { return shown_; }
  bool opened(ViewerSide side) const { return pages_.contains(side); }
  // The files page's identity: "files-" and how often it was opened at a folder.
  std::string filesIdentity() const { return "files-" + std::to_string(filesOpens_); }
  const std::optional<std::string>& filesFolder() const { return filesFolder_; }
  bool holdsFocus() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::unique_ptr<Gtk::Widget> buildPage(ViewerSide side);

  Options options_;
  Gtk::Stack stack_;
  std::map<ViewerSide, std::unique_ptr<Gtk::Widget>> pages_;
  std::optional<ViewerSide> shown_;
  std::optional<std::string> filesFolder_;
  int filesOpens_ = 0;
};

}  // namespace zelvo::ui
