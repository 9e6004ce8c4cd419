// The viewer panel's entries: which controls the rail and the full panel show for a phone's facts, and their words.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/viewer/viewer_layout.h"
#include "core/viewer/viewer_panel.h"

namespace zelvo::viewer {
namespace {

// Checks the entries the viewer's rail and full panel are drawn from, built afresh from a set of
// phone facts on every call. The facts decide which entries exist, and their labels, states and
// key hints come along as data, so no drawing is needed. The helpers here filter the rail to its
// actions and look up panel rows by section title and action; the tests then compare words, order
// and flags. The last tests cover the rail's ping text, scroll fade and width in a window.
std::vector<std::string> panelRailLabels(const PanelFacts& facts) {
  std::vector<std::string> labels;
  for (const PanelEntry& entry : railEntries(facts)) {
    if (entry.kind == PanelEntry::Kind::action) labels.push_back(entry.label);
  }
  return labels;
}

// Returns a pointer into the caller's vector, so the sections must be kept in a variable and not
// reassigned while the row is in use. Null means no section with that title has the action.
const PanelEntry* panelRow(const std::vector<PanelSection>& sections, const std::string& title, PanelAction action) {
  for (const PanelSection& section : sections) {
    if (section.title != title) continue;
    for (const PanelEntry& row : section.rows) {
      if (row.action == action) return &row;
    }
  }
  return nullptr;
}

bool panelHasSection(const std::vector<PanelSection>& sections, const std::string& title) {
  return std::any_of(sections.begin(), sections.end(), [&](const PanelSection& s) { return s.title == title; });
}

TEST(ViewerPanelEntries, TheRailByThePhonesFacts) {
  struct Case {
    const char* what;
    PanelFacts facts;
    std::vector<std::string> labels;
  };
  const ProxySwitchLook on{.loaded = true, .enabled = true};
  // Labels are compared in full, so order matters as well as presence. The sound entry names the
  // present state, "Sound off" when muted, while full screen names what a press does, "Leave full
  // screen" when already full. Sound appears only once there is audio, and the proxy only when its
  // state is given and the service supports it.
  const Case cases[] = {
      {"a shared phone in a window, no sound yet",
       {.inWindow = true},
       {"Show controls", "Volume up", "Volume down", "Rotate", "Full screen", "Paste text", "Screenshot", "Files",
        "Install an APK", "Phone settings", "Report a problem", "Disconnect"}},
      {"own phone in the main window with sound, muted, full screen, proxy on",
       {.hasSound = true, .muted = true, .fullscreen = true, .switchOffered = true, .renewOffered = true, .proxy = on},
       {"Show controls", "Volume up", "Volume down", "Sound off", "Rotate", "Leave full screen", "Paste text",
        "Screenshot", "Files", "Install an APK", "Switch phone", "Renew", "Proxy: On", "Phone settings",
        "Report a problem", "Disconnect"}},
      {"a service without the switch hides the proxy",
       {.hasSound = true, .proxy = ProxySwitchLook{.loaded = true, .unsupported = true}},
       {"Show controls", "Volume up", "Volume down", "Sound on", "Rotate", "Full screen", "Paste text", "Screenshot",
        "Files", "Install an APK", "Phone settings", "Report a problem", "Disconnect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(panelRailLabels(c.facts), c.labels);
  }
  // The spacing entries stand where the rail's table puts them.
  const auto entries = railEntries({});
  // Stops the test here if the rail is too short, since the indexes up to 3 below would read past
  // its end.
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries[1].kind, PanelEntry::Kind::gap);
  EXPECT_EQ(entries[2].kind, PanelEntry::Kind::ping);
  EXPECT_EQ(entries[3].kind, PanelEntry::Kind::gap);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const PanelEntry& e) {
              return e.kind == PanelEntry::Kind::divider;
            }),
            2);
}

TEST(ViewerPanelEntries, ChordsBadgesAndTooltips) {
  // Sound has to be on hand, or the rail has no sound entry for the lookup below to find.
  const auto entries = railEntries({.hasSound = true});
  auto find = [&](PanelAction action) {
    return *std::find_if(entries.begin(), entries.end(), [&](const PanelEntry& e) {
      return e.kind == PanelEntry::Kind::action && e.action == action;
    });
  };
  // The tooltip is the label with its chord in brackets, or the label alone when there is no
  // chord, as for Files. The key badge is separate: Volume up shows an arrow on the badge but "Up"
  // in the tooltip, and Rotate has a chord but no badge.
  EXPECT_EQ(find(PanelAction::expand).tooltip(), "Show controls (Ctrl+K)");
  EXPECT_EQ(find(PanelAction::expand).key, "K");
  EXPECT_EQ(find(PanelAction::volumeUp).key, "\u2191");
  EXPECT_EQ(find(PanelAction::volumeUp).tooltip(), "Volume up (Ctrl+Up)");
  EXPECT_EQ(find(PanelAction::sound).key, "M");
  EXPECT_EQ(find(PanelAction::rotate).tooltip(), "Rotate (Ctrl+Shift+R)");
  EXPECT_FALSE(find(PanelAction::rotate).key);
  EXPECT_EQ(find(PanelAction::fullscreen).tooltip(), "Full screen (F11)");
  EXPECT_EQ(find(PanelAction::files).tooltip(), "Files");
  EXPECT_EQ(find(PanelAction::disconnect).tooltip(), "Disconnect (Esc)");
}

