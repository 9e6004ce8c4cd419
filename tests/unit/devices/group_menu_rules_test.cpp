// The rules under the group submenus and the group editor.
#include "core/devices/group_menu_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zelvo::devices {
namespace {

using models::CloudPhone;
using models::DeviceGroup;

// The texts are taken by value and moved into the phone, so callers can pass literals without an
// extra copy.
CloudPhone groupMenuPhone(std::string id, std::string name, std::string code) {
  CloudPhone phone;
  phone.id = std::move(id);
  phone.name = std::move(name);
  phone.code = std::move(code);
  return phone;
}

// The id "gone" belongs to no phone used here, yet it counts towards the 3 members expected for
// Work, since ticks are worked out from the groups alone. Lab is empty to cover a count of zero.
const std::vector<DeviceGroup> kGroupMenuGroups{
    {"g1", "Work", {"a", "b", "gone"}, "teal"},
    {"g2", "Homework", {"b"}, std::nullopt},
    {"g3", "Lab", {}, std::nullopt},
};

TEST(GroupMenuRules, TicksArePartialOrWholeOverTheGivenPhones) {
  struct Case {
    std::vector<std::string> phones;
    std::string query;
    // After id and name come whole, partial and the member count. For phones a and c, Work holds
    // only a, so it is partial; for b alone, Work and Homework are both whole. The query matches
    // anywhere in the name, so "wo" finds Homework too, while "work" still keeps both.
    std::vector<GroupTick> expected;
  } cases[] = {
      {{"a", "c"},
       "",
       {{"g1", "Work", false, true, 3}, {"g2", "Homework", false, false, 1}, {"g3", "Lab", false, false, 0}}},
      {{"b"}, "wo", {{"g1", "Work", true, false, 3}, {"g2", "Homework", true, false, 1}}},
      {{"a", "b"}, "work", {{"g1", "Work", true, false, 3}, {"g2", "Homework", false, true, 1}}},
      {{"a"}, "xyz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(groupTicks(kGroupMenuGroups, c.phones, c.query), c.expected);
  }
}

TEST(GroupMenuRules, QueryFooterAndEmptyTexts) {
  // The query is trimmed and lowercased in one step, whereas the footer below trims the typed text
  // but keeps its capitals for the new group's name.
  EXPECT_EQ(submenuQuery("  WoRk "), "work");
  EXPECT_EQ(submenuQuery("ÄRGER"), "ärger") << "letters beyond ASCII fold too";
  EXPECT_EQ(newGroupFooterText(""), "New group");
  EXPECT_EQ(newGroupFooterText("  "), "New group");
  EXPECT_EQ(newGroupFooterText(" Client X "), "New group \"Client X\"");
  EXPECT_EQ(newGroupFooterLabel(1), "New group with this phone");
  EXPECT_EQ(newGroupFooterLabel(3), "New group with these phones");
  EXPECT_EQ(groupsEmptyText(false), "No groups yet");
  EXPECT_EQ(groupsEmptyText(true), "No groups match");
}

TEST(GroupMenuRules, PhonesMatchByNameOrDeviceCode) {
  const std::vector<CloudPhone> list{groupMenuPhone("1", "Lab bench", "ZX-100"), groupMenuPhone("2", "Sales", "QA-7")};
  // Reduces the matches to their ids, which keeps the expectations short and still checks their
  // order.
  auto ids = [&](const std::string& query) {
    std::vector<std::string> found;
    for (const CloudPhone& phone : phonesMatching(list, query)) found.push_back(phone.id);
    return found;
  };
  EXPECT_EQ(ids(""), (std::vector<std::string>{"1", "2"}));
  // Name and code are both searched without regard to case: "bench" is found inside a name, and
  // "qa-" finds the code QA-7.
  EXPECT_EQ(ids("bench"), std::vector<std::string>{"1"});
  EXPECT_EQ(ids("qa-"), std::vector<std::string>{"2"});
  EXPECT_TRUE(ids("nothing").empty());
}

TEST(GroupMenuRules, TheEditorSavesTrimmedNamesAndListedPhonesInListOrder) {
  const std::vector<CloudPhone> list{groupMenuPhone("1", "A", "c1"), groupMenuPhone("2", "B", "c2"),
                                     groupMenuPhone("3", "C", "c3")};
  const DeviceGroup edited{"g7", "Old", {"3", "gone"}, "blue"};

  // A name of spaces only is empty once trimmed, so the save yields an error and no group, even
  // with a valid phone chosen.
  EXPECT_EQ(groupFromEditor(edited, "   ", {"1"}, list, "gNEW").error, "Give the group a name");
  EXPECT_FALSE(groupFromEditor(edited, "   ", {"1"}, list, "gNEW").group);

  // The chosen ids come as 3, 1, gone; walking the list instead gives 1, 3 and drops the id that
  // no phone has. The spare id gNEW is ignored because an existing group is being edited.
  const EditorSave kept = groupFromEditor(edited, "  Work ", {"3", "1", "gone"}, list, "gNEW");
  ASSERT_TRUE(kept.group);
  EXPECT_EQ(*kept.group, (DeviceGroup{"g7", "Work", {"1", "3"}, "blue"})) << "id and colour kept, list order";

  // With no group to edit, the passed id is used and no colour is set; a group without phones is
  // allowed.
  const EditorSave made = groupFromEditor(std::nullopt, "Testing", {}, {}, "gNEW");
  ASSERT_TRUE(made.group);
  EXPECT_EQ(*made.group, (DeviceGroup{"gNEW", "Testing", {}, std::nullopt}));

  EXPECT_EQ(chosenHeader(3), "Phones · 3 chosen");
  EXPECT_TRUE(everyPhoneChosen({"1", "2", "3"}, list));
  EXPECT_FALSE(everyPhoneChosen({"1", "3"}, list));
  EXPECT_FALSE(everyPhoneChosen({}, {})) << "no phones: nothing to clear";
}

}  // namespace
}  // namespace zelvo::devices
