/*
 * Maps a file name to a MIME type by looking up its lower-cased extension in a fixed table.
 */
#include "core/platform/document_types.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <glib.h>

namespace zelvo {
namespace {

// Keys are in lower case without the dot, because the lookup lowers only the file name's side.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kDocumentTypes{{
    {"pdf", "application/pdf"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"zip", "application/zip"},
    {"csv", "text/csv"},
    {"txt", "text/plain"},
}};

}  // namespace

std::optional<std::string_view> documentTypeOf(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  // Skips the dot itself: "scan.final.PDF" gives "pdf" and a match, while "scan." gives an empty
  // string, which matches no entry.
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return g_ascii_tolower(c); });
  for (const auto& [known, type] : kDocumentTypes) {
    if (extension == known) {
      return type;
    }
  }
  return std::nullopt;
}

}  // namespace zelvo
