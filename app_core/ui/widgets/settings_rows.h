#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppIcon;
class InfoHost;
class InfoLabel;
class RowNamesSwitch;

// One line of plain text in a style, cut with an ellipsis at `maxWidth` (never markup: texts may come from the
// service).
class TextLine : public PaintedBox {
 public:
  TextLine(std::string text, theme::TextStyle style, std::optional<int> maxWidth = std::nullopt);
  void setText(std::string text);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  theme::TextStyle style_;
  std::optional<int> maxWidth_;
};

// The list row of settings-like pages. Element parameters (leading, trailing, titleWidget, accessory) are not
// owned: pass widgets that outlive the row or are Gtk::manage'd. Texts are plain text.
class SettingsRow : public Gtk::EventBox {
 public:
  struct Options {
    std::optional<std::string> info;  // its text becomes the row's accessible hint
    bool isLink = false;
    bool hostsControls = false;
    std::string title;
    std::optional<std::string> value;
    std::optional<std::string> subtitle;
    const IconSpec* icon = nullptr;
    Gtk::Widget* leading = nullptr;
    Gtk::Widget* trailing = nullptr;
    std::function<void()> onTap;
    bool chevron = false;
    std::optional<theme::Color> titleColor;
    std::optional<theme::TextStyle> valueStyle;
    std::optional<theme::Color> subtitleColor;
    Gtk::Widget* titleWidget = nullptr;
    Gtk::Widget* accessory = nullptr;
  };
  explicit SettingsRow(Options options);
  ~SettingsRow() override;

  bool hasIcon() const { return options_.icon != nullptr; }
  // A row whose trailing element is an AppSwitch.
  bool isSwitchRow() const;
  // A switch row or one that hosts its own controls: it is no button and no tab stop itself.
  bool isQuiet() const { return isSwitchRow() || options_.hostsControls; }
  theme::Color labelColor() const;
  // The press surface of a row with `onTap`; null otherwise.
  PressScale* surface() { return surface_.get(); }
  // The host of the info button of a row with `info`; null otherwise.
  InfoHost* infoHost() { return infoHost_.get(); }
  // Whether the info button is reachable by assistive technology: only when the row is not announced as a whole.
  bool infoInSemantics() const { return !isSwitchRow() && (!options_.onTap || options_.hostsControls); }

 private:
  void build();
  std::string mergedName() const;

  Options options_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box titleColumn_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AppIcon> icon_;
  std::unique_ptr<Gtk::Label> title_;
  std::unique_ptr<InfoLabel> infoTitle_;
  std::unique_ptr<Gtk::Label> subtitle_;
  std::unique_ptr<TextLine> value_;
  std::unique_ptr<PaintedBox> chevron_;
  std::unique_ptr<PressScale> surface_;
  std::unique_ptr<RowNamesSwitch> namesSwitch_;
  std::unique_ptr<InfoHost> infoHost_;
};

// The "View all" footer of a group: a link with the count and a chevron at the row's end.
class ViewAllRow : public PressScale {
 public:
  struct Options {
    long long count = 0;
    std::function<void()> onTap;
  };
  explicit ViewAllRow(Options options);
  ~ViewAllRow() override;

  static std::string textFor(long long count);

 private:
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::unique_ptr<Gtk::Widget> link_;
  PaintedBox chevron_;
};

// Rows stacked at full width in a bordered, rounded box, with dividers between neighbours. Children are not
// owned.
class SettingsGroup : public Gtk::Box {
 public:
  struct Options {
    std::vector<Gtk::Widget*> children;
    double radius = 16;
  };
  explicit SettingsGroup(Options options);

  // Where the dividers start on the left: 44 when every row (footers aside) has an icon, else 16.
  double dividerInset() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Options options_;
};

// A 1 px divider line, inset on the left.
class Hairline : public PaintedBox {
 public:
  explicit Hairline(double inset = 0);
};

}  // namespace zelvo::ui
