/*
 * Checks the sidebar's phone list: how phones are laid out under groups, which of them a search
 * keeps, when a tap on a group renames it, and what the labels say. The layout, search and label
 * functions work from their arguments, whereas GroupTapRule carries the last tap from call to call
 * and reads the time from a clock the test moves. Expected label parts come from device_words, so
 * the label test checks how they are joined and not their wording.
 */
#include "core/shell/sidebar_groups.h"

#include <gtest/gtest.h>

#include "core/models/device_words.h"
#include "core/util/virtual_clock.h"

namespace zelvo::shell {
namespace {

using models::CloudPhone;
using models::DeviceGroup;

// An empty name or plan is filled in, giving "Phone a" and "Lite" for id a, while an empty code
// stays empty.
CloudPhone sidebarGroupsPhone(std::string id, std::string name = {}, std::string code = {}, std::string plan = {}) {
  CloudPhone phone;
  phone.id = id;
  phone.name = name.empty() ? "Phone " + id : name;
  phone.code = code;
  phone.plan.name = plan.empty() ? "Lite" : plan;
  return phone;
}

std::vector<std::string> sidebarGroupsIds(const std::vector<CloudPhone>& phones) {
  std::vector<std::string> out;
  for (const CloudPhone& phone : phones) out.push_back(phone.id);
  return out;
}

TEST(SidebarGroupsTest, EntriesFollowTheGroupsThenTheLoosePhones) {
  const CloudPhone a = sidebarGroupsPhone("a"), b = sidebarGroupsPhone("b"), c = sidebarGroupsPhone("c");
  const DeviceGroup work{"g1", "Work", {"a", "b"}, "teal"};
  const DeviceGroup lab{"g2", "Lab", {"b"}, "mauve"};  // a colour not in the table
  struct Case {
    const char* name;
    std::vector<DeviceGroup> groups;
    // Runs parallel to groups: inGroup[i] holds the phones of groups[i].
    std::vector<std::vector<CloudPhone>> inGroup;
    std::vector<CloudPhone> ungrouped;
    std::vector<std::string> names;
    std::vector<std::string> keys;
    bool hint;
  };
  // With no group there is a single entry, All phones, and the hint is on even without phones.
  // Once a group exists the hint goes, and Not in a group appears just when some phone is loose.
  const Case cases[] = {
      {"no group: every phone under All phones", {}, {}, {a, b, c}, {"All phones"}, {"_all"}, true},
      {"no group and no phone", {}, {}, {}, {"All phones"}, {"_all"}, true},
      {"groups and a loose phone", {work, lab}, {{a, b}, {b}}, {c}, {"Work", "Lab", "Not in a group"},
       {"g1", "g2", "_ungrouped"}, false},
      {"every phone in a group", {work}, {{a, b}}, {}, {"Work"}, {"g1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SidebarGroupList list = sidebarGroupList(c.groups, c.inGroup, c.ungrouped);
    std::vector<std::string> names, keys;
    for (const SidebarGroupEntry& entry : list.entries) {
      names.push_back(entry.name);
      keys.push_back(entry.key);
      EXPECT_EQ(entry.loose, entry.id == "_ungrouped");
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(list.hint, c.hint);
  }

  const SidebarGroupList twice = sidebarGroupList({work, lab}, {{a, b}, {b}}, {c});
  EXPECT_EQ(sidebarGroupsIds(twice.entries[0].phones), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sidebarGroupsIds(twice.entries[1].phones), (std::vector<std::string>{"b"})) << "a phone in two groups";
  EXPECT_EQ(twice.entries[0].color, 0xFF12A594u);
  EXPECT_EQ(twice.entries[1].color, std::nullopt) << "an unknown colour key";
  EXPECT_EQ(twice.entries[2].phones.size(), 1u);
}

TEST(SidebarGroupsTest, SearchMatchesNameCodeAndPlanIgnoringCase) {
  const std::vector<CloudPhone> phones{sidebarGroupsPhone("1", "Work Pixel", "ZX-100", "Lite"),
                                       sidebarGroupsPhone("2", "Lab", "ab-777", "Gamer Pro"),
                                       sidebarGroupsPhone("3", "Backup", "QQ-1", "Lite")};
  struct Case {
    const char* search;
    std::vector<std::string> ids;
  };
  // The search is trimmed and may match anywhere in a field: b finds the end of Lab and the start
  // of Backup. One matching field out of name, code and plan is enough, and the phones found keep
  // the order of the list.
  const Case cases[] = {
      {"   ", {"1", "2", "3"}},  // blanks list everything
      {" lab ", {"2"}},
      {"ZX-1", {"1"}},            // device code
      {"AB-7", {"2"}},            // device code, either case
      {"gamer", {"2"}},           // plan name
      {"LITE", {"1", "3"}},       // plan name, list order kept
      {"b", {"2", "3"}},
      {"nothing here", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(sidebarGroupsIds(sidebarMatches(phones, c.search)), c.ids);
  }
}

TEST(SidebarGroupsTest, SearchFoldsCaseInEveryScriptAsThePhoneListDoes) {
  const std::vector<CloudPhone> phones{
      sidebarGroupsPhone("1", "Ärztin Büro", "ÉC-1", "Lite"), sidebarGroupsPhone("2", "Москва", "M-2", "Ультра"),
      sidebarGroupsPhone("3", "ΣΟΦΙΑ", "S-3", "Lite"), sidebarGroupsPhone("4", "Istanbul", "I-4", "Lite")};
  struct Case {
    const char* search;
    std::vector<std::string> ids;
  };
  // Both the search and the phone's fields must be folded: BÜRO has to find Büro, and σοφια has to
  // find ΣΟΦΙΑ. Folding one side alone would miss some of these.
  const Case cases[] = {
      {"ärztin", {"1"}},  // Latin with marks, typed in lower case
      {"BÜRO", {"1"}},    // and in upper case
      {"éc-", {"1"}},     // device code
      {"МОСКВА", {"2"}},  // Cyrillic
      {"ультра", {"2"}},  // plan name
      {"софия", {}},      // Cyrillic letters never match Greek ones
      {"σοφια", {"3"}},   // Greek
      {"istanbul", {"4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(sidebarGroupsIds(sidebarMatches(phones, c.search)), c.ids);
  }
}

TEST(SidebarGroupsTest, ASecondTapWithin450msOnARealGroupRenames) {
  VirtualClock clock;
  using Outcome = GroupTapRule::Outcome;
  GroupTapRule rule(clock);
  EXPECT_EQ(rule.tap("g1", true), Outcome::open);
  clock.advance(std::chrono::milliseconds(449));
  EXPECT_EQ(rule.tap("g1", true), Outcome::rename);
  // Without that clearing, a third quick tap would rename once more. This tap is itself recorded
  // and starts the wait measured next.
  EXPECT_EQ(rule.tap("g1", true), Outcome::open) << "the record is cleared by a rename";

  clock.advance(std::chrono::milliseconds(450));
  // The limit is exclusive: 449 ms renamed above, 450 does not.
  EXPECT_EQ(rule.tap("g1", true), Outcome::open) << "450 ms is too late";

  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(rule.tap("g1", true), Outcome::open);
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(rule.tap("g2", true), Outcome::open) << "another group";
  clock.advance(std::chrono::milliseconds(100));
  // g1 was tapped 200 ms ago, but g2 came between. Only the latest tap is remembered, so the
  // earlier one no longer counts.
  EXPECT_EQ(rule.tap("g1", true), Outcome::open);

  clock.advance(std::chrono::seconds(1));
  // Passing false marks a group that can't be renamed, so two taps 100 ms apart both open.
  EXPECT_EQ(rule.tap("_ungrouped", false), Outcome::open);
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(rule.tap("_ungrouped", false), Outcome::open) << "a pseudo-group only opens again";
}

TEST(SidebarGroupsTest, GroupLabelsCarryTheCountWhenKnown) {
  EXPECT_EQ(sidebarGroupLabel("Work", 3), "Work, 3 phones");
  // An unknown count drops the whole count part, not just the number.
  EXPECT_EQ(sidebarGroupLabel("Work", std::nullopt), "Work");
}

TEST(SidebarGroupsTest, PhoneLabelsJoinTheirParts) {
  VirtualClock clock;
  // One instant serves the phone's dates, the expected words and the labels, so they all count the
  // same ten days.
  const Instant now = clock.now();
  CloudPhone base = sidebarGroupsPhone("p", "Lab", "LB-1", "Gamer");
  base.status = models::DeviceStatus::online;
  base.renews = now + std::chrono::hours(24 * 10);
  base.daysLeft = 10;
  base.autoRenew = false;
  const std::string state = models::deviceStateWord(base, true, now);
  const std::string sentence = models::deviceTimeSentence(base, now).value_or("");
  // An empty sentence would leave a bare comma in the expected labels.
  ASSERT_FALSE(sentence.empty());

  CloudPhone shared = base;
  shared.sharedFrom = models::SharedFrom{"s1", "owner@x.test"};
  const std::string sharedSentence = models::deviceTimeSentence(shared, now).value_or("");
  CloudPhone renewing = base;
  renewing.autoRenew = true;
  const std::string renewingSentence = models::deviceTimeSentence(renewing, now).value_or("");
  // The renewing case below expects no extra word for autoRenew, which holds up only if the
  // sentence already says it.
  ASSERT_TRUE(renewingSentence.starts_with("Renews")) << renewingSentence;

  struct Case {
    const char* name;
    CloudPhone phone;
    PhoneRowFacts facts;
    std::string label;
  };
  // Parts come in a fixed order: name, plan, state, time sentence, then any notes. The plan is
  // named when the facts ask for it, so the plain label leaves out Gamer.
  const Case cases[] = {
      {"plain", base, {}, "Lab, " + state + ", " + sentence},
      {"with its plan", base, {.plan = true}, "Lab, Gamer plan, " + state + ", " + sentence},
      {"shared with the user", shared, {}, "Lab, " + state + ", " + sharedSentence + ", Shared with you"},
      {"transfer offered, in a window", base, {.transferOffered = true, .inWindow = true},
       "Lab, " + state + ", " + sentence + ", transfer offered, open in a window"},
      {"renewing, said by its sentence alone", renewing, {}, "Lab, " + state + ", " + renewingSentence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sidebarPhoneLabel(c.phone, c.facts, now), c.label);
  }
}

}  // namespace
}  // namespace zelvo::shell
