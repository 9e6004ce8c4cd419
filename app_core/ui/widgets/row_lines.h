#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <optional>
#include <string>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"

namespace zelvo::ui {

// Texts of rows that are filled again with other items as a long list scrolls. Their layouts are kept between draws
// and shared between rows showing the same text in the same face, so a row filled again shapes only what it has not
// shown before, and only once it is drawn. Plain text, never markup; one line each.

// One line of text in a face, as such rows keep it.
class KeptLine {
 public:
  KeptLine(std::string text, theme::TextStyle style);

  const std::string& text() const { return text_; }
  const theme::TextStyle& style() const { return style_; }
  // False when nothing changed. A style is one of the palette shown when it is given.
  bool set(const std::string& text);
  bool restyle(const theme::TextStyle& style);

  // The line's logical size at no width limit.
  struct Size {
    int width = 0;
    int height = 0;
  };
  Size measure(Gtk::Widget& widget) const;
  // The layout to draw in `width` pixels: the shared one, or a copy cut with an ellipsis when the text is wider.
  // After a palette swap the colours are drawn as the same roles in the new palette.
  Glib::RefPtr<Pango::Layout> layoutAt(Gtk::Widget& widget, int width);
  // Lets go of the layouts drawn (the fonts or their settings changed).
  void forget();

 private:
  std::string text_;
  theme::TextStyle style_;
  theme::AppPalette styledUnder_;
  // The layout drawn last, while text, style and palette stay: drawn again without a look-up.
  Glib::RefPtr<Pango::Layout> shown_;
  Size shownSize_;
  theme::Brightness shownUnder_ = theme::Brightness::dark;
  Glib::RefPtr<Pango::Layout> cut_;
  Glib::RefPtr<Pango::Layout> cutFrom_;
  int cutAt_ = -1;
};

// A window-less part of such a row whose size does not hang on the width or height it is given.
class RowPart : public Gtk::Widget {
 public:
  RowPart();
  ~RowPart() override;

 protected:
  virtual void measure(int& width, int& height) const = 0;

  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

// A row's title over its subtitle, each cut with an ellipsis at the end. It is as tall as its two faces and takes
// the width it is given: another text never resizes it.
class RowLines : public RowPart {
 public:
  RowLines(theme::TextStyle title, theme::TextStyle subtitle);
  ~RowLines() override;

  void setTitle(const std::string& text);
  void setSubtitle(const std::string& text);
  void setSubtitleStyle(const theme::TextStyle& style);
  const std::string& title() const { return title_.text(); }
  const std::string& subtitle() const { return subtitle_.text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;
  void measure(int& width, int& height) const override;

 private:
  // The heights of the two lines, whatever their texts: their faces set them.
  int titleHeight() const;
  int subtitleHeight() const;

  KeptLine title_;
  KeptLine subtitle_;
  mutable int titleHeight_ = -1;
  mutable int subtitleHeight_ = -1;
};

// A one-line value at a row's end, cut with an ellipsis past `maxWidth`. It asks for a new size only when its
// text's width or height changes.
class RowValueText : public RowPart {
 public:
  RowValueText(std::string text, theme::TextStyle style, int maxWidth);
  ~RowValueText() override;

  void set(const std::string& text, const theme::TextStyle& style);
  const std::string& text() const { return line_.text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;
  void measure(int& width, int& height) const override;

 private:
  // Measures the text; true when the size asked for changed.
  bool measureText();

  KeptLine line_;
  int maxWidth_;
  int width_ = -1;
  int height_ = -1;
};

// An icon of such a row (its plan, its chevron) in a size x size box: painted once per look and copied after, as
// thousands of rows show a few icons. Colours given are restated after a palette swap as the same roles.
class RowIcon : public RowPart {
 public:
  struct Look {
    const IconSpec* spec = nullptr;  // not owned: icons are long-lived constants
    int size = 18;
    theme::Color color;
    theme::Color knockout;
    std::optional<double> strokeWidth;  // the icon's own when none
    bool operator==(const Look&) const = default;
  };
  explicit RowIcon(Look look);
  ~RowIcon() override;

  void setLook(Look look);
  const Look& look() const { return look_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void measure(int& width, int& height) const override;

 private:
  Look look_;
  theme::AppPalette styledUnder_;
};

// A page's line that changes often, as a count or a sum does: centred in the width it is given, wrapped only where
// its text is wider. Each text is shaped once, where a wrapping label shapes it again at every width a layout of
// the page tries.
class PageLine : public Gtk::Widget {
 public:
  PageLine(std::string text, theme::TextStyle style);
  ~PageLine() override;

  void set(const std::string& text);
  const std::string& text() const { return line_.text(); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;

 private:
  // The layout to draw in `width` pixels: the one line, or a copy wrapped at that width.
  Glib::RefPtr<Pango::Layout> layoutAt(int width);
  void nameForAccessibility();

  KeptLine line_;
  Glib::RefPtr<Pango::Layout> wrapped_;
  Glib::RefPtr<Pango::Layout> wrappedFrom_;
  int wrappedAt_ = -1;
};

}  // namespace zelvo::ui
