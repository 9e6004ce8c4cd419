/*
 * Works out where the settings card sits and how tall it is, as plain arithmetic on measurements
 * the caller passes in.
 */
#include "core/settings/settings_dialog_rules.h"

#include <algorithm>
#include <cmath>

namespace zelvo::settings {

double settingsContentShift(double windowWidth, std::optional<double> paneCentreX, double maxWidth) {
  if (!paneCentreX) return 0;
  const double card = std::min(0.72 * windowWidth, maxWidth);
  // The free space on one side less the margin: a window of 1000 gives a card of 720 and a room of
  // 112, so a pane centre at 650 shifts the card by 112, not 150.
  const double room = (windowWidth - card) / 2 - 28;
  // A negative room would hand std::clamp a lower bound above its upper one, which is undefined.
  if (room <= 0) return 0;
  return std::clamp(*paneCentreX - windowWidth / 2, -room, room);
}

std::optional<HeightFit> nextHeightFit(std::optional<double> fitted, double currentHeight, double extra,
                                       double maxHeight) {
  // Keeps the bounds of the clamp below in order when maxHeight is under the minimum.
  const double top = std::max(kSettingsMinHeight, maxHeight);
  const double target = std::clamp(currentHeight + extra, kSettingsMinHeight, top);
  if (fitted && std::abs(target - *fitted) < 1) return std::nullopt;
  return HeightFit{target, fitted.has_value()};
}

}  // namespace zelvo::settings
