#pragma once

#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/theme/color.h"

namespace zelvo::models {

// The one state the list, the phone page and the indicators show for a phone.
enum class PhoneCondition { online, offline, starting, restarting, settingUp, working, maintenance, unpaid, suspended, expired };

theme::Color colorOf(PhoneCondition condition);

// The first rule that applies, from expiry and suspension through operations and maintenance to the status.
PhoneCondition conditionOf(const CloudPhone& phone, Instant now);
// The word for a busy phone ("Setting up", "Restarting", an operation's label); none when it is not busy.
std::optional<std::string> busyWordOf(const CloudPhone& phone, Instant now);
std::optional<MaintenanceWindow> activeMaintenanceOf(const CloudPhone& phone, Instant now);
// A window not active now that has not ended yet.
std::optional<MaintenanceWindow> upcomingMaintenanceOf(const CloudPhone& phone, Instant now);

// Explains a slow or frozen picture from the encoder's rate, its aim and the viewer's decoded rate.
struct FrameDiagnosis {
  double produced = 0;
  std::optional<double> target;
  std::optional<double> decoded;

  FrameDiagnosis withDecoded(std::optional<double> rate) const { return {produced, target, rate}; }
  // "30/30", or "24" without a target.
  std::string label() const;
  // Empty when healthy or when the rates cannot tell.
  std::string explanation() const;
  bool isNotable() const;

  bool operator==(const FrameDiagnosis&) const = default;
};

}  // namespace zelvo::models
