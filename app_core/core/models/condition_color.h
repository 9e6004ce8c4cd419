#pragma once

#include "core/models/phone_condition.h"
#include "core/theme/app_palette.h"

namespace zelvo::models {

// The colour of the condition's role in `palette` (colorOf reads the current one).
theme::Color colorOf(PhoneCondition condition, const theme::AppPalette& palette);

}  // namespace zelvo::models
