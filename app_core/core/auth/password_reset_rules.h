#pragma once

#include <string>

namespace zelvo::auth {

inline constexpr const char* kResetBadEmail = "Enter the email you signed up with";

// The sent view's "Send again" link: "Sending…", "Send again in 42s" or "Send again".
std::string sendAgainLabel(int cooldown, bool busy);

}  // namespace zelvo::auth
