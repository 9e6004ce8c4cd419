#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <optional>

#include "core/theme/color.h"

namespace zelvo::ui {

// The product's logo: the logo image drawn as a one-colour silhouette in a size x size box.
class BrandMark : public Gtk::DrawingArea {
 public:
  explicit BrandMark(int size, std::optional<theme::Color> color = std::nullopt);

  // The colour when none is given: gold on the dark palette, the accent on the light one.
  static theme::Color defaultColor(bool darkPalette);

  void setColor(std::optional<theme::Color> color);
  // The given colour, else the default of the current palette.
  theme::Color color() const;

  // Paints the logo in a size x size box at the canvas's origin (painters that scale it themselves).
  static void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double size, theme::Color color);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  int size_;
  std::optional<theme::Color> color_;
};

}  // namespace zelvo::ui
