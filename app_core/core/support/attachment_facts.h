#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// What an attachment held for sending is shown as.
enum class AttachmentKind { picture, document };

// A document when the bytes are no picture we recognise and the name has a document's extension; otherwise a
// picture (a screenshot under any note, picture bytes under a document's name).
AttachmentKind attachmentKindOf(std::string_view name, const std::vector<std::uint8_t>& bytes);

// The extension after the last "." in upper case, when it has 1 to 4 characters; none otherwise (the badge then
// shows a document icon).
std::optional<std::string> fileBadgeText(std::string_view name);

// The name a save dialog suggests for a received file: the last part of its display name (which comes from the
// other side), without control or direction-changing characters, at most 255 bytes cut between characters;
// "attachment" when nothing usable is left.
std::string savedFileName(std::string_view displayName);

}  // namespace zelvo
