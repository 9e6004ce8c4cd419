#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/api/dto/file_views.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::files {

// "1 item", else "<n> items" (zero too).
std::string countText(std::size_t n);

// Why a folder could not be listed, as the list area says it.
std::string listingErrorText(const api::ApiException& error);

// The warning after some paths of a copy, move or delete failed ("moved", "copied", "deleted"); none when none did.
std::optional<std::string> failureReport(const api::ApiFileOpResult& result, std::string_view verb);

// How many characters of an entry's name a rename preselects: all of a folder's or of a name without a ".",
// otherwise those before the last ".", so the extension stays as it is.
int renamePreselection(const api::ApiFileEntry& entry);

inline constexpr std::string_view kFileOpsUnavailable =
    "This phone cannot do that yet. It comes with an update to its server.";
inline constexpr std::string_view kIntoItself = "A folder cannot go inside itself";
inline constexpr std::string_view kTryAgain = "Try again";

}  // namespace zelvo::files
