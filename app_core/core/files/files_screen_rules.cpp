// What the file manager's screen shows and how its keys and menus answer, without widgets.
#include "core/files/files_screen_rules.h"

#include "core/files/files_words.h"
#include "core/files/folder_rules.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/file_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::files {

// A case whose condition fails breaks to the nullopt at the end and does not try another key.
// Modifiers that a case does not test are ignored: Ctrl+Shift+C still copies, and Shift+Down gives
// the same stepDown as Down, so the command itself does not tell whether Shift was held.
std::optional<ListCommand> listCommandFor(KeyPress press, const ListFacts& facts) {
  const bool ctrl = press.ctrl;
  const bool ops = facts.fileOps;
  switch (press.key) {
    case ListKey::a:
      if (ctrl) return ListCommand::selectAll;
      break;
    case ListKey::c:
      if (ctrl && ops) return ListCommand::copy;
      break;
    case ListKey::x:
      if (ctrl && ops) return ListCommand::cut;
      break;
    case ListKey::v:
      if (ctrl && ops) return ListCommand::paste;
      break;
    case ListKey::n:
      // Ctrl+N without Shift gives no command here and stays with the page.
      if (ctrl && press.shift && ops) return ListCommand::newFolder;
      break;
    case ListKey::del:
      if (ops && facts.chosen > 0) return ListCommand::remove;
      break;
    case ListKey::f2:
      // A rename needs exactly one entry, whereas Delete above takes any number from one up.
      if (ops && facts.chosen == 1) return ListCommand::rename;
      break;
    case ListKey::enter:
      if (facts.chosen == 1) return ListCommand::activate;
      if (facts.chosen > 1) return ListCommand::downloadChosen;
      break;
    case ListKey::keypadEnter:
      if (facts.chosen == 1) return ListCommand::activate;
      break;
    case ListKey::backspace:
      if (!facts.atRoot) return ListCommand::upFolder;
      break;
    case ListKey::f5:
      return ListCommand::refresh;
    case ListKey::escape:
      if (facts.chosen > 0) return ListCommand::clearSelection;
      break;
    case ListKey::down:
      return ListCommand::stepDown;
    case ListKey::up:
      return ListCommand::stepUp;
    case ListKey::other:
      break;
  }
  return std::nullopt;
}

// The letter is joined on as given, so callers pass the capital they want to see.
std::string ctrlHint(char letter) { return std::string("Ctrl") + "+" + letter; }

// The size test comes before front(), so an empty `chosen` is never read. Without file operations
// the menu ends after Download, which leaves at most two rows.
std::vector<MenuRow> rowMenu(const std::vector<api::ApiFileEntry>& chosen, bool fileOps) {
  std::vector<MenuRow> rows;
  if (chosen.size() == 1 && chosen.front().isDir()) rows.push_back({"Open", MenuChoice::open, &icons::folder});
  rows.push_back({"Download", MenuChoice::download, &icons::arrowDownToLine, "Enter"});
  if (!fileOps) return rows;
  rows.push_back({"Copy", MenuChoice::copy, &icons::copyPages, ctrlHint('C')});
  rows.push_back({"Cut", MenuChoice::cut, &icons::scissors, ctrlHint('X')});
  if (chosen.size() == 1) rows.push_back({"Rename", MenuChoice::rename, &icons::pencil, "F2"});
  rows.push_back({"Delete", MenuChoice::remove, &icons::trash, "Del", true});
  return rows;
}

std::vector<MenuRow> backgroundMenu(bool fileOps, std::optional<std::size_t> clipboardCount) {
  std::vector<MenuRow> rows;
  // Paste needs a clipboard to exist, not a count above zero: an engaged count of 0 would still
  // make the row "Paste 0".
  if (fileOps && clipboardCount) {
    rows.push_back({"Paste " + std::to_string(*clipboardCount), MenuChoice::paste, &icons::clipboard, ctrlHint('V')});
  }
  rows.push_back({"Upload files", MenuChoice::upload, &icons::upArrow});
  rows.push_back({"Upload a folder", MenuChoice::uploadFolder, &icons::folder});
  if (fileOps) rows.push_back({"New folder", MenuChoice::mkdir, &icons::plusSign});
  rows.push_back({"Refresh", MenuChoice::refresh, &icons::restartArrow});
  return rows;
}

std::string titleTail(const std::optional<std::string>& phoneName) {
  return " · " + phoneName.value_or("This phone");
}

// Trimming comes before the checks, so " .. " is refused just like "..". Spaces inside a name
// stay, and "..." passes because only the exact one-dot and two-dot names are barred.
std::optional<std::string> acceptedName(std::string_view typed) {
  const std::string name(trimWhitespace(typed));
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  return name;
}

// Only folders are blank; a file of zero bytes still gets its size from Fmt::bytes.
std::string sizeText(const api::ApiFileEntry& entry) { return entry.isDir() ? std::string() : Fmt::bytes(entry.size()); }

std::string modifiedText(const api::ApiFileEntry& entry, bool compact, const TimeZone& zone) {
  const std::optional<Instant> at = entry.modTime();
  // The blank and the dash stand for a missing time only. A folder that has a time shows it as a
  // file does.
  if (!at) return entry.isDir() ? std::string() : std::string("–");
  if (compact) return Fmt::date(*at, zone);
  return Fmt::date(*at, zone) + ", " + Fmt::clock(*at, zone);
}

std::string rowLabel(const api::ApiFileEntry& entry, const TimeZone& zone) {
  // A folder's label leaves out its time even when it has one.
  if (entry.isDir()) return entry.name() + ", folder";
  std::string label = entry.name() + ", " + Fmt::bytes(entry.size());
  if (const std::optional<Instant> at = entry.modTime()) label += " · " + Fmt::date(*at, zone);
  return label;
}

const IconSpec& iconFor(const api::ApiFileEntry& entry) {
  if (entry.isDir()) return icons::folder;
  switch (models::fileKindFor(entry.name())) {
    case models::FileKind::image:
      return icons::picture;
    case models::FileKind::audio:
      return icons::musicNote;
    case models::FileKind::document:
      break;
  }
  // Documents break out of the switch to get here, and so would a kind without a case of its own.
  return icons::document;
}

std::string noMatchNotice(std::string_view filter) { return "Nothing here is called \"" + std::string(filter) + "\"."; }

std::string pasteBarText(const models::FileClipboard& clipboard) {
  const char* verb = clipboard.move ? " cut" : " copied";
  // The single path is named by its last segment; any other number, zero included, goes through
  // countText.
  if (clipboard.paths.size() == 1) return lastSegment(clipboard.paths.front()) + verb;
  return countText(clipboard.paths.size()) + verb;
}

// With 3 shown, 3 chosen ticks the box and 1 chosen makes it mixed. The test for shown > 0 keeps
// an empty list from being ticked, since 0 >= 0 would hold; with nothing shown but 2 chosen, the
// box is mixed.
HeadCheck headCheck(std::size_t chosen, std::size_t shown) {
  if (shown > 0 && chosen >= shown) return {true, false};
  return {false, chosen > 0};
}

}  // namespace zelvo::files
