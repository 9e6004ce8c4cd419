#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/learn_records.h"
#include "core/theme/text_style.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class ArticleThumbnail;

// A news kind's tag: its label in its colour on a pill of that colour at 14 %.
class LearnKindTag : public Gtk::Label {
 public:
  explicit LearnKindTag(const std::string& kind);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::string kind_;
};

// "Tutorials" / "News" above a divider; the picked one in the primary text colour over a gold underline.
class LearnTabs : public Gtk::Box {
 public:
  LearnTabs(std::vector<std::string> labels, int selected, std::function<void(int)> onPick);
  int selected() const { return selected_; }
  PressScale& tab(int index) { return *tabs_.at(static_cast<std::size_t>(index)); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  int selected_;
  std::vector<std::unique_ptr<PressScale>> tabs_;
  std::vector<std::unique_ptr<Gtk::Label>> labels_;
};

// One sideways-scrolling row of chips; picking the chip already picked does nothing.
class LearnChips : public Gtk::ScrolledWindow {
 public:
  using Choice = std::pair<std::optional<std::string>, std::string>;  // value (none: all), label
  LearnChips(std::vector<Choice> choices, std::optional<std::string> selected,
             std::function<void(std::optional<std::string>)> onPick);
  std::vector<std::string> labels() const;
  Gtk::Widget& chip(std::size_t index) { return *chips_.at(index); }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::vector<Choice> choices_;
  std::vector<std::unique_ptr<Gtk::Widget>> chips_;
};

// A row with a picture on the left and a title over a subtitle; one tappable surface.
class LearnPictureRow : public PressScale {
 public:
  LearnPictureRow(std::unique_ptr<ArticleThumbnail> picture, const std::string& title,
                  std::unique_ptr<Gtk::Widget> subtitle, std::function<void()> onTap);
  const std::string& title() const { return title_; }

 private:
  std::string title_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ArticleThumbnail> picture_;
  Gtk::Label titleLabel_;
  std::unique_ptr<Gtk::Widget> subtitle_;
};

// The featured post: its picture at 2.6, darkened toward the bottom, with the kind in gold and the title.
class LearnFeatured : public PressScale {
 public:
  LearnFeatured(const models::NewsPost& post, std::function<void()> onTap);
  const models::NewsPost& post() const { return post_; }

 private:
  models::NewsPost post_;
  Gtk::Overlay overlay_;
  std::unique_ptr<ArticleThumbnail> picture_;
  std::unique_ptr<Gtk::Widget> shade_;
  Gtk::Box words_{Gtk::ORIENTATION_VERTICAL, 5};
  Gtk::Label eyebrow_;
  Gtk::Label title_;
};

std::unique_ptr<Gtk::Label> learnLabel(const std::string& text, const theme::TextStyle& style, int lines = 0);

}  // namespace zelvo::ui
