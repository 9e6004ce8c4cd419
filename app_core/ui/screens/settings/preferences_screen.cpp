/*
 * Builds the controls page from the account's preferences and saves what is picked on it. The
 * constructor asks for a load after the first frame, while build lays out rows from whatever the
 * state holds at that moment. A change of preferences posts a rebuild, so a pick goes into the
 * state and comes back as new rows. Both pickers wait for an answer first, and save only if there
 * is one and the page is still shown.
 */
#include "ui/screens/settings/preferences_screen.h"

#include "core/settings/settings_rows_rules.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/settings/choice_sheet.h"
#include "ui/screens/settings/control_style_sheet.h"
#include "ui/screens/settings/preference_change.h"
#include "ui/widgets/chip_switch.h"

namespace zelvo::ui {

using models::ControlStyle;

PreferencesScreen::PreferencesScreen() : SettingsRowsPage("Controls") {
  afterFirstFrame(*this, guard_.watch(), [this] {
    AppState* state = AppScope::read(*this);
    if (!state) return;
    // The state is a parameter of the coroutine and not a capture: the lambda is a temporary and
    // its captures would end with it, while parameters are kept in the coroutine's own frame.
    spawn("controls", "load preferences",
          [](AppState& on) -> Task<void> {
            try {
              co_await on.preferences().loadPreferences();
            } catch (const std::exception&) {
              // The page shows what the state holds.
            }
          }(*state),
          state->scope().token());
  });
}

PreferencesScreen::~PreferencesScreen() = default;

void PreferencesScreen::watch(AppState& state, std::vector<ScopedConnection>& watching) {
  watching.push_back(state.preferences().changes().listen([this](const PreferencesChanged& changed) {
    // Posted instead of run at once, since the change may come from a switch on this page whose
    // handler is still running.
    if (changed.topic == PreferencesChanged::Topic::preferences) rebuildSoon_.post();
  }));
}

Task<void> PreferencesScreen::pickControlStyle() {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const models::Preferences& now = state->preferences().preferences();
  WidgetWatch watch(this);
  const std::optional<ControlStyle> picked = co_await showControlStyleSheet(*this, now.controlStyle, now.controlSide);
  // A dismissed sheet gives no value. The page is tested before change is called, because that is
  // a member call on the page itself.
  if (!picked || !watch.shown()) co_return;
  const ControlStyle style = *picked;
  co_await change([style](models::Preferences& p) { p.controlStyle = style; });
}

Task<void> PreferencesScreen::pickBackAction() {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  WidgetWatch watch(this);
  const std::optional<models::BackAction> picked =
      co_await pickChoice(this, "Back button", models::kBackActions, state->preferences().preferences().backAction,
                          [](models::BackAction action) { return models::hintOf(action); });
  if (!picked || !watch.shown()) co_return;
  const models::BackAction action = *picked;
  co_await change([action](models::Preferences& p) { p.backAction = action; });
}

void PreferencesScreen::build(AppState& state) {
  const models::Preferences& preferences = state.preferences().preferences();
  noteShown_ = !state.preferences().preferencesKept();
  if (noteShown_) {
    auto* note = keep(std::make_unique<NotKeptNote>(
        "This server does not sync preferences yet, so these apply on this device for now."));
    note->set_margin_bottom(18);
    body().pack_start(*note, false, false);
  }

  heading("Controls", 0);
  // The row shows back.shown, which can differ from the stored backAction while the control button
  // is hidden; the picker still starts from the stored value.
  const settings::BackRow back = settings::backRow(preferences.controlStyle, preferences.backAction);
  SettingsGroup::Options controls;
  controls.children.push_back(addRow(
      {.title = "Control button",
       .subtitle = std::string(models::kControlStyles.labelOf(preferences.controlStyle)),
       .onTap = [this] { spawn("controls", "control button", pickControlStyle()); },
       .chevron = true}));
  // While the button is hidden Back is the only way to the controls, so it stays on "controls first".
  SettingsRow::Options backOptions{.title = "Back button",
                                   .subtitle = std::string(models::kBackActions.labelOf(back.shown))};
  // Otherwise the row gets neither a tap handler nor a chevron, so it states the value without
  // offering the picker.
  if (back.enabled) {
    backOptions.onTap = [this] { spawn("controls", "back button", pickBackAction()); };
    backOptions.chevron = true;
  }
  controls.children.push_back(addRow(std::move(backOptions)));
  packGroup(std::move(controls));

  heading("Behaviour", 14);
  SettingsGroup::Options behaviour;
  behaviour.children.push_back(addRow(
      {.title = "Keep screen awake",
       .trailing = addPreferenceSwitch("Keep screen awake", preferences.keepAwake,
                                       [](models::Preferences& p, bool on) { p.keepAwake = on; })}));
  behaviour.children.push_back(addRow(
      {.title = "Haptics",
       .trailing = addPreferenceSwitch("Haptics", preferences.haptics,
                                       [](models::Preferences& p, bool on) { p.haptics = on; })}));
  packGroup(std::move(behaviour));
}

}  // namespace zelvo::ui
