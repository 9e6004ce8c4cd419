#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/file_views.h"
#include "core/models/file_records.h"
#include "core/util/local_time.h"

namespace zelvo {
struct IconSpec;
}

namespace zelvo::files {

// Narrower than this, the file manager is compact: selection actions under the list, narrow columns, no filter.
inline constexpr int kCompactBelow = 640;
inline bool isCompactWidth(int width) { return width < kCompactBelow; }

// ---- Keys of the list ---------------------------------------------------------------------------------------------

enum class ListKey { a, c, x, v, n, del, f2, enter, keypadEnter, backspace, f5, escape, down, up, other };

struct KeyPress {
  ListKey key = ListKey::other;
  bool ctrl = false;  // Ctrl or Meta
  bool shift = false;
};

struct ListFacts {
  bool fileOps = true;
  std::size_t chosen = 0;
  bool atRoot = false;
};

enum class ListCommand {
  selectAll, copy, cut, paste, newFolder, remove, rename, activate, downloadChosen, upFolder, refresh, clearSelection,
  stepDown, stepUp
};

// What a key does in the list, by the first row of the table whose condition holds; none leaves the key to the
// page around the list (Escape with nothing chosen, Backspace at the root, the keypad's Enter with several chosen).
std::optional<ListCommand> listCommandFor(KeyPress press, const ListFacts& facts);

// ---- Menus ----------------------------------------------------------------------------------------------------------

enum class MenuChoice { open, download, copy, cut, rename, remove, paste, upload, uploadFolder, mkdir, refresh };

struct MenuRow {
  std::string label;
  MenuChoice value;
  const IconSpec* icon = nullptr;
  std::optional<std::string> hint;
  bool destructive = false;
};

// The menu of a row, acting on `chosen` (the row's entry made the only one when it was not chosen).
std::vector<MenuRow> rowMenu(const std::vector<api::ApiFileEntry>& chosen, bool fileOps);
// The menu of the list's empty space; `clipboardCount` is the count of paths of a clipboard of this phone.
std::vector<MenuRow> backgroundMenu(bool fileOps, std::optional<std::size_t> clipboardCount);

// "Ctrl+C" for a letter.
std::string ctrlHint(char letter);

// ---- Texts and looks ------------------------------------------------------------------------------------------------

// The part of the title after "Files": " · " and the phone's name, or "This phone" when the app has no such phone.
std::string titleTail(const std::optional<std::string>& phoneName);

// The name sheet's check: the trimmed name, or none when it is empty, ".", ".." or holds a "/".
std::optional<std::string> acceptedName(std::string_view typed);
inline constexpr std::string_view kBadName = "A name cannot be empty or have a / in it";

// A row's size column: empty for a folder.
std::string sizeText(const api::ApiFileEntry& entry);
// A row's modified column in `zone`: without a time empty for a folder and "–" for a file; the date and the clock
// wide, the date alone compact.
std::string modifiedText(const api::ApiFileEntry& entry, bool compact, const TimeZone& zone = TimeZone::local());
// What assistive technology reads for a row.
std::string rowLabel(const api::ApiFileEntry& entry, const TimeZone& zone = TimeZone::local());
// A folder, else a picture, a note or a page by the name's kind.
const IconSpec& iconFor(const api::ApiFileEntry& entry);

// The list's notice when nothing is shown.
std::string noMatchNotice(std::string_view filter);
inline constexpr std::string_view kEmptyFolder = "Nothing in this folder yet.";

// The paste bar's line: "<name> cut", "<n> items copied".
std::string pasteBarText(const models::FileClipboard& clipboard);

// The column heads' check box: ticked with every shown entry chosen, mixed with some.
struct HeadCheck {
  bool value = false;
  bool partial = false;
  bool operator==(const HeadCheck&) const = default;
};
HeadCheck headCheck(std::size_t chosen, std::size_t shown);

}  // namespace zelvo::files
