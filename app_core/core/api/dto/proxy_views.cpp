/*
 * Turns the lists in proxy answers into plain texts, import failures and per-phone results.
 */
#include "core/api/dto/proxy_views.h"

namespace zelvo::api {

std::vector<std::string> textsOfAny(const Json* value, std::string_view key) {
  std::vector<std::string> texts;
  if (!value || value->is_null()) return texts;
  if (!value->is_array()) throw JsonTypeError("\"" + std::string(key) + "\"", "list", value);
  texts.reserve(value->size());
  for (const Json& element : *value) {
    // dump() writes JSON notation, so an element 8080 becomes "8080" and a nested object becomes
    // its JSON text.
    texts.push_back(element.is_string() ? element.get<std::string>() : element.dump());
  }
  return texts;
}

std::vector<ApiProxyImport::Failure> ApiProxyImport::failed() const {
  std::vector<Failure> failures;
  for (JsonRef object : readObjectsOnly("failed")) {
    JsonReader failure(std::move(object));
    // The index is the one the answer states, so it need not match the position in this list.
    failures.push_back({failure.readInt("index"), failure.readText("message", "Not accepted")});
  }
  return failures;
}

std::vector<ApiProxyDeviceApply> ApiProxyDeviceApply::listOf(JsonRef answer) {
  return JsonReader(std::move(answer)).readViewsOnly<ApiProxyDeviceApply>("devices");
}

}  // namespace zelvo::api
