// The file manager screen's rules without widgets: its key table, its two menus, the name check and its texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/files/files_screen_rules.h"
#include "core/util/fmt.h"

namespace zelvo::files {
namespace {

using nlohmann::json;

// Like an entry from the service, with the time left out of the body when none is given. A size is
// present even for folders, so the texts below must blank it by kind and not because it is
// missing.
api::ApiFileEntry screenEntry(const std::string& name, bool folder = false, std::int64_t size = 2048,
                              std::optional<std::string> time = {}) {
  json body{{"name", name}, {"path", "/sdcard/" + name}, {"is_dir", folder}, {"size", size}};
  if (time) body["mod_time"] = *time;
  return api::ApiFileEntry(body);
}

// Puts the key hint in brackets behind the label, so comparing one list of strings checks the
// rows, their order and their hints together.
std::vector<std::string> labelsOf(const std::vector<MenuRow>& rows) {
  std::vector<std::string> labels;
  for (const MenuRow& row : rows) labels.push_back(row.label + (row.hint ? " [" + *row.hint + "]" : ""));
  return labels;
}

// An empty result means that the list leaves the key alone and something around it may handle it;
// a command means that the key is used up here.
TEST(FilesKeyTable, FirstRowWhoseConditionHoldsHandlesTheKey) {
  using enum ListKey;
  using enum ListCommand;
  struct Case {
    KeyPress press;
    ListFacts facts;
    std::optional<ListCommand> command;
  };
  const ListFacts none{.fileOps = true, .chosen = 0, .atRoot = false};
  const ListFacts one{.fileOps = true, .chosen = 1, .atRoot = false};
  const ListFacts two{.fileOps = true, .chosen = 2, .atRoot = false};
  // Two entries are chosen here on purpose: when copy, cut or delete is refused with these facts,
  // the missing file operations are the only possible cause.
  const ListFacts noOps{.fileOps = false, .chosen = 2, .atRoot = false};
  const ListFacts root{.fileOps = true, .chosen = 0, .atRoot = true};
  // The conditions differ from key to key. Copy is taken even with nothing chosen, while delete
  // then lets the key pass. Rename needs exactly one entry. Enter opens a single entry but
  // downloads several, and N needs both of its flags. Going up is refused only at the root.
  const Case cases[] = {
      {{a, true}, none, selectAll},
      {{a, false}, none, std::nullopt},
      {{c, true}, two, copy},
      {{c, true}, none, copy},  // consumed, copies nothing
      {{c, true}, noOps, std::nullopt},
      {{x, true}, two, cut},
      {{x, true}, noOps, std::nullopt},
      {{v, true}, none, paste},
      {{v, true}, noOps, std::nullopt},
      {{n, true, true}, none, newFolder},
      {{n, true, false}, none, std::nullopt},
      {{n, true, true}, noOps, std::nullopt},
      {{del}, two, remove},
      {{del}, none, std::nullopt},
      {{del}, noOps, std::nullopt},
      {{f2}, one, rename},
      {{f2}, two, std::nullopt},
      {{f2}, ListFacts{.fileOps = false, .chosen = 1}, std::nullopt},
      {{enter}, one, activate},
      {{keypadEnter}, one, activate},
      {{enter}, two, downloadChosen},
      {{keypadEnter}, two, std::nullopt},  // the keypad's Enter downloads nothing with several chosen
      {{enter}, none, std::nullopt},
      {{backspace}, none, upFolder},
      {{backspace}, root, std::nullopt},  // the page hears it
      {{f5}, none, refresh},
      {{escape}, two, clearSelection},
      {{escape}, none, std::nullopt},  // the side panel or page hears it
      {{down}, none, stepDown},
      {{up, false, true}, two, stepUp},
      {{other, true}, two, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.press.key) << " ctrl " << c.press.ctrl
                                    << " chosen " << c.facts.chosen << " ops " << c.facts.fileOps);
    EXPECT_EQ(listCommandFor(c.press, c.facts), c.command);
  }
}

// The menus are built from what is possible now: rows that cannot apply are left out, not shown
// disabled.
TEST(FilesMenus, RowAndBackgroundMenusFollowTheFileOperationsAndTheClipboard) {
  const std::vector<api::ApiFileEntry> oneFolder{screenEntry("DCIM", true)};
  const std::vector<api::ApiFileEntry> twoFiles{screenEntry("a.txt"), screenEntry("b.png")};
  struct Case {
    std::vector<MenuRow> rows;
    std::vector<std::string> labels;
  };
  // Open and Rename make sense for one entry only, so both vanish for two files. Without file
  // operations the row menu keeps just what reads from the phone. The background menu then drops
  // New folder, and Paste too even though three items wait on the clipboard; an empty clipboard
  // drops Paste alone.
  const Case cases[] = {
      {rowMenu(oneFolder, true),
       {"Open", "Download [Enter]", "Copy [Ctrl+C]", "Cut [Ctrl+X]", "Rename [F2]", "Delete [Del]"}},
      {rowMenu(twoFiles, true), {"Download [Enter]", "Copy [Ctrl+C]", "Cut [Ctrl+X]", "Delete [Del]"}},
      {rowMenu(oneFolder, false), {"Open", "Download [Enter]"}},
      {rowMenu(twoFiles, false), {"Download [Enter]"}},
      {backgroundMenu(true, 3u), {"Paste 3 [Ctrl+V]", "Upload files", "Upload a folder", "New folder", "Refresh"}},
      {backgroundMenu(true, std::nullopt), {"Upload files", "Upload a folder", "New folder", "Refresh"}},
      {backgroundMenu(false, 3u), {"Upload files", "Upload a folder", "Refresh"}},
  };
  for (const Case& c : cases) EXPECT_EQ(labelsOf(c.rows), c.labels);
  // Only Delete is destructive, and every row has its icon.
  for (const MenuRow& row : rowMenu(oneFolder, true)) {
    // Comparing the two truths checks both directions at once: Delete must be marked, and no other
    // row of this menu may be.
    EXPECT_EQ(row.destructive, row.value == MenuChoice::remove) << row.label;
    EXPECT_NE(row.icon, nullptr) << row.label;
  }
}

TEST(FilesNameCheck, RefusesEmptyDotsAndSlashesAndTrimsTheRest) {
  struct Case {
    std::string typed;
    std::optional<std::string> name;
  };
  // Blanks are trimmed before the checks, so " .. " is refused just as ".." would be. Only the
  // names of exactly one or two dots are special: "..." and ".hidden" pass. A slash anywhere
  // refuses the name, since it would point into another folder.
  const Case cases[] = {
      {"", std::nullopt},          {"   ", std::nullopt},        {".", std::nullopt},
      {" .. ", std::nullopt},      {"a/b", std::nullopt},        {"/", std::nullopt},
      {"  Holiday  ", "Holiday"},  {"...", "..."},               {".hidden", ".hidden"},
      {"Café notes", "Café notes"},
  };
  // The quotes in the message make a case of blanks visible when it fails.
  for (const Case& c : cases) EXPECT_EQ(acceptedName(c.typed), c.name) << '"' << c.typed << '"';
}

TEST(FilesRowTexts, ColumnsAndSpokenLabelsByKindAndTime) {
  // A fixed zone keeps the expected clock times the same on every machine.
  const TimeZone zone = TimeZone::utc();
  const api::ApiFileEntry timed = screenEntry("song.mp3", false, 1536, "2025-03-07T09:05:00Z");
  const api::ApiFileEntry untimedFile = screenEntry("notes.txt", false, 10);
  const api::ApiFileEntry untimedFolder = screenEntry("Music", true, 4096);

  // The second argument asks for the narrow form, which drops the clock time and keeps the day.
  EXPECT_EQ(modifiedText(timed, false, zone), "Mar 7, 9:05 AM");
  EXPECT_EQ(modifiedText(timed, true, zone), "Mar 7");
  // A file without a time shows a dash, but a folder without one shows nothing.
  EXPECT_EQ(modifiedText(untimedFile, false, zone), "–");
  EXPECT_EQ(modifiedText(untimedFolder, false, zone), "");
  // The folder's entry carries 4096 bytes, yet the column stays blank because folders show no
  // size.
  EXPECT_EQ(sizeText(untimedFolder), "");
  EXPECT_EQ(sizeText(timed), Fmt::bytes(1536));

  // The spoken label names the kind for a folder and the size for a file. A missing time is left
  // out altogether; the dash of the column is not read aloud.
  EXPECT_EQ(rowLabel(untimedFolder, zone), "Music, folder");
  EXPECT_EQ(rowLabel(timed, zone), "song.mp3, " + Fmt::bytes(1536) + " · Mar 7");
  EXPECT_EQ(rowLabel(untimedFile, zone), "notes.txt, " + Fmt::bytes(10));

  // The addresses are compared, so this holds only while iconFor returns a reference to a shared
  // icon for each kind and not a fresh one for each entry.
  EXPECT_EQ(&iconFor(untimedFolder), &iconFor(screenEntry("Other", true)));
  EXPECT_NE(&iconFor(timed), &iconFor(untimedFile));
  // The capitals in "JPG" must not turn a picture into a plain file.
  EXPECT_NE(&iconFor(screenEntry("a.JPG")), &iconFor(untimedFile));
}

TEST(FilesScreenTexts, NoticesBarsTitleAndHeadCheck) {
  EXPECT_EQ(noMatchNotice("zebra"), "Nothing here is called \"zebra\".");
  EXPECT_EQ(titleTail("Work phone"), " · Work phone");
  EXPECT_EQ(titleTail(std::nullopt), " · This phone");
  // The last flag separates cut from copied. One path is shown by its name, several only by their
  // count.
  EXPECT_EQ(pasteBarText({"ph", {"/sdcard/Download/a.txt"}, true}), "a.txt cut");
  EXPECT_EQ(pasteBarText({"ph", {"/sdcard/a", "/sdcard/b"}, false}), "2 items copied");

  // The arguments are how many are chosen and how many there are; the result says fully checked,
  // then partly checked. One of three is partly, three of three fully. Zero of zero is neither,
  // although the two numbers are equal, so an empty list has no ticked head.
  EXPECT_EQ(headCheck(0, 3), (HeadCheck{false, false}));
  EXPECT_EQ(headCheck(1, 3), (HeadCheck{false, true}));
  EXPECT_EQ(headCheck(3, 3), (HeadCheck{true, false}));
  EXPECT_EQ(headCheck(0, 0), (HeadCheck{false, false}));

  // 640 itself already counts as wide.
  EXPECT_TRUE(isCompactWidth(639));
  EXPECT_FALSE(isCompactWidth(640));
}

}  // namespace
}  // namespace zelvo::files
