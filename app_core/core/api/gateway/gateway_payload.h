#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvo::api {

// A received gateway message whose payload holds a value of the wrong kind; the message is dropped.
class PayloadKindError : public std::runtime_error {
 public:
  PayloadKindError(std::string_view key, std::string_view expected);
};

// Readers of one payload key. Absent or null gives none; any other kind than the one asked for throws
// PayloadKindError. `wholeAt` reads a number with its fraction dropped.
std::optional<std::string> textAt(const nlohmann::json& payload, std::string_view key);
std::optional<bool> flagAt(const nlohmann::json& payload, std::string_view key);
std::optional<double> numberAt(const nlohmann::json& payload, std::string_view key);
std::optional<std::int64_t> wholeAt(const nlohmann::json& payload, std::string_view key);

}  // namespace zelvo::api
