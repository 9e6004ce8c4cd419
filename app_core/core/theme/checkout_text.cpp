/*
 * Derives both checkout figure styles from AppText, so family, colour and tabular digits follow
 * the shared type scale.
 */
#include "core/theme/checkout_text.h"

#include "core/theme/app_text.h"

namespace zelvo::theme {

TextStyle orderLineStyle(double size) { return AppText::bodyFace(600, size, size + 5); }

TextStyle displayFigure(double size) {
  TextStyle style = AppText::dataL().withSize(size);
  style.weight = 600;
  // Assigning replaces the whole list, so the weight axis is repeated beside the optical size.
  style.variations = {{"wght", 600}, {"opsz", size}};
  return style;
}

}  // namespace zelvo::theme
