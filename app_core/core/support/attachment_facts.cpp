/*
 * Derives what is shown for an attachment from its name and bytes: picture or document, a short
 * badge, and a name for saving. The three functions share no state and do not call one another.
 * The badge and the saved name both read the name as UTF-8, but the badge limits characters while
 * the saved name limits bytes.
 */
#include "core/support/attachment_facts.h"

#include <glib.h>

#include "core/api/clients/bytes_client.h"
#include "core/platform/document_types.h"

namespace zelvo {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

bool isHidden(gunichar c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;                 // controls
  if (c == 0x200E || c == 0x200F || c == 0x061C) return true;              // direction marks
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);     // embeddings, overrides, isolates
}

}  // namespace

AttachmentKind attachmentKindOf(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  if (!api::BytesClient::imageTypeOf(bytes) && documentTypeOf(name)) return AttachmentKind::document;
  return AttachmentKind::picture;
}

std::optional<std::string> fileBadgeText(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // A name ending in "." gives an empty extension here, which the length check below turns away.
  const std::string_view extension = name.substr(dot + 1);
  if (!g_utf8_validate(extension.data(), static_cast<gssize>(extension.size()), nullptr)) return std::nullopt;
  const glong length = g_utf8_strlen(extension.data(), static_cast<gssize>(extension.size()));
  if (length < 1 || length > 4) return std::nullopt;
  gchar* upper = g_utf8_strup(extension.data(), static_cast<gssize>(extension.size()));
  std::string text(upper);
  g_free(upper);
  return text;
}

std::string savedFileName(std::string_view displayName) {
  const auto slash = displayName.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? displayName : displayName.substr(slash + 1);
  std::string name;
  const char* at = last.data();
  const char* end = last.data() + last.size();
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++at;  // a stray byte is dropped
      continue;
    }
    const char* next = g_utf8_next_char(at);
    if (!isHidden(c)) {
      // The check comes before the append, so a character is never split: with 254 bytes held, a
      // two-byte one would make 256 and ends the name.
      if (name.size() + static_cast<std::size_t>(next - at) > kMaxNameBytes) break;
      name.append(at, next);
    }
    at = next;
  }
  // "." and ".." would name directories, not a file.
  if (name.empty() || name == "." || name == "..") return "attachment";
  return name;
}

}  // namespace zelvo
