// A phone's proxy and the account's saved proxies. Passwords are kept but never sent back.
#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"

#include <map>
#include <memory>

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

struct Proxies {
  std::map<std::string, Json> ofPhone;  // phone id to its proxy
  std::map<std::string, Json> saved;    // id to saved proxy, in id order
  int next = 0;
};

Json shown(Json proxy) {
  proxy["has_password"] = proxy["password"].is_string() && !proxy["password"].get<std::string>().empty();
  proxy.erase("password");
  return proxy;
}

std::optional<Answer> invalid(Json body) {
  if (!body.is_object()) return unreadableBody();
  if (!body["host"].is_string() || body["host"].get<std::string>().empty())
    return Answer::error(422, "invalid_proxy", "Enter the proxy's address.", false, {{"field", "host"}});
  if (!body["port"].is_number_integer() || body["port"].get<int>() < 1 || body["port"].get<int>() > 65535)
    return Answer::error(422, "invalid_proxy", "Enter a port from 1 to 65535.", false, {{"field", "port"}});
  return std::nullopt;
}

Json savedFrom(const Json& body, std::string id) {
  Json proxy = {{"id", std::move(id)},           {"name", body.value("name", "")}, {"source", "custom"},
                {"scheme", body.value("scheme", "http")}, {"host", body["host"]},        {"port", body["port"]},
                {"username", body.value("username", "")}, {"device_ids", Json::array()}};
  if (body.contains("password")) proxy["password"] = body["password"];
  return proxy;
}

}  // namespace

void installProxyRoutes(FakeCloud& cloud) {
  auto state = std::make_shared<Proxies>();
  auto onPhone = [&cloud, state](auto handle) {
    return signedIn(cloud, [&cloud, state, handle](const Request& request, const std::string& account) {
      if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
      return handle(request, *state, request.params.at("phone"));
    });
  };
  cloud.route("GET", "/v1/devices/{phone}/proxy", onPhone([](const Request&, Proxies& p, const std::string& phone) {
                auto it = p.ofPhone.find(phone);
                return Answer::json({{"proxy", it == p.ofPhone.end() ? Json() : shown(it->second)}});
              }));
  cloud.route("PUT", "/v1/devices/{phone}/proxy",
              onPhone([](const Request& request, Proxies& p, const std::string& phone) {
                Json body = request.json();
                if (body.is_object() && body["proxy_id"].is_string()) {
                  auto saved = p.saved.find(body["proxy_id"].get<std::string>());
                  if (saved == p.saved.end()) return Answer::error(404, "not_found", "This proxy is not saved.");
                  Json proxy = saved->second;
                  proxy["proxy_id"] = proxy["id"];
                  proxy["bypass"] = body.value("bypass", Json::array());
                  p.ofPhone[phone] = proxy;
                } else if (body.is_object() && body["host"].is_string() && body["host"].get<std::string>().empty()) {
                  p.ofPhone.erase(phone);  // the empty proxy clears it
                  return Answer::json({{"proxy", nullptr}, {"applied", true}});
                } else {
                  if (auto refusal = invalid(body)) return *refusal;
                  body["enabled"] = true;
                  p.ofPhone[phone] = body;
                }
                return Answer::json({{"proxy", shown(p.ofPhone[phone])}, {"applied", true}});
              }));
  cloud.route("PATCH", "/v1/devices/{phone}/proxy",
              onPhone([](const Request& request, Proxies& p, const std::string& phone) {
                auto it = p.ofPhone.find(phone);
                if (it == p.ofPhone.end()) return Answer::error(404, "not_found", "This phone has no proxy.");
                Json body = request.json();
                if (!body.is_object() || !body["enabled"].is_boolean()) return unreadableBody();
                it->second["enabled"] = body["enabled"];
                return Answer::json({{"proxy", shown(it->second)}, {"applied", true}});
              }));
  cloud.route("DELETE", "/v1/devices/{phone}/proxy",
              onPhone([](const Request&, Proxies& p, const std::string& phone) {
                p.ofPhone.erase(phone);
                return Answer::json({{"proxy", nullptr}, {"applied", true}});
              }));

  cloud.route("GET", "/v1/proxies", signedIn(cloud, [state](const Request&, const std::string&) {
                Json items = Json::array();
                for (const auto& [id, proxy] : state->saved) items.push_back(shown(proxy));
                return Answer::json(items);
              }));
  cloud.route("POST", "/v1/proxies", signedIn(cloud, [state](const Request& request, const std::string&) {
                const Json body = request.json();
                if (auto refusal = invalid(body)) return *refusal;
                const std::string id = "px_" + std::to_string(++state->next);
                state->saved[id] = savedFrom(body, id);
                return Answer::json({{"proxy", shown(state->saved[id])}}, 201);
              }));
  cloud.route("PATCH", "/v1/proxies/{proxy}", signedIn(cloud, [state](const Request& request, const std::string&) {
                auto it = state->saved.find(request.params.at("proxy"));
                if (it == state->saved.end()) return Answer::error(404, "not_found", "This proxy is not saved.");
                const Json body = request.json();
                if (auto refusal = invalid(body)) return *refusal;
                Json updated = savedFrom(body, it->first);
                if (!body.contains("password") && it->second.contains("password"))
                  updated["password"] = it->second["password"];
                it->second = updated;
                Json devices = Json::array();
                for (auto& [phone, proxy] : state->ofPhone)
                  if (proxy.value("proxy_id", "") == it->first) devices.push_back({{"device_id", phone}});
                return Answer::json({{"proxy", shown(updated)}, {"devices", devices}});
              }));
  cloud.route("DELETE", "/v1/proxies/{proxy}", signedIn(cloud, [state](const Request& request, const std::string&) {
                const std::string id = request.params.at("proxy");
                if (!state->saved.contains(id)) return Answer::error(404, "not_found", "This proxy is not saved.");
                Json devices = Json::array();
                for (const auto& [phone, proxy] : state->ofPhone)
                  if (proxy.value("proxy_id", "") == id) devices.push_back({{"device_id", phone}});
                if (!devices.empty() && request.queryValue("detach") != "true")
                  return Answer::error(409, "proxy_in_use", "Phones still use this proxy.");
                std::erase_if(state->ofPhone, [&](const auto& item) { return item.second.value("proxy_id", "") == id; });
                state->saved.erase(id);
                return Answer::json({{"devices", devices}});
              }));
  cloud.route("POST", "/v1/proxies/import", signedIn(cloud, [state](const Request& request, const std::string&) {
                const Json body = request.json();
                if (!body.is_object() || !body["proxies"].is_array()) return unreadableBody();
                Json created = Json::array();
                Json failed = Json::array();
                for (size_t i = 0; i < body["proxies"].size(); ++i) {
                  const Json& one = body["proxies"][i];
                  if (invalid(one)) {
                    failed.push_back({{"index", i}, {"message", "This line is not a proxy."}});
                    continue;
                  }
                  const std::string id = "px_" + std::to_string(++state->next);
                  state->saved[id] = savedFrom(one, id);
                  created.push_back(shown(state->saved[id]));
                }
                return Answer::json({{"created", created}, {"failed", failed}});
              }));
}

}  // namespace zelvo::fakecloud
