#pragma once

#include <exception>
#include <string>

namespace zelvo {

// What a caught failure says, for a log line: its message, or "unknown error".
std::string failureText(const std::exception_ptr& failure);

}  // namespace zelvo
