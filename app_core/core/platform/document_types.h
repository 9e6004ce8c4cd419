#pragma once

#include <optional>
#include <string_view>

namespace zelvo {

// The type of a document the support desk accepts, by the file name's last extension (any case); none otherwise.
std::optional<std::string_view> documentTypeOf(std::string_view fileName);

}  // namespace zelvo
