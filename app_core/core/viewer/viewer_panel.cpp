/*
 * Turns a snapshot of facts about the viewer into the lists of controls that its two panel forms
 * show. The narrow rail is one flat list with gaps and dividers, while the full panel is split
 * into titled sections and a fixed bottom group. Both build their entries through the same small
 * helpers, so labels, chords and active states agree between the forms. Nothing is stored here: a
 * changed fact shows only once the lists are built again.
 */
#include "core/viewer/viewer_panel.h"

#include <algorithm>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"

namespace zelvo::viewer {

// The order of the tests matters: enabled means nothing until the first read is in, and a phone
// with no proxy must not read as merely off.
std::string proxyLabel(const std::optional<ProxySwitchLook>& proxy) {
  if (!proxy || !proxy->loaded) return "Proxy";
  if (proxy->notSetUp) return "Proxy: not set up";
  return proxy->enabled ? "Proxy: On" : "Proxy: Off";
}

std::string panelChord(std::string_view key) { return "Ctrl+" + std::string(key); }

namespace {

// The entry keeps the address of `icon`, not a copy, so the icon passed in must outlive every
// entry made from it.
PanelEntry action(PanelAction what, const IconSpec& icon, std::string label, std::optional<std::string> chord = {},
                  std::optional<std::string> key = {}) {
  PanelEntry entry;
  entry.action = what;
  entry.icon = &icon;
  entry.label = std::move(label);
  entry.chord = std::move(chord);
  entry.key = std::move(key);
  return entry;
}

// An entry is tappable by default, so a gap, divider or ping has to switch that off. Its action
// field keeps the default `expand` and carries no meaning.
PanelEntry spacer(PanelEntry::Kind kind) {
  PanelEntry entry;
  entry.kind = kind;
  entry.tappable = false;
  return entry;
}

// Carries the rail's key badge; panelSections removes it again for the full panel.
PanelEntry soundEntry(const PanelFacts& facts) {
  return action(PanelAction::sound, facts.muted ? icons::soundOff : icons::soundOn,
                facts.muted ? "Sound off" : "Sound on", panelChord("M"), "M");
}

PanelEntry fullscreenEntry(const PanelFacts& facts) {
  return action(PanelAction::fullscreen, icons::expandArrows, facts.fullscreen ? "Leave full screen" : "Full screen",
                "F11");
}

PanelEntry filesEntry(const PanelFacts& facts) {
  PanelEntry entry = action(PanelAction::files, icons::folder, "Files");
  entry.active = facts.filesOpen;
  return entry;
}

PanelEntry settingsEntry(const PanelFacts& facts) {
  PanelEntry entry = action(PanelAction::settings, icons::gear, "Phone settings");
  entry.active = facts.settingsOpen;
  return entry;
}

// Guards the dereference of facts.proxy in both builders, so proxyEntry may be called only after
// this returned true.
bool proxyShown(const PanelFacts& facts) { return facts.proxy && !facts.proxy->unsupported; }

// Taps wait for the first read and for a switch under way.
PanelEntry proxyEntry(const ProxySwitchLook& proxy, bool rail) {
  // The rail has no room for a status text, so the state goes into its label. The full panel keeps
  // the plain label, shows On or Off as status and gives the whole state to assistive technology.
  PanelEntry entry = action(PanelAction::proxy, icons::shield, rail ? proxyLabel(proxy) : "Proxy");
  if (!rail) entry.spokenLabel = proxyLabel(proxy);
  if (!rail && proxy.loaded && !proxy.notSetUp) entry.status = proxy.enabled ? "On" : "Off";
  entry.active = proxy.loaded && proxy.enabled;
  entry.busy = !rail && proxy.switching;
  // A phone that is not set up stays tappable although the full panel dims it, because the tap is
  // what leads to setting a proxy up.
  entry.tappable = proxy.loaded && !proxy.switching;
  if (!rail && proxy.notSetUp) entry.opacity = 0.45;
  return entry;
}

}  // namespace

// Optional controls are left out rather than disabled, so an entry's index is not stable between
// builds; identify an entry by its action.
std::vector<PanelEntry> railEntries(const PanelFacts& facts) {
  using Kind = PanelEntry::Kind;
  std::vector<PanelEntry> entries;
  entries.push_back(action(PanelAction::expand, icons::chevronLeft, "Show controls", panelChord("K"), "K"));
  entries.push_back(spacer(Kind::gap));
  entries.push_back(spacer(Kind::ping));
  entries.push_back(spacer(Kind::gap));
  entries.push_back(action(PanelAction::volumeUp, icons::volumeUp, "Volume up", panelChord("Up"), "\u2191"));
  entries.push_back(action(PanelAction::volumeDown, icons::volumeDown, "Volume down", panelChord("Down"), "\u2193"));
  if (facts.hasSound) entries.push_back(soundEntry(facts));
  entries.push_back(action(PanelAction::rotate, icons::restartArrow, "Rotate", std::string(kRotateChord)));
  entries.push_back(fullscreenEntry(facts));
  entries.push_back(spacer(Kind::divider));
  entries.push_back(action(PanelAction::paste, icons::copyPages, "Paste text", panelChord("V"), "V"));
  entries.push_back(action(PanelAction::screenshot, icons::screenshot, "Screenshot", panelChord("S"), "S"));
  entries.push_back(filesEntry(facts));
  entries.push_back(action(PanelAction::installApk, icons::download, "Install an APK"));
  entries.push_back(spacer(Kind::divider));
  if (facts.switchOffered) entries.push_back(action(PanelAction::switchPhone, icons::phone, "Switch phone"));
  if (facts.renewOffered) entries.push_back(action(PanelAction::renew, icons::card, "Renew"));
  if (proxyShown(facts)) entries.push_back(proxyEntry(*facts.proxy, true));
  entries.push_back(settingsEntry(facts));
  entries.push_back(action(PanelAction::report, icons::flag, "Report a problem"));
  entries.push_back(action(PanelAction::disconnect, icons::disconnect, "Disconnect", "Esc"));
  return entries;
}

std::vector<PanelSection> panelSections(const PanelFacts& facts) {
  std::vector<PanelSection> sections;
  PanelSection buttons{.title = "Buttons"};
  buttons.rows.push_back(action(PanelAction::volumeUp, icons::volumeUp, "Volume up", panelChord("Up")));
  buttons.rows.push_back(action(PanelAction::volumeDown, icons::volumeDown, "Volume down", panelChord("Down")));
  if (facts.hasSound) {
    PanelEntry sound = soundEntry(facts);
    // The key badge belongs to the rail alone; the chord stays, as it does on the other rows here.
    sound.key.reset();
    buttons.rows.push_back(std::move(sound));
  }
  buttons.rows.push_back(action(PanelAction::rotate, icons::restartArrow, "Rotate", std::string(kRotateChord)));
  buttons.rows.push_back(fullscreenEntry(facts));
  sections.push_back(std::move(buttons));

  PanelSection transfer{.title = "Transfer"};
  transfer.rows.push_back(action(PanelAction::paste, icons::copyPages, "Paste text", panelChord("V")));
  transfer.rows.push_back(action(PanelAction::screenshot, icons::screenshot, "Screenshot", panelChord("S")));
  transfer.rows.push_back(filesEntry(facts));
  transfer.rows.push_back(action(PanelAction::installApk, icons::download, "Install an APK"));
  sections.push_back(std::move(transfer));

  // This section has no rows: the picker flag alone tells the view to place the picture picker
  // between Transfer and Phone.
  sections.push_back(PanelSection{.title = "Picture", .picker = true});

  PanelSection phone{.title = "Phone"};
  if (facts.switchOffered) phone.rows.push_back(action(PanelAction::switchPhone, icons::phone, "Switch phone"));
  if (facts.renewOffered) phone.rows.push_back(action(PanelAction::renew, icons::card, "Renew"));
  if (proxyShown(facts)) phone.rows.push_back(proxyEntry(*facts.proxy, false));
  // The note explains the missing switch control, so it appears only in a viewer window that does
  // not offer one. It also keeps the section alive when no row applies; with neither rows nor a
  // note the section is dropped.
  if (facts.inWindow && !facts.switchOffered) phone.note = std::string(kPanelWindowNote);
  if (!phone.rows.empty() || phone.note) sections.push_back(std::move(phone));
  return sections;
}

std::vector<PanelEntry> panelBottomRows(const PanelFacts& facts) {
  return {settingsEntry(facts), action(PanelAction::report, icons::flag, "Report a problem"),
          action(PanelAction::disconnect, icons::disconnect, "Disconnect", "Esc")};
}

RailPingLook railPing(models::ConnectionQuality grade, int latencyMs) {
  const std::string label(grade.label());
  RailPingLook look;
  // A latency of 0 or less counts as not measured, and all three texts fall back to the grade's
  // label. With 42 the line reads "42 ms", while the tooltip and spoken text put the label in
  // front.
  look.text = latencyMs >= 1 ? std::to_string(latencyMs) + " ms" : label;
  look.tooltip = latencyMs > 0 ? label + " \u00b7 " + std::to_string(latencyMs) + " ms" : label;
  look.spoken = latencyMs >= 1 ? label + ", " + std::to_string(latencyMs) + " milliseconds" : label;
  return look;
}

// With upper 1000 and a page of 400, value 598 leaves 2 below and shows the fade, while 599 leaves
// exactly 1 and does not. Scrolling past the end gives a negative rest, which counts as 0.
bool moreBelow(double upper, double pageSize, double value) { return std::max(0.0, upper - pageSize - value) > 1; }

}  // namespace zelvo::viewer
