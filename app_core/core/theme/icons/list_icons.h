#pragma once

#include "core/theme/icons/icon_spec.h"

// The lists' icons: the phone list toolbar's, on the 24 grid with a 1.7 stroke, and the invoices' question mark.
namespace zelvo::icons {

extern const IconSpec funnel;      // filters
extern const IconSpec sortLines;   // three lines, each shorter: sort
extern const IconSpec gridSquares; // four rounded squares: the grid layout
extern const IconSpec listLines;   // three dots with lines: the list layout
extern const IconSpec dotsThree;   // three dots in a row: more actions
extern const IconSpec doubleTick;  // two check marks: select all
extern const IconSpec tickSquare;  // a rounded square with a check mark: choose phones
extern const IconSpec questionCircle;  // a "?" in a ring, stroked at 1.8: asking about an invoice

}  // namespace zelvo::icons
