#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/preferences.h"
#include "core/util/clock.h"

namespace zelvo::shell {

// One foldable entry of the sidebar's group list.
struct SidebarGroupEntry {
  std::string id;    // a group id, or "_ungrouped" for "All phones" and "Not in a group"
  std::string name;
  std::vector<models::CloudPhone> phones;
  std::optional<std::uint32_t> color;  // ARGB
  bool loose = false;                  // a pseudo-group
  std::string key;                     // its place in the open set: the id, "_all" for "All phones"
};

struct SidebarGroupList {
  std::vector<SidebarGroupEntry> entries;
  bool hint = false;  // the account has no group: the hint under "All phones"
};

inline constexpr std::string_view kGroupsHint =
    "Group phones to keep them apart: Work, Testing, a client. Make one with the + above.";
inline constexpr std::string_view kAllPhonesKey = "_all";

// The groups in order with their phones (`inGroup` of each, in list order), then "All phones" when there is no
// group, or "Not in a group" when some phone is in none.
SidebarGroupList sidebarGroupList(const std::vector<models::DeviceGroup>& groups,
                                  const std::vector<std::vector<models::CloudPhone>>& inGroup,
                                  const std::vector<models::CloudPhone>& ungrouped);
// The phones whose name, device code or plan name contains the trimmed text, ignoring case; all for blanks.
std::vector<models::CloudPhone> sidebarMatches(const std::vector<models::CloudPhone>& phones, std::string_view search);
// The group row's name for assistive technology.
std::string sidebarGroupLabel(const std::string& name, std::optional<std::size_t> count);

// What a phone row says to assistive technology.
struct PhoneRowFacts {
  bool plan = false;
  bool transferOffered = false;
  bool inWindow = false;
};
std::string sidebarPhoneLabel(const models::CloudPhone& phone, PhoneRowFacts facts, Instant now);

// A second tap on the same real group within 450 ms starts renaming it; any other tap opens the group.
class GroupTapRule {
 public:
  static constexpr std::chrono::milliseconds kDoubleTap{450};
  enum class Outcome { open, rename };

  explicit GroupTapRule(const Clock& clock) : clock_(clock) {}
  Outcome tap(const std::string& id, bool realGroup);

 private:
  struct Tap {
    std::string id;
    MonotonicTime at;
  };
  const Clock& clock_;
  std::optional<Tap> last_;
};

}  // namespace zelvo::shell
