#include "core/util/shortcut_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/desktop/desktop_keys.h"

namespace zelvo {
namespace {

std::vector<std::string> titlesOf(const ShortcutContext& context) {
  std::vector<std::string> titles;
  for (const auto& group : context.groups) titles.push_back(group.title);
  return titles;
}

// Where each description appears, as "group: description" over all contexts.
std::vector<std::string> placesOf(const std::vector<ShortcutContext>& contexts, const std::string& description) {
  std::vector<std::string> places;
  for (const auto& context : contexts) {
    for (const auto& group : context.groups) {
      for (const auto& row : group.rows) {
        if (row.description == description) places.push_back(group.title + ": " + chordText(row.chord));
      }
    }
  }
  return places;
}

TEST(ShortcutTable, TheWholeAppHasTwoTitledContexts) {
  const auto contexts = shortcutContexts(false);
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(contexts[0].title, "In the app");
  EXPECT_EQ(contexts[1].title, "With a phone open");
  EXPECT_EQ(titlesOf(contexts[0]), (std::vector<std::string>{"Go to", "Phones", "Text and help"}));
  EXPECT_EQ(titlesOf(contexts[1]), (std::vector<std::string>{"Phone buttons", "Text and screenshots", "Window"}));
  EXPECT_EQ(placesOf(contexts, "This list"), std::vector<std::string>{"Text and help: Ctrl + / or F1"});

  const ShortcutRow goTo = contexts[0].groups[0].rows[0];
  EXPECT_EQ(goTo.chord, (KeyChord{"Ctrl", "1 \u2013 6"}));
  EXPECT_EQ(goTo.description, "Phones, Store, Wallet, Proxies, Learn, Support");
  EXPECT_EQ(placesOf(contexts, "Get a new phone"), std::vector<std::string>{"Phones: Ctrl + N"});
  EXPECT_EQ(placesOf(contexts, "Close the page on top"), std::vector<std::string>{"Phones: Ctrl + W"});
  EXPECT_EQ(placesOf(contexts, "Refresh"), std::vector<std::string>{"Phones: Ctrl + R or F5"});
  EXPECT_EQ(placesOf(contexts, "Rotate"), std::vector<std::string>{"Phone buttons: Ctrl + Shift + R"});

  std::size_t rows = 0;
  for (const auto& context : contexts) {
    for (const auto& group : context.groups) rows += group.rows.size();
  }
  EXPECT_EQ(rows, 13u + 14u);
}

TEST(ShortcutTable, WithAPhoneOpenOnlyItsChordsUntitled) {
  const auto contexts = shortcutContexts(true);
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_FALSE(contexts[0].title.has_value());
  EXPECT_EQ(titlesOf(contexts[0]), (std::vector<std::string>{"Phone buttons", "Text and screenshots", "Window"}));
  EXPECT_EQ(contexts[0].groups[2].rows.back(), (ShortcutRow{{"Ctrl", "/", "or", "F1"}, "This list"}));
  EXPECT_EQ(placesOf(contexts, "Volume up or down"),
            std::vector<std::string>{"Phone buttons: Ctrl + Up or Ctrl + Down"});
  // The rotate chord is read afresh from the viewer's keys, never shared.
  EXPECT_EQ(contexts[0].groups[0].rows[5].chord, DesktopKeys::rotateKeys());
}

TEST(ShortcutTable, ChordsJoinKeysWithPlusButNeverRightAfterOr) {
  using Kind = ChordPiece::Kind;
  EXPECT_EQ(chordPieces({"Ctrl", "Up", "or", "Ctrl", "Down"}),
            (std::vector<ChordPiece>{{Kind::key, "Ctrl"},
                                     {Kind::plus, "+"},
                                     {Kind::key, "Up"},
                                     {Kind::alternative, "or"},
                                     {Kind::key, "Ctrl"},
                                     {Kind::plus, "+"},
                                     {Kind::key, "Down"}}));
  const struct {
    KeyChord chord;
    const char* text;
  } cases[] = {
      {{"Ctrl", "Up", "or", "Ctrl", "Down"}, "Ctrl + Up or Ctrl + Down"},
      {{"Ctrl", "R", "or", "F5"}, "Ctrl + R or F5"},
      {{"Ctrl", "Shift", "Tab"}, "Ctrl + Shift + Tab"},
      {{"Right-click"}, "Right-click"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(chordText(c.chord), c.text);
  }
}

TEST(ShortcutTable, ColumnsStandSideBySideFrom720WithMoreThanOneContext) {
  EXPECT_FALSE(shortcutColumnsSideBySide(719.9, 2));
  EXPECT_TRUE(shortcutColumnsSideBySide(720, 2));
  EXPECT_FALSE(shortcutColumnsSideBySide(1200, 1));
}

}  // namespace
}  // namespace zelvo
