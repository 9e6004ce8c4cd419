/*
 * Reads single values out of a received payload with a check of their kind. The exported readers
 * share one lookup that treats a null like a missing key, and then add their own kind check. A
 * mismatch throws an error naming the key and the expected kind, which GatewayConnection::handle
 * catches to drop the message.
 */
#include "core/api/gateway/gateway_payload.h"

#include <cmath>

namespace zelvo::api {
namespace {

const nlohmann::json* valueAt(const nlohmann::json& payload, std::string_view key) {
  // Something that is not an object has no keys, so it reads as absent rather than as a wrong
  // kind.
  if (!payload.is_object()) return nullptr;
  auto found = payload.find(key);
  if (found == payload.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

PayloadKindError::PayloadKindError(std::string_view key, std::string_view expected)
    : std::runtime_error("gateway payload \"" + std::string(key) + "\" is not " + std::string(expected)) {}

std::optional<std::string> textAt(const nlohmann::json& payload, std::string_view key) {
  const auto* value = valueAt(payload, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw PayloadKindError(key, "a text");
  return value->get<std::string>();
}

std::optional<bool> flagAt(const nlohmann::json& payload, std::string_view key) {
  const auto* value = valueAt(payload, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) throw PayloadKindError(key, "a truth value");
  return value->get<bool>();
}

std::optional<double> numberAt(const nlohmann::json& payload, std::string_view key) {
  const auto* value = valueAt(payload, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw PayloadKindError(key, "a number");
  return value->get<double>();
}

std::optional<std::int64_t> wholeAt(const nlohmann::json& payload, std::string_view key) {
  const auto* value = valueAt(payload, key);
  if (!value) return std::nullopt;
  // Integers skip the detour through double, which would lose digits above 2^53.
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (!value->is_number()) throw PayloadKindError(key, "a number");
  // 12.9 gives 12 and -12.9 gives -12. The range check has to come before the cast, because
  // converting a double that does not fit is undefined.
  double number = std::trunc(value->get<double>());
  // Out-of-range numbers read as absent rather than overflowing.
  if (!std::isfinite(number) || std::fabs(number) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

}  // namespace zelvo::api
