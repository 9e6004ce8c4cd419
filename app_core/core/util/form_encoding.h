#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo {

// One query value in form encoding: UTF-8 bytes outside the unreserved characters percent-encoded, a blank as "+".
std::string formEncode(std::string_view text);

// "key=value" pairs joined by "&", in the order given.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zelvo
