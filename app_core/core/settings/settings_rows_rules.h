#pragma once

#include <optional>
#include <string>

#include "core/models/app_release.h"
#include "core/models/notification_settings.h"
#include "core/models/preferences.h"

namespace zelvo::settings {

// The update state the "Updates" row reads.
struct UpdateFacts {
  std::optional<double> progress;         // a download running, 0..1
  std::optional<std::string> downloaded;  // a version downloaded and waiting for a restart
  bool restarting = false;
  bool checking = false;
  std::optional<models::UpdateCheck> lastCheck;
  std::string releaseVersion;  // the last release's version
  bool updateAvailable = false;
};

// The row's status line, first matching case first; none before any check.
std::optional<std::string> updateStatusLine(const UpdateFacts& facts);

enum class UpdateAction { none, restart, check };
struct UpdateButton {
  std::string label;
  std::optional<std::string> semanticLabel;
  UpdateAction action = UpdateAction::none;
  bool operator==(const UpdateButton&) const = default;
};
UpdateButton updateButton(const UpdateFacts& facts);

// The "Back button" row: fixed to the controls-first action, disabled, while the control button is hidden.
struct BackRow {
  models::BackAction shown;
  std::string status;
  bool enabled = true;
  bool operator==(const BackRow&) const = default;
};
BackRow backRow(models::ControlStyle style, models::BackAction stored);

// "Edge tab: A small tab tucked into the screen edge."
std::string controlStyleExplanation(models::ControlStyle style);

// The "Open log" row's explanation, with or without a log file.
std::string diagnosticsExplanation(bool hasLogFile);

// A category's switch in one channel: a missing entry reads on; while the channel is off the switch is inert, and
// shows off in the dialog (`offWhileInert`) or its stored value on the full page.
struct CategorySwitch {
  bool value = true;
  bool enabled = true;
  bool operator==(const CategorySwitch&) const = default;
};
CategorySwitch categorySwitch(bool channelOn, const models::NotificationSettings::Switches& entries,
                              models::NotificationCategory category, bool offWhileInert);

}  // namespace zelvo::settings
