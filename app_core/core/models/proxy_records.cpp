#include "core/models/proxy_records.h"

namespace zelvo::models {
namespace {

using Json = nlohmann::json;

std::string hostAndPort(const std::string& host, std::int64_t port) { return host + ":" + std::to_string(port); }

bool isNonEmptyText(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

DeviceProxy DeviceProxy::from(const api::ApiProxy& proxy) {
  return {proxy.scheme(), proxy.host(),   proxy.port(),    proxy.username(), proxy.hasPassword(),
          proxy.bypass(), proxy.proxyId(), proxy.name(), proxy.enabled()};
}

std::string DeviceProxy::label() const { return scheme + "://" + hostAndPort(host, port); }

SavedProxy SavedProxy::from(const api::ApiSavedProxy& proxy) {
  return {proxy.id(),   proxy.name(),     proxy.scheme(),      proxy.host(),     proxy.port(),
          proxy.username(), proxy.hasPassword(), proxy.source(), proxy.deviceIds()};
}

std::string SavedProxy::label() const { return name.empty() ? hostAndPort(host, port) : name; }

RememberedProxy RememberedProxy::of(const DeviceProxy& proxy) {
  if (proxy.proxyId) return {proxy.proxyId, {}, {}, 0, {}, false, proxy.bypass};
  return {std::nullopt, proxy.scheme, proxy.host, proxy.port, proxy.username, proxy.hasPassword, proxy.bypass};
}

std::optional<RememberedProxy> RememberedProxy::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  // What the store holds is ours, but a file may be damaged: a value of the wrong kind means nothing remembered.
  try {
    api::JsonReader stored(value);
    std::vector<std::string> bypass = api::textsOfAny(stored.find("bypass"), "bypass");
    if (isNonEmptyText(value, "proxy_id")) {
      return RememberedProxy{value.at("proxy_id").get<std::string>(), {}, {}, 0, {}, false, std::move(bypass)};
    }
    auto port = value.find("port");
    if (isNonEmptyText(value, "host") && port != value.end() && port->is_number_integer()) {
      return RememberedProxy{std::nullopt,
                             stored.readText("scheme"),
                             value.at("host").get<std::string>(),
                             port->get<std::int64_t>(),
                             stored.readText("username"),
                             stored.readFlag("has_password"),
                             std::move(bypass)};
    }
  } catch (const api::JsonTypeError&) {
  }
  return std::nullopt;
}

nlohmann::ordered_json RememberedProxy::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (proxyId) {
    json["proxy_id"] = *proxyId;
  } else {
    json["scheme"] = scheme;
    json["host"] = host;
    json["port"] = port;
    json["username"] = username;
    json["has_password"] = hasPassword;
  }
  json["bypass"] = bypass;
  return json;
}

}  // namespace zelvo::models
