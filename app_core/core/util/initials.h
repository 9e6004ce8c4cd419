#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// The first characters of the first two words of `name` (split at blanks), upper-cased; "?" when there are none.
// An e-mail address is one word and gives one letter.
std::string initialsOf(std::string_view name);

// The same, with words split at every run of white space, "@" and ".": an address "ada@x.test" gives "AX".
std::string accountInitials(std::string_view text);

}  // namespace zelvo
