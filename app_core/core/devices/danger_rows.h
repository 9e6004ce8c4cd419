#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/endpoint_types.h"
#include "core/models/cloud_phone.h"

namespace zelvo::devices {

// How much a step destroys; it colours the row's icon.
enum class DangerSeverity { mild, erases, ends };

enum class DangerStep { reset, factoryReset, remove };

// One row of a phone's reset-and-delete group, from the phone record alone.
struct DangerRowFacts {
  DangerStep step;
  std::string title;
  std::string description;
  DangerSeverity severity;
  bool enabled = false;
  std::optional<std::string> reason;  // shown in place of the description while disabled

  // The line under the title.
  const std::string& subtitle() const { return !enabled && reason ? *reason : description; }
  bool operator==(const DangerRowFacts&) const = default;
};

// Reset phone, Factory reset, Delete phone, in this order.
std::vector<DangerRowFacts> dangerRows(const models::CloudPhone& phone);

// The toast once the service started a reset, by the mode it reports.
std::string resetStartedText(api::ResetMode reported, std::string_view phoneName);
// The toast when the service refused a reset or delete.
std::string resetRefusalText(std::string_view code, const std::string& message);

// What the confirmation sheets ask.
struct DangerQuestion {
  std::string title;
  std::string message;
  std::string confirmLabel;
  std::optional<std::string> note;
  bool typeName = false;  // the phone's name must be typed to confirm
};
DangerQuestion resetQuestion(std::string_view phoneName);
DangerQuestion factoryResetQuestion(std::string_view phoneName);
DangerQuestion deleteQuestion(std::string_view phoneName);

}  // namespace zelvo::devices