TEST(ViewerPanelEntries, TheProxyRowByTheSwitchsState) {
  struct Case {
    const char* what;
    std::optional<ProxySwitchLook> proxy;
    std::string label;
    std::optional<std::string> status;
    bool tappable;
    bool busy;
    double opacity;
  };
  // Before the first read the row can't be tapped, yet it isn't marked busy. A proxy that is not
  // set up is dimmed to 0.45 but still takes a tap. While switching, the row keeps the state it
  // had, shows busy and refuses taps, so a second switch can't start from it.
  const Case cases[] = {
      {"first read running", ProxySwitchLook{}, "Proxy", std::nullopt, false, false, 1},
      {"not set up", ProxySwitchLook{.loaded = true, .notSetUp = true}, "Proxy: not set up", std::nullopt, true, false,
       0.45},
      {"on", ProxySwitchLook{.loaded = true, .enabled = true}, "Proxy: On", "On", true, false, 1},
      {"off", ProxySwitchLook{.loaded = true}, "Proxy: Off", "Off", true, false, 1},
      {"switching", ProxySwitchLook{.loaded = true, .enabled = true, .switching = true}, "Proxy: On", "On", false, true,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(proxyLabel(c.proxy), c.label);
    // The row found below points into this vector, so it needs a name that outlives the lookup.
    const auto sections = panelSections({.proxy = c.proxy});
    const PanelEntry* row = panelRow(sections, "Phone", PanelAction::proxy);
    ASSERT_NE(row, nullptr);
    // The visible label stays "Proxy" because the status stands beside it; the spoken text joins
    // both, as the rail's label does.
    EXPECT_EQ(row->label, "Proxy");
    EXPECT_EQ(row->spoken(), c.label);
    EXPECT_EQ(row->status, c.status);
    EXPECT_EQ(row->tappable, c.tappable);
    EXPECT_EQ(row->busy, c.busy);
    EXPECT_EQ(row->opacity, c.opacity);
  }
  EXPECT_EQ(proxyLabel(std::nullopt), "Proxy");
}

TEST(ViewerPanelEntries, ThePanelsSectionsAndThePhoneHeading) {
  // A shared phone in the main window with one phone: no Phone entries, no heading.
  auto sections = panelSections({});
  EXPECT_FALSE(panelHasSection(sections, "Phone"));
  // Guards the indexing below. The third section is the picker.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].title, "Buttons");
  EXPECT_EQ(sections[1].title, "Transfer");
  EXPECT_TRUE(sections[2].picker);
  EXPECT_EQ(panelRow(sections, "Buttons", PanelAction::sound), nullptr) << "no sound control before the audio";

  // A viewer window: the note instead of switching phones.
  sections = panelSections({.inWindow = true});
  ASSERT_TRUE(panelHasSection(sections, "Phone"));
  // The Phone section comes last and carries only the note, with no rows to tap.
  EXPECT_EQ(sections.back().note, std::string(kPanelWindowNote));
  EXPECT_TRUE(sections.back().rows.empty());

  sections = panelSections({.hasSound = true, .filesOpen = true});
  ASSERT_NE(panelRow(sections, "Buttons", PanelAction::sound), nullptr);
  EXPECT_EQ(panelRow(sections, "Buttons", PanelAction::sound)->label, "Sound on");
  EXPECT_TRUE(panelRow(sections, "Transfer", PanelAction::files)->active);
  // The bottom rows are built apart from the sections, so they take their own facts.
  const auto bottom = panelBottomRows({.settingsOpen = true});
  ASSERT_EQ(bottom.size(), 3u);
  EXPECT_TRUE(bottom[0].active);
  EXPECT_EQ(bottom[2].chord, "Esc");
}

TEST(ViewerPanelEntries, TheRailsPingAndTheScrollFade) {
  const RailPingLook measured = railPing(models::ConnectionQuality::good, 48);
  EXPECT_EQ(measured.text, "48 ms");
  EXPECT_EQ(measured.tooltip, "Good \u00b7 48 ms");
  EXPECT_EQ(measured.spoken, "Good, 48 milliseconds");
  // A latency of 0 means no measurement, so just the grade is shown and spoken.
  const RailPingLook none = railPing(models::ConnectionQuality::good, 0);
  EXPECT_EQ(none.text, "Good");
  EXPECT_EQ(none.tooltip, "Good");
  EXPECT_EQ(none.spoken, "Good");

  // Arguments are content height, visible height and scroll offset. For 600 in 400 the end is at
  // 200; at 199.5 only half a unit remains, so the fade is already gone and a fractional offset
  // can't leave it showing.
  EXPECT_FALSE(moreBelow(400, 400, 0)) << "fits";
  EXPECT_TRUE(moreBelow(600, 400, 0));
  EXPECT_FALSE(moreBelow(600, 400, 199.5)) << "within a unit of the end";
  EXPECT_FALSE(moreBelow(600, 400, 200));
}

TEST(ViewerPanelEntries, TheRailsWidthInAViewerWindow) {
  // The width is 0.055 of the height, held between 40 and 52. The pairs sit on both sides of the
  // limits: 727 gives 39.985 and is raised to 40, 945 gives 51.975 and is kept, 946 gives 52.03
  // and is cut to 52.
  const std::pair<double, double> cases[] = {{300, 40}, {727, 40}, {792, 43.56}, {945, 51.975}, {946, 52}, {1400, 52}};
  for (const auto& [height, width] : cases) {
    EXPECT_NEAR(railWidthInWindow(height), width, 1e-9) << height;
  }
}

}  // namespace
}  // namespace zelvo::viewer
