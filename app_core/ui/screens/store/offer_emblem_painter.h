#pragma once

#include <cairomm/context.h>

#include <string>

#include "core/theme/color.h"

namespace zelvo::ui {

// The small picture on a special offer's tag, on a 24-unit grid scaled to the box: a gift ("new_user"), an alarm
// clock ("limited"), a calendar with a plus badge ("bonus"), a green tag ("promo") or a grey one (any other
// kind). Every shape is first stroked 3 units wide in the outline colour, so the emblem stands on a halo of it.
struct OfferEmblemPainter {
  std::string kind;
  theme::Color outline;

  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const;
  bool shouldRepaint(const OfferEmblemPainter& old) const;
};

}  // namespace zelvo::ui
