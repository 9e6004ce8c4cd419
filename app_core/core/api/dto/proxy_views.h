#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// A list whose elements are each given as text: texts as they are, numbers in decimal, null as "null". Absent or
// null gives an empty list; any other kind than a list is a type error.
std::vector<std::string> textsOfAny(const Json* value, std::string_view key);

// A phone's current proxy. The service never sends a password, only whether one is set.
class ApiProxy : public JsonView {
 public:
  using JsonView::JsonView;

  std::optional<std::string> proxyId() const { return readTextOrNone("proxy_id"); }  // none for an own address
  std::string name() const { return readText("name"); }
  std::string scheme() const { return readText("scheme"); }
  std::string host() const { return readText("host"); }
  std::int64_t port() const { return readInt("port"); }
  std::string username() const { return readText("username"); }
  bool hasPassword() const { return readFlag("has_password"); }
  bool enabled() const { return readFlag("enabled", true); }
  // The service knows about switching proxies off.
  bool reportsEnabled() const { return has("enabled"); }
  std::vector<std::string> bypass() const { return textsOfAny(find("bypass"), "bypass"); }
};

// The answer to setting, choosing, switching or clearing a phone's proxy.
class ApiProxyResult : public JsonView {
 public:
  using JsonView::JsonView;

  std::optional<ApiProxy> proxy() const { return readView<ApiProxy>("proxy"); }
  bool applied() const { return readFlag("applied"); }
  bool reportsApplied() const { return has("applied"); }
  std::optional<std::string> applyError() const { return readTextOrNone("apply_error"); }
};

// A proxy saved in the account.
class ApiSavedProxy : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::string name() const { return readText("name"); }
  std::string source() const { return readText("source", "custom"); }
  std::string scheme() const { return readText("scheme"); }
  std::string host() const { return readText("host"); }
  std::int64_t port() const { return readInt("port"); }
  std::string username() const { return readText("username"); }
  bool hasPassword() const { return readFlag("has_password"); }
  std::vector<std::string> deviceIds() const { return textsOfAny(find("device_ids"), "device_ids"); }
};

// The answer to importing a batch of proxies.
class ApiProxyImport : public JsonView {
 public:
  using JsonView::JsonView;

  struct Failure {
    std::int64_t index = 0;  // within the batch
    std::string message;
    bool operator==(const Failure&) const = default;
  };

  std::vector<ApiSavedProxy> created() const { return readViewsOnly<ApiSavedProxy>("created"); }
  std::vector<Failure> failed() const;
};

// One phone's line in the answer to changing or deleting a saved proxy.
class ApiProxyDeviceApply : public JsonView {
 public:
  using JsonView::JsonView;

  // The answer's "devices", objects only, in order.
  static std::vector<ApiProxyDeviceApply> listOf(JsonRef answer);

  std::optional<std::string> applyError() const { return readTextOrNone("apply_error"); }
};

}  // namespace zelvo::api
