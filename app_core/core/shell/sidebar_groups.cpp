/*
 * Builds what the sidebar's phone list shows and says: the foldable groups, the phones a search
 * keeps, and the spoken labels of both kinds of row. The functions work on lists passed in and
 * return copies, so a result stays usable after the inputs change. GroupTapRule alone holds state
 * between calls, the last tap, which it needs to tell a double tap from two single ones.
 */
#include "core/shell/sidebar_groups.h"

#include "core/devices/phone_groups.h"
#include "core/devices/visible_phones.h"
#include "core/models/device_words.h"
#include "core/theme/phone_signs.h"
#include "core/util/trim.h"

namespace zelvo::shell {

using models::CloudPhone;

SidebarGroupList sidebarGroupList(const std::vector<models::DeviceGroup>& groups,
                                  const std::vector<std::vector<CloudPhone>>& inGroup,
                                  const std::vector<CloudPhone>& ungrouped) {
  SidebarGroupList list;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const models::DeviceGroup& group = groups[i];
    std::optional<std::uint32_t> color;
    if (auto known = devices::GroupColors::of(group.color)) color = known->argb;
    // A group beyond the end of inGroup gets an empty phone list instead of an out-of-range read:
    // three groups with two lists leave the third empty.
    list.entries.push_back({group.id, group.name, i < inGroup.size() ? inGroup[i] : std::vector<CloudPhone>{}, color,
                            false, group.id});
  }
  const std::string ungroupedId = "_ungrouped";
  // Without groups the entry is added even when there are no phones. It shares the id "_ungrouped"
  // but not the key, so "All phones" and "Not in a group" keep separate places in the open set.
  if (groups.empty()) {
    list.entries.push_back({ungroupedId, "All phones", ungrouped, std::nullopt, true, std::string(kAllPhonesKey)});
    list.hint = true;
  } else if (!ungrouped.empty()) {
    list.entries.push_back({ungroupedId, "Not in a group", ungrouped, std::nullopt, true, ungroupedId});
  }
  return list;
}

std::vector<CloudPhone> sidebarMatches(const std::vector<CloudPhone>& phones, std::string_view search) {
  // Folded as the phone list folds its search: in every script, not only ASCII.
  const std::string needle = devices::lowerCased(std::string(trimWhitespace(search)));
  if (needle.empty()) return phones;
  auto holds = [&needle](const std::string& field) { return devices::holdsFolded(field, needle); };
  std::vector<CloudPhone> out;
  for (const CloudPhone& phone : phones) {
    const bool hit = holds(phone.name) || holds(phone.code) || holds(phone.plan.name);
    if (hit) out.push_back(phone);
  }
  return out;
}

std::string sidebarGroupLabel(const std::string& name, std::optional<std::size_t> count) {
  if (!count) return name;
  return name + ", " + std::to_string(*count) + " phones";
}

std::string sidebarPhoneLabel(const CloudPhone& phone, PhoneRowFacts facts, Instant now) {
  std::vector<std::string> parts{phone.name};
  if (facts.plan) parts.push_back(phone.plan.name + " plan");
  const std::string state = models::deviceStateWord(phone, true, now);
  parts.push_back(state);
  const std::optional<std::string> sentence = models::deviceTimeSentence(phone, now);
  if (sentence && *sentence != state) parts.push_back(*sentence);
  if (std::optional<std::string> share = phone.shareDescription()) parts.push_back(*share);
  if (facts.transferOffered) parts.push_back("transfer offered");
  // The time sentence may already speak of renewal, so this part is added only when no sentence
  // begins with "Renews".
  if (theme::showsRenewSign(phone) && (!sentence || !sentence->starts_with("Renews"))) {
    parts.push_back("renews automatically");
  }
  if (facts.inWindow) parts.push_back("open in a window");
  std::string label;
  for (const std::string& part : parts) {
    if (!label.empty()) label += ", ";
    label += part;
  }
  return label;
}

GroupTapRule::Outcome GroupTapRule::tap(const std::string& id, bool realGroup) {
  const MonotonicTime now = clock_.monotonicNow();
  const std::optional<Tap> previous = last_;
  last_ = Tap{id, now};
  if (previous && previous->id == id && now - previous->at < kDoubleTap && realGroup) {
    // Forgetting the pair keeps a third quick tap from renaming again: taps at 0, 300 and 600 ms
    // give open, rename, open. A gap of exactly 450 ms opens.
    last_.reset();
    return Outcome::rename;
  }
  return Outcome::open;
}

}  // namespace zelvo::shell
