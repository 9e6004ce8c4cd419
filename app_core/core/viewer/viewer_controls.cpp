#include "core/viewer/viewer_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zelvo::viewer {

namespace {
constexpr double kStretchAcross = 1.8;
constexpr double kStretchAlong = 0.22;

double edgeOf(models::ControlSide side) { return side == models::ControlSide::left ? -1 : 1; }
// The offset as the preferences keep it (three decimals), so an unmoved handle is not stored again.
double asStored(double y) { return std::round(y * 1000) / 1000; }
}  // namespace

Spot orbAt(const std::optional<Spot>& dragged, const models::Preferences& preferences) {
  if (dragged) return *dragged;
  return {edgeOf(preferences.controlSide), preferences.controlOffset()};
}

Spot dragOrb(Spot from, double dx, double dy, double screenWidth, double screenHeight) {
  Spot to = from;
  if (screenWidth > 0) to.x = std::clamp(from.x + dx / (screenWidth / 2), -1.0, 1.0);
  if (screenHeight > 0) to.y = std::clamp(from.y + dy / (screenHeight / 2), -kSpotYLimit, kSpotYLimit);
  return to;
}

models::ControlSide tabSideOf(Spot at) { return at.x >= 0 ? models::ControlSide::right : models::ControlSide::left; }

Settled settleOrb(Spot spot, const models::Preferences& preferences) {
  Settled settled;
  settled.side = tabSideOf(spot);
  settled.spot = {edgeOf(settled.side), spot.y};
  settled.store =
      preferences.controlSide != settled.side || asStored(preferences.controlOffset()) != asStored(spot.y);
  return settled;
}

TabDrag dragTab(Spot at, double pull, double dx, double dy, double screenWidth, double screenHeight) {
  TabDrag drag;
  drag.side = tabSideOf(at);
  const double inward = drag.side == models::ControlSide::left ? dx : -dx;
  drag.pull = screenWidth > 0 ? std::clamp(pull + inward / screenWidth, 0.0, 1.0) : pull;
  double x = at.x;
  if (drag.pull >= kTabFlipPull) {
    drag.side = drag.side == models::ControlSide::left ? models::ControlSide::right : models::ControlSide::left;
    drag.flipped = true;
    drag.pull = 0;
    x = edgeOf(drag.side);
  }
  const double y = screenHeight > 0 ? at.y + dy / (screenHeight / 2) : at.y;
  drag.spot = {x, std::clamp(y, -kSpotYLimit, kSpotYLimit)};
  return drag;
}

TabScale tabScale(double stretch) {
  return {std::clamp(1 + kStretchAcross * stretch, 0.7, 3.0), std::clamp(1 - kStretchAlong * stretch, 0.8, 1.2)};
}

std::string controlsLabel(bool opening, models::ConnectionQuality grade, int latencyMs) {
  if (opening) return "Phone controls. Connecting";
  std::string label(grade.label());
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "Phone controls. Connection " + label + ", " + std::to_string(latencyMs) + " milliseconds";
}

std::string parentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return {};
  return std::string(path.substr(0, slash));
}

std::string screenshotFolder(std::string_view path) {
  std::string folder = parentOf(path);
  return folder.empty() ? "/sdcard/Pictures" : folder;
}

std::string screenshotFailure(std::string_view code, std::string_view message) {
  if (code == "device_not_running") return "The phone is not running";
  return "Screenshot failed: " + std::string(message);
}

DismissStep dismissStep(const LayersUp& layers) {
  if (layers.touring) return DismissStep::finishTour;
  if (layers.keyboardFocus) return DismissStep::putKeyboardAway;
  if (layers.autoFullscreen) return DismissStep::leaveAutoFullscreen;
  if (layers.trayOpen) return DismissStep::nothing;
  return DismissStep::openTray;
}

bool backLetsGo(const LayersUp& layers, models::BackAction action) {
  return !layers.touring && !layers.keyboardFocus && (action == models::BackAction::exit || layers.trayOpen);
}

bool escapeHintAfter(const LayersUp& before, DismissStep step, bool trayOpenAfter) {
  if (step == DismissStep::nothing || before.touring || before.autoFullscreen) return false;
  return !(before.keyboardFocus && !trayOpenAfter);
}

int sideOpenWidening(bool panelExpanded, double compactControlsWidth) {
  return static_cast<int>(std::lround(kSidePageWidth - (panelExpanded ? kPanelWidth - compactControlsWidth : 0)));
}

int panelResize(bool expanding, double compactControlsWidth) {
  const int width = static_cast<int>(std::lround(kPanelWidth - compactControlsWidth));
  return expanding ? width : -width;
}

}  // namespace zelvo::viewer
