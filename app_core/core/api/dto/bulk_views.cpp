/*
 * Turns a bulk result line into an exception with fallback texts, and splits a results array into
 * its object elements.
 */
#include "core/api/dto/bulk_views.h"

namespace zelvo::api {

ApiException ApiBulkLine::error() const {
  std::string lineCode = code();
  std::string lineMessage = message();
  return ApiException(lineCode.empty() ? "unknown" : std::move(lineCode),
                      lineMessage.empty() ? "Something went wrong." : std::move(lineMessage), retryable(), 0);
}

std::vector<JsonRef> ApiBulkLine::_lines(const JsonRef& value) {
  std::vector<JsonRef> objects;
  if (!value || !value->is_array()) return objects;
  for (const Json& element : *value) {
    // Pairs the array's own reference with a pointer to the element, so nothing is copied.
    if (element.is_object()) objects.emplace_back(value, &element);
  }
  return objects;
}

}  // namespace zelvo::api
