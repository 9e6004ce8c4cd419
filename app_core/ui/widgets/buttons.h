#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// The main call to action. Colours are read from the palette at every paint.
class PrimaryButton : public PressScale {
 public:
  struct Options {
    std::string label;
    std::function<void()> onPressed;
    const IconSpec* icon = nullptr;
    const IconSpec* trailingIcon = nullptr;
    int height = 52;
    double radius = 16;
    bool expand = false;
    std::optional<theme::Color> fillColor;  // default accent
    std::optional<theme::TextStyle> labelStyle;
    bool enabled = true;
  };
  explicit PrimaryButton(Options options);
  ~PrimaryButton() override;
  void setOptions(Options options);
  bool isEnabled() const { return options_.enabled && static_cast<bool>(options_.onPressed); }
  theme::Color color() const;

 private:
  PressScale::Options surface() const;
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> fade_;  // 0 enabled … 1 faded
  ScopedConnection fadeConnection_;
};

// The outlined companion of the primary button; it has no disabled look.
class SecondaryButton : public PressScale {
 public:
  struct Options {
    std::optional<theme::TextStyle> labelStyle;
    std::string label;
    std::function<void()> onPressed;
    const IconSpec* icon = nullptr;
    int height = 48;
    double radius = 14;
    bool expand = false;
  };
  explicit SecondaryButton(Options options);
  ~SecondaryButton() override;

 private:
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
};

// The button of destructive steps: 48 px tall, full width.
class DestructiveButton : public PressScale {
 public:
  struct Options {
    std::string label;
    std::function<void()> onPressed;
    bool filled = false;
  };
  explicit DestructiveButton(Options options);
  ~DestructiveButton() override;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
};

// Underlined text, also used inside other elements. `palette` keeps a link in a fixed palette.
class LinkText : public PaintedBox {
 public:
  struct Options {
    std::string text;
    std::optional<theme::TextStyle> style;
    std::optional<theme::Color> color;
    const theme::AppPalette* palette = nullptr;
  };
  explicit LinkText(Options options);

 private:
  theme::Color ink() const;
  theme::TextStyle style() const;

  Options options_;
};

// A bare text action.
class AppTextButton : public PressScale {
 public:
  struct Options {
    std::string label;
    std::function<void()> onTap;
    std::optional<theme::Color> color;
    std::optional<theme::TextStyle> style;
    std::optional<std::string> semanticLabel;
    bool isLink = false;
  };
  explicit AppTextButton(Options options);
  ~AppTextButton() override;

 private:
  LinkText link_;
};

// A square icon button.
class AppIconButton : public PressScale {
 public:
  struct Options {
    const IconSpec* icon = nullptr;
    std::function<void()> onTap;
    int size = 40;
    double iconSize = 18;
    double radius = 12;
    std::optional<theme::Color> backgroundColor;  // default surface2
    // The border role by default; another colour replaces it; absent means no border.
    std::optional<theme::Color> outlineColor = theme::Color::fromArgb(0x00FEFEFE);
    std::optional<theme::Color> iconColor;  // default textPrimary
    std::optional<std::string> tooltip;     // the accessible name
  };
  explicit AppIconButton(Options options);
  ~AppIconButton() override;
  theme::Color background() const;
  std::optional<theme::Color> borderColor() const;
  theme::Color color() const;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
};

}  // namespace zelvo::ui
