#pragma once

#include "core/theme/icons/icon_spec.h"

// The marks the article illustrations put on badges and screens, on the 24 grid; the check mark and the robot
// head are the kit's own (icons::checkMark, icons::androidHead).
namespace zelvo::icons::scene {

extern const IconSpec download;
extern const IconSpec upload;
extern const IconSpec clock;
extern const IconSpec renewMoney;  // a circular arrow round a dollar sign
extern const IconSpec twoPeople;
extern const IconSpec key;
extern const IconSpec bell;

}  // namespace zelvo::icons::scene
