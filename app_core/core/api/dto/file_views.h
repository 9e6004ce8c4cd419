#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One file or folder on a phone.
class ApiFileEntry : public JsonView {
 public:
  using JsonView::JsonView;

  std::string name() const { return readText("name"); }
  // The entry's identity on the files screen.
  std::string path() const { return readText("path"); }
  bool isDir() const { return readFlag("is_dir"); }
  std::int64_t size() const { return readInt("size"); }
  std::optional<Instant> modTime() const { return readInstant("mod_time"); }
};

// The file an upload stored.
class ApiFileRecord : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
};

// The outcome of deleting, copying or moving several paths.
class ApiFileOpResult : public JsonView {
 public:
  using JsonView::JsonView;

  struct Failure {
    std::string path;
    std::string reason;  // the service's message, else its code, else "Failed"
    bool operator==(const Failure&) const = default;
  };

  // Empty when everything succeeded; in the service's order.
  std::vector<Failure> failed() const;
};

}  // namespace zelvo::api
