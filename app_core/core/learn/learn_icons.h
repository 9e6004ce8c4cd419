#pragma once

#include <string_view>

#include "core/theme/icons/icon_spec.h"

namespace zelvo {

// The Learn column's icons: a help-centre topic's by its icon name (an open book for any other), and the news rows'.
const IconSpec& learnTopicIcon(std::string_view name);
const IconSpec& learnAllNewsIcon();
// A news kind's row icon; the book for a kind outside the four.
const IconSpec& learnKindIcon(std::string_view kind);

}  // namespace zelvo
