// What the file manager says about listings and phone-side operations.
#include "core/files/files_words.h"

#include <vector>

#include "core/api/api_exception.h"
#include "core/files/folder_rules.h"
#include "core/text/rune_limit.h"

namespace zelvo::files {

// Turns counts, API errors and operation results into the sentences the user reads, and works out
// how much of a name a rename selects; nothing here keeps state.
std::string countText(std::size_t n) { return n == 1 ? "1 item" : std::to_string(n) + " items"; }

std::string listingErrorText(const api::ApiException& error) {
  if (error.isDeviceNotRunning()) return "The phone is not running. Start it to see its files.";
  if (error.isFileNotFound() || error.isInvalidPath()) return "That folder is not there any more.";
  if (error.isFolderTooLarge()) return "This folder has too much in it to list here. Open one of its folders instead.";
  // Errors without a wording of their own show the message they carry.
  return error.message();
}

// Only the first failure is named with its reason. Two failed paths with the verb "moved" give "2
// items were not moved. a.txt: " and that reason.
std::optional<std::string> failureReport(const api::ApiFileOpResult& result, std::string_view verb) {
  const std::vector<api::ApiFileOpResult::Failure> failed = result.failed();
  if (failed.empty()) return std::nullopt;
  const std::string name = lastSegment(failed.front().path);
  const std::string& reason = failed.front().reason;
  if (failed.size() == 1) return name + " was not " + std::string(verb) + ": " + reason;
  return std::to_string(failed.size()) + " items were not " + std::string(verb) + ". " + name + ": " + reason;
}

int renamePreselection(const api::ApiFileEntry& entry) {
  const std::string name = entry.name();
  const std::size_t dot = name.rfind('.');
  // A dot in a folder's name starts no extension, so the whole name counts. For the file
  // "a.tar.gz" the last dot is at 5, and the 5 characters of "a.tar" are selected.
  if (entry.isDir() || dot == std::string::npos) return runeLength(name);
  return runeLength(std::string_view(name).substr(0, dot));
}

}  // namespace zelvo::files
