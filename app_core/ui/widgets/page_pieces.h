#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_helpers.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class PageName;

// Plain text (never markup: texts may come from the service) in a style, left-aligned, wrapping by words or cut
// with an ellipsis.
void setPlainText(Gtk::Label& label, const std::string& text, const theme::TextStyle& style, bool wrap);

// The 36 px back chip with a left chevron, announced as "Back".
class BackChip : public PressScale {
 public:
  explicit BackChip(std::function<void()> onTap, int size = 36);
  ~BackChip() override;
  // How far the tap target reaches beyond the face (0 while the tap target is 34).
  static double overhangOf();

 private:
  PaintedBox face_;
};

// The page title block: optional back chip, title and subtitle, and a trailing element (not owned).
class ScreenHeader : public Gtk::Box {
 public:
  struct Options {
    std::string title;
    std::optional<std::string> subtitle;
    std::function<void()> onBack;
    Gtk::Widget* trailing = nullptr;
    std::optional<theme::TextStyle> titleStyle;
  };
  explicit ScreenHeader(Options options);
  ~ScreenHeader() override;

  BackChip* backChip() { return back_.get(); }
  // With a back action the header's row is wrapped in a PageName; null otherwise.
  PageName* pageName() { return pageName_.get(); }

 private:
  Options options_;
  std::unique_ptr<PageName> pageName_;
  Gtk::Box* row_ = this;
  std::unique_ptr<TapTargetInset> inset_;
  std::unique_ptr<BackChip> back_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label title_;
  std::unique_ptr<Gtk::Label> subtitle_;
};

// A small section heading, optionally with a trailing element (not owned) on the same line.
class SectionLabel : public Gtk::Box {
 public:
  struct Padding {
    int left = 0, top = 0, right = 0, bottom = 10;
  };
  SectionLabel(std::string text, std::optional<Padding> padding = std::nullopt, Gtk::Widget* trailing = nullptr);
  ~SectionLabel() override;

 private:
  Gtk::Label label_;
  Gtk::Widget* trailing_;
};

// A tappable status banner tinted with its tone: dot, title and message, chevron.
class AlertBanner : public PressScale {
 public:
  struct Options {
    std::string title;
    std::string message;
    theme::Color tone;
    std::function<void()> onTap;
  };
  explicit AlertBanner(Options options);
  ~AlertBanner() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Options options_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL};
  PaintedBox dot_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 1};
  Gtk::Label title_;
  Gtk::Label message_;
  PaintedBox chevron_;
};

// One fact with a small icon, the text wrapping beside it.
class FactLine : public Gtk::Box {
 public:
  struct Options {
    std::string text;
    const IconSpec* icon = nullptr;
    std::optional<theme::Color> iconColor;  // default online
    std::optional<theme::Color> textColor;  // default textSecondary
  };
  explicit FactLine(Options options);
  // A warning: the warning mark, and the text in the same tone (the error or the warning colour).
  static Options warning(std::string text, theme::Color tone);
  theme::Color color() const;

 private:
  Options options_;
  PaintedBox icon_;
  Gtk::Label text_;
};

struct EdgeInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Lays its child (not owned) out with half of the top and bottom insets above and below; it draws nothing.
class AppCard : public Gtk::Box {
 public:
  AppCard(Gtk::Widget& child, EdgeInsets insets);
  ~AppCard() override;

 private:
  Gtk::Widget& child_;
};

}  // namespace zelvo::ui
