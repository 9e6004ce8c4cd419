#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "ui/theme/icon_painter.h"

namespace zelvo::ui {

// The icon element: paints an IconSpec in a size x size box. Unset colours follow the widget's text colour
// (which is also the tint) and the default knockout; the stroke width defaults to the icon's own.
// The icon is not copied: pass one of the long-lived icon constants.
class AppIcon : public Gtk::DrawingArea {
 public:
  AppIcon(const IconSpec& spec, int size, std::optional<theme::Color> color = std::nullopt,
          std::optional<double> strokeWidth = std::nullopt, std::optional<theme::Color> knockout = std::nullopt);

  void setSpec(const IconSpec& spec);
  void setIconSize(int size);
  void setColor(std::optional<theme::Color> color);
  void setStrokeWidth(std::optional<double> strokeWidth);
  // The colour of the ground the icon stands on, when it is not the default one.
  void setKnockout(std::optional<theme::Color> knockout);

  const IconSpec& spec() const { return *spec_; }
  int iconSize() const { return size_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;

 private:
  IconPainter makePainter();
  void update();
  // Restates the given colours in the palette shown now, before one of them is replaced.
  void rebaseColors();

  const IconSpec* spec_;
  int size_;
  std::optional<theme::Color> color_;
  std::optional<double> strokeWidth_;
  std::optional<theme::Color> knockout_;
  // The palette the given colours were taken from: after a swap they are painted as the same roles in the new one.
  theme::AppPalette colorsUnder_;
  IconPainter painter_;
};

}  // namespace zelvo::ui
