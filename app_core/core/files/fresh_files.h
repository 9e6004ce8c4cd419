#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvo::files {

// A name from the phone as one local path component: "/" and NUL become "_", and an empty name, "." or ".." become
// "_", "_" and "__", so no name reaches outside the folder it is put in.
std::string localName(std::string_view name);

// The n-th candidate for `name` in `folder`: the name itself for 0, else the number in brackets before the last
// extension ("photo (1).jpg", "archive.tar (1).gz", "README (1)", ".profile (1)").
std::string freshPath(std::string folder, std::string_view name, std::uint64_t n);

// Makes a new folder named after `name` (cleaned as `localName`) right inside `folder`, at the first candidate where
// nothing is, not even a dangling link; `folder` is made first when missing. Answers the folder made. Throws
// std::filesystem::filesystem_error when the file system refuses.
std::filesystem::path makeFreshDirectory(const std::filesystem::path& folder, std::string_view name);

// Puts the finished file `finished` right inside `folder` under the first free candidate of `name` (cleaned as
// `localName`), never replacing anything: renamed there when both are on one file system, else copied into a newly
// created file, flushed, and removed again when the copy fails. Answers the file written; throws
// std::filesystem::filesystem_error when it cannot be written.
std::filesystem::path writeFreshFile(const std::filesystem::path& folder, std::string_view name,
                                     const std::filesystem::path& finished);

}  // namespace zelvo::files
