/*
 * Lists the paths a file operation could not handle, each with a reason to show.
 */
#include "core/api/dto/file_views.h"

namespace zelvo::api {

std::vector<ApiFileOpResult::Failure> ApiFileOpResult::failed() const {
  std::vector<Failure> failures;
  for (JsonRef object : readObjectsOnly("failed")) {
    JsonReader failure(std::move(object));
    // An empty message still counts as the reason; only an absent or null one gives way to the
    // code.
    std::optional<std::string> reason = failure.readTextOrNone("message");
    if (!reason) reason = failure.readTextOrNone("code");
    failures.push_back({failure.readText("path"), reason.value_or("Failed")});
  }
  return failures;
}

}  // namespace zelvo::api
