#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/api_core.h"

namespace zelvo::api::endpoint {

// A bulk call answers once the service has acted on every phone in it.
inline constexpr auto kBulkLimit = std::chrono::seconds(310);

inline RequestOptions withBody(nlohmann::ordered_json body) {
  RequestOptions options;
  options.body = std::move(body);
  return options;
}

inline RequestOptions publicRequest() {
  RequestOptions options;
  options.auth = false;
  return options;
}

// The caller's key when it repeats an attempt, else a new one.
inline RequestOptions withKey(RequestOptions options, std::optional<std::string> key = std::nullopt) {
  options.idempotencyKey = key ? std::move(*key) : ApiCore::newIdempotencyKey();
  return options;
}

// The object `key` of an answer when it is an object, else the whole answer.
inline nlohmann::json wrapped(nlohmann::json answer, std::string_view key) {
  auto inner = answer.find(std::string(key));
  if (inner != answer.end() && inner->is_object()) return std::move(*inner);
  return answer;
}

// Each id once, first occurrence first.
inline std::vector<std::string> distinct(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

}  // namespace zelvo::api::endpoint
