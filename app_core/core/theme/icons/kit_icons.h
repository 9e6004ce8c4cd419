#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// Marks drawn by the widget kit itself.
extern const IconSpec chevronRight;  // stroked "m9 5 7 7-7 7"
extern const IconSpec chevronLeft;   // the back chip's chevron
extern const IconSpec checkMark;     // check boxes, choice rings, toasts

// Plan icons, stroked at 1.7.
extern const IconSpec planGamepad;
extern const IconSpec planBolt;
extern const IconSpec planSparkles;
extern const IconSpec planCloud;

// Sharing signs: a person with an arrow going out (the user's own phone) or coming in (shared with the user).
extern const IconSpec shareOut;
extern const IconSpec shareIn;

// Close buttons, toasts and password fields.
extern const IconSpec closeCross;  // 1.8 stroke
extern const IconSpec eye;         // outline and pupil
extern const IconSpec eyeSlashed;  // the eye crossed out

}  // namespace zelvo::icons
