#pragma once

#include <filesystem>
#include <string_view>

#include "core/util/unique_fd.h"

namespace zelvo {

// Creates the folder with its parents when missing (mode 0700) and makes sure it is a folder owned by this user that
// nobody else may enter. False when it cannot be made so; the caller then keeps nothing there.
bool ensurePrivateFolder(const std::filesystem::path& folder);

// Opens a file for appending, creating it with mode 0600; an existing file is narrowed to 0600. Invalid on failure.
UniqueFd openPrivateAppend(const std::filesystem::path& file);

// Writes all of the text with one append; false when not everything was written.
bool appendText(const UniqueFd& fd, std::string_view text);

}  // namespace zelvo
