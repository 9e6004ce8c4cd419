#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace zelvo::api {

// The pixel size of a PNG or JPEG picture read from its header, without decoding it; none for anything else.
std::optional<std::pair<int, int>> imageSize(std::string_view bytes);
// Width divided by height, or none.
std::optional<double> imageAspect(std::string_view bytes);

}  // namespace zelvo::api
