#pragma once

#include "core/theme/icons/icon_spec.h"

// Icons drawn by the kit's own elements (close buttons, toasts, password fields).
namespace zelvo::icons {

extern const IconSpec closeCross;  // 1.8 stroke
extern const IconSpec checkMark;   // 2.0 stroke
extern const IconSpec eye;         // outline and pupil
extern const IconSpec eyeSlashed;  // the eye crossed out

}  // namespace zelvo::icons
