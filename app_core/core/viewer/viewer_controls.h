#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/preferences.h"
#include "core/models/region.h"

namespace zelvo::viewer {

// The tray handles' spot over the screen: x from -1 (left edge) to 1 (right edge), y from -1 (top) to 1 (bottom).
struct Spot {
  double x = 0;
  double y = 0;
  bool operator==(const Spot&) const = default;
};

inline constexpr double kSpotYLimit = 0.85;
inline constexpr double kTabFlipPull = 0.6;
inline constexpr double kTabFlipSpring = 0.5;
inline constexpr double kSidePageWidth = 480;
inline constexpr double kPanelWidth = 320;

// The spot this viewer dragged to, else the preferences' side at their vertical offset.
Spot orbAt(const std::optional<Spot>& dragged, const models::Preferences& preferences);

// One drag move of the orb: the move over half the screen, x held to -1..1 and y to -0.85..0.85.
Spot dragOrb(Spot from, double dx, double dy, double screenWidth, double screenHeight);

// Where a released handle settles: the edge on its side (x at 0 counts as right), at its height. `store` is false
// when the preferences already hold this side and exactly this height.
struct Settled {
  Spot spot;
  models::ControlSide side = models::ControlSide::right;
  bool store = false;
};
Settled settleOrb(Spot spot, const models::Preferences& preferences);

models::ControlSide tabSideOf(Spot at);

// One drag move of the edge tab, from its spot `at` and its pull inward (0..1 of the screen width). A pull that
// reaches 0.6 flips the tab to the other edge and starts the pull again from 0.
struct TabDrag {
  Spot spot;
  double pull = 0;
  bool flipped = false;
  models::ControlSide side = models::ControlSide::right;
};
TabDrag dragTab(Spot at, double pull, double dx, double dy, double screenWidth, double screenHeight);

// The tab stretched by `stretch`: across the edge and along it.
struct TabScale {
  double across = 1;
  double along = 1;
  bool operator==(const TabScale&) const = default;
};
TabScale tabScale(double stretch);

// "Phone controls. Connecting", else the grade in lower case and the latency.
std::string controlsLabel(bool opening, models::ConnectionQuality grade, int latencyMs);

// The folder of a path on the phone: the text before its last "/" unless that "/" is the first character.
std::string parentOf(std::string_view path);
// Where "View" opens the files page for a screenshot stored at `path`.
std::string screenshotFolder(std::string_view path);
// The toast for a screenshot the service refused.
std::string screenshotFailure(std::string_view code, std::string_view message);

// What one back press or Escape takes away, first match wins.
enum class DismissStep { finishTour, putKeyboardAway, leaveAutoFullscreen, nothing, openTray };
struct LayersUp {
  bool touring = false;
  bool keyboardFocus = false;
  bool autoFullscreen = false;
  bool trayOpen = false;
};
DismissStep dismissStep(const LayersUp& layers);
// Whether the route may go at a back gesture, rather than peeling one layer off.
bool backLetsGo(const LayersUp& layers, models::BackAction action);
// The leave-or-dismiss flow shows "Press Esc again to leave" after a dismissal.
bool escapeHintAfter(const LayersUp& before, DismissStep step, bool trayOpenAfter);

// The viewer window's widening when a side page opens (none open yet), and its narrowing when it closes.
int sideOpenWidening(bool panelExpanded, double compactControlsWidth);
inline constexpr int kSideCloseNarrowing = -static_cast<int>(kSidePageWidth);
// The viewer window's change when its panel expands (positive) or collapses.
int panelResize(bool expanding, double compactControlsWidth);

// The tray offers "Switch phone" only when there is another phone to switch to.
inline bool switchPhoneOffered(std::size_t phones) { return phones > 1; }

}  // namespace zelvo::viewer
