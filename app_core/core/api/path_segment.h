#pragma once

#include <string>
#include <string_view>

namespace zelvo::api {

// One path argument percent-encoded as a single URI component: every byte outside A-Z a-z 0-9 "-._~" is escaped,
// "/" included, so data can never add a segment to a route.
std::string pathSegment(std::string_view value);

}  // namespace zelvo::api
