#pragma once

#include <optional>
#include <string_view>

namespace zelvo {

// The picture quality a phone is asked to stream at. After `automatic`, the ladder from best to leanest: a later
// value is a leaner step.
enum class StreamQualityChoice { automatic, high, balanced, dataSaver };

std::string_view wireOf(StreamQualityChoice choice);
std::string_view labelOf(StreamQualityChoice choice);

// Lower-cases the text and reads blanks as "_" before comparing with the wire names: "Data saver" gives
// dataSaver; none or "" gives none, and so does any text that matches no wire name.
std::optional<StreamQualityChoice> parseStreamQualityChoice(std::optional<std::string_view> text);

}  // namespace zelvo
