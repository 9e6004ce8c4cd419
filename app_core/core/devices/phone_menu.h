#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/theme/icons/icon_spec.h"

namespace zelvo::devices {

// What an entry of a phone's menu or ring leads to.
enum class PhoneMenuStep {
  open,
  files,
  restart,
  powerOff,
  start,
  lock,
  rename,
  settings,
  renew,
  sharing,
  transfer,
  reportProblem,
  leave,
  resetAndDelete,
  more,
};

// One entry of a phone's menu, worked out once when the menu opens.
struct PhoneMenuEntry {
  PhoneMenuStep step;
  std::string label;
  const IconSpec* icon = nullptr;
  std::optional<std::string> shortName;
  bool quick = false;  // an icon button of the row on top
  bool enabled = true;
  std::optional<std::string> reason;  // only while disabled
  bool destructive = false;
};

// What the menu reads of the app state beside the phone.
struct PhoneMenuFacts {
  bool lockOffered = true;      // no lock request met a missing route
  bool lockUnavailable = false;  // this phone answered that it cannot be locked
  bool sharingAvailable = false;
};

// The entries in menu order, quick ones included; rows that do not apply are left out.
std::vector<PhoneMenuEntry> phoneMenuEntries(const models::CloudPhone& phone, const PhoneMenuFacts& facts, Instant now);
// The menu's title line: "Lab phone · Setting up 42%".
std::string phoneMenuTitle(const models::CloudPhone& phone, Instant now);

// One button of the ring over a resting pointer.
struct PhoneRingEntry {
  PhoneMenuStep step;
  std::string label;
  const IconSpec* icon = nullptr;
  bool active = true;
};

// The ring's buttons in order; none for an unknown phone or one whose record is not settled yet.
std::vector<PhoneRingEntry> phoneRingEntries(const models::CloudPhone* phone, bool settled);

}  // namespace zelvo::devices
