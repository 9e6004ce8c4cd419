#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/region.h"

namespace zelvo {
struct IconSpec;
}

namespace zelvo::viewer {

// The phone's proxy switch as the panel shows it.
struct ProxySwitchLook {
  bool loaded = false;       // the first read finished
  bool notSetUp = false;     // the phone has no proxy to switch
  bool unsupported = false;  // the service has no switch: nothing shows
  bool enabled = false;
  bool switching = false;    // a switch is under way
  bool operator==(const ProxySwitchLook&) const = default;
};

// "Proxy" before the first read, "Proxy: not set up", "Proxy: On" or "Proxy: Off".
std::string proxyLabel(const std::optional<ProxySwitchLook>& proxy);

// "Ctrl+" and the key.
std::string panelChord(std::string_view key);
inline constexpr std::string_view kRotateChord = "Ctrl+Shift+R";

// What each control of the panel and the rail runs in the viewer.
enum class PanelAction {
  expand, hide, volumeUp, volumeDown, sound, rotate, fullscreen, paste, screenshot, files, installApk, switchPhone,
  renew, proxy, settings, report, disconnect
};

// The facts the viewer hands the panel at each build.
struct PanelFacts {
  bool inWindow = false;
  bool hasSound = false;
  bool muted = false;
  bool fullscreen = false;
  bool filesOpen = false;
  bool settingsOpen = false;
  bool switchOffered = false;  // the viewer gives "Switch phone"
  bool renewOffered = false;
  bool hideOffered = false;
  std::optional<ProxySwitchLook> proxy;  // none for a phone shared with the user
  bool operator==(const PanelFacts&) const = default;
};

// One control of either form.
struct PanelEntry {
  enum class Kind { action, gap, divider, ping };
  Kind kind = Kind::action;
  PanelAction action = PanelAction::expand;
  const IconSpec* icon = nullptr;
  std::string label;
  std::string spokenLabel;             // for assistive technology; the label when empty
  std::optional<std::string> chord;
  std::optional<std::string> key;      // the rail's key badge
  std::optional<std::string> status;   // the full panel's status text
  bool active = false;
  bool busy = false;
  bool tappable = true;
  double opacity = 1;
  std::string spoken() const { return spokenLabel.empty() ? label : spokenLabel; }
  // The rail's tooltip: the label, with the chord in brackets when there is one.
  std::string tooltip() const { return chord ? label + " (" + *chord + ")" : label; }
};

struct PanelSection {
  std::string title;
  std::vector<PanelEntry> rows;
  bool picker = false;  // the picture picker stands here
  std::optional<std::string> note;
};

// The rail's entries, top to bottom.
std::vector<PanelEntry> railEntries(const PanelFacts& facts);
// The full panel's scrolling sections, and the rows under its hairline at the bottom.
std::vector<PanelSection> panelSections(const PanelFacts& facts);
std::vector<PanelEntry> panelBottomRows(const PanelFacts& facts);

inline constexpr std::string_view kPanelWindowNote = "This window shows one phone. Switch phones from the main window.";
inline constexpr std::string_view kPanelTypingHint =
    "Type on your own keyboard and it reaches the phone. The wheel scrolls it, and right-click is a long press.";
inline constexpr std::string_view kDisconnectTooltip = "Leave the phone (Esc). It keeps running.";

// The rail's ping entry: its line, tooltip and spoken label.
struct RailPingLook {
  std::string text;
  std::string tooltip;
  std::string spoken;
};
RailPingLook railPing(models::ConnectionQuality grade, int latencyMs);

// The scroll fade shows while more than 1 unit of content lies below the view.
bool moreBelow(double upper, double pageSize, double value);

}  // namespace zelvo::viewer
