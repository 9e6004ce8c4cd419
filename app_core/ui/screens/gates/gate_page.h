#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextButton;
class ContentColumn;
class SettingsRow;

// The frame of a gate's screen: on the page ground, a column at most 420 wide, centred at the top of a scrolling
// area. Screens add their elements to `column()` in order.
class GatePage : public Gtk::Bin {
 public:
  GatePage();
  ~GatePage() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

  Gtk::Box& column() { return content_; }
  // A centred, wrapping text line added to the column (owned by the page).
  Gtk::Label& addText(const std::string& text, const theme::TextStyle& style, int top, bool selectable = false);
  // The headline of the screen.
  Gtk::Label& addTitle(const std::string& text, int top);
  // Keeps `widget` alive as long as the page, placed elsewhere by the caller (kit widgets are never managed).
  template <class W>
  W& keep(std::unique_ptr<W> widget) {
    W& kept = *widget;
    parts_.push_back(std::move(widget));
    return kept;
  }
  // Keeps `widget` alive as long as the page and adds it to the column with `top` space above.
  template <class W>
  W& addOwned(std::unique_ptr<W> widget, int top) {
    widget->set_margin_top(top);
    widget->show_all();
    content_.pack_start(*widget, false, false);
    W& placed = *widget;
    parts_.push_back(std::move(widget));
    return placed;
  }

 private:
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> columnFrame_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
};

// The 56 px round outlined badge at the top of a held account's screen, with `icon` in the warning colour.
std::unique_ptr<Gtk::Widget> roundBadge(const IconSpec& icon);

// "Also signed in here": one row per account remembered on this computer, in order; a tap switches to it.
class RememberedAccounts : public Gtk::Box {
 public:
  RememberedAccounts();
  ~RememberedAccounts() override;
  struct Line {
    std::string title;
    std::optional<std::string> subtitle;
    SettingsRow* row;
  };
  void update(AppState& state);
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<std::string> shown_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<Line> lines_;
};

// A text button whose label and action change with the screen's state (the button is made anew on a change).
class TextButtonSlot : public Gtk::Box {
 public:
  struct Face {
    std::string label;
    std::function<void()> onTap;  // none: no action
    std::optional<theme::Color> color;
    bool operator==(const Face& other) const { return label == other.label && !onTap == !other.onTap; }
  };
  TextButtonSlot();
  ~TextButtonSlot() override;
  void set(Face face);
  const std::string& label() const { return face_.label; }
  bool enabled() const { return static_cast<bool>(face_.onTap); }
  AppTextButton* button() { return button_.get(); }

 private:
  Face face_;
  std::unique_ptr<AppTextButton> button_;
};

}  // namespace zelvo::ui
