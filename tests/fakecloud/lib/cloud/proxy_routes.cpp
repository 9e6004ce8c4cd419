// A phone's proxy and the account's saved proxies. Passwords are kept but never sent back.
#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"

#include <map>
#include <memory>

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

// The refusal text in the import route spells this number out, so change both together.
constexpr std::size_t kImportLimit = 500;

// One instance serves all the proxy routes. A phone's entry is its own copy of a proxy, tied to
// the saved one only by "proxy_id".
struct Proxies {
  std::map<std::string, Json> ofPhone;                        // phone id to its proxy
  std::map<std::string, std::map<std::string, Json>> saved;  // account to id to saved proxy, in id order
  // Shared by all accounts, so an id such as "px_3" names one saved proxy in the whole store, and
  // phones can be matched to it by id alone.
  int next = 0;
};

// Works on a copy, so the stored password stays. A missing password becomes null on that copy, and
// missing, null and "" all give "has_password" false.
Json shown(Json proxy) {
  proxy["has_password"] = proxy["password"].is_string() && !proxy["password"].get<std::string>().empty();
  proxy.erase("password");
  return proxy;
}

// A phone's proxy as the service shows it: "enabled" only where the service can switch proxies.
Json shownOfPhone(FakeCloud& cloud, Json proxy) {
  // Only the copy loses the field; the stored switch position is kept.
  if (!cloud.proxyRules().reportEnabled) proxy.erase("enabled");
  return shown(std::move(proxy));
}

// The saved proxy a phone's proxy is, or "" for an address of its own.
std::string savedIdOf(const Json& proxy) {
  // An address typed in for a phone can be stored with a null "proxy_id", left by the lookup in
  // the PUT route, hence the check for a string.
  auto id = proxy.find("proxy_id");
  return id != proxy.end() && id->is_string() ? id->get<std::string>() : std::string();
}

// A saved proxy with the phones that use it.
Json shownSaved(const Proxies& proxies, const Json& saved) {
  Json proxy = shown(saved);
  Json users = Json::array();
  for (const auto& [phone, used] : proxies.ofPhone)
    if (savedIdOf(used) == saved["id"].get<std::string>()) users.push_back(phone);
  // Worked out from the phones at each showing. The stored "device_ids" is just the empty array
  // from savedFrom and is never updated.
  proxy["device_ids"] = users;
  return proxy;
}

// Gives the refusal, or nothing for a usable proxy. The body is taken by value because [] adds a
// null for a missing key: a body without "host" then fails the string test, and the caller's JSON
// stays as it was.
std::optional<Answer> invalid(Json body) {
  if (!body.is_object()) return unreadableBody();
  if (!body["host"].is_string() || body["host"].get<std::string>().empty())
    return Answer::error(422, "invalid_proxy", "Enter the proxy's address.", false, {{"field", "host"}});
  // Ports 1 and 65535 pass; 0, 65536 and the string "8080" are refused.
  if (!body["port"].is_number_integer() || body["port"].get<int>() < 1 || body["port"].get<int>() > 65535)
    return Answer::error(422, "invalid_proxy", "Enter a port from 1 to 65535.", false, {{"field", "port"}});
  return std::nullopt;
}

// Call it only after `invalid` has passed the body: "host" and "port" are read from a const
// object, where [] needs the key to exist. Other absent fields get defaults, such as scheme
// "http".
Json savedFrom(const Json& body, std::string id) {
  Json proxy = {{"id", std::move(id)},           {"name", body.value("name", "")}, {"source", "custom"},
                {"scheme", body.value("scheme", "http")}, {"host", body["host"]},        {"port", body["port"]},
                {"username", body.value("username", "")}, {"device_ids", Json::array()}};
  // The key is left out when the body has none, which lets the PATCH route tell "not mentioned"
  // from "cleared".
  if (body.contains("password")) proxy["password"] = body["password"];
  return proxy;
}

}  // namespace

void installProxyRoutes(FakeCloud& cloud) {
  // The handlers share ownership of the state, so it outlives this function. They hold `cloud` by
  // reference, so the double must outlive its routes.
  auto state = std::make_shared<Proxies>();
  // Checks the sign-in first, then that the phone belongs to the account. Another account's phone
  // gets the same 404 as an unknown one, which is why `ofPhone` needs no account in its key.
  auto onPhone = [&cloud, state](auto handle) {
    return signedIn(cloud, [&cloud, state, handle](const Request& request, const std::string& account) {
      if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
      return handle(request, *state, request.params.at("phone"));
    });
  };
  cloud.route("GET", "/v1/devices/{phone}/proxy", onPhone([&cloud](const Request&, Proxies& p, const std::string& phone) {
                auto it = p.ofPhone.find(phone);
                // A phone without a proxy answers {"proxy": null}, not an error.
                return Answer::json({{"proxy", it == p.ofPhone.end() ? Json() : shownOfPhone(cloud, it->second)}});
              }));
  cloud.route("PUT", "/v1/devices/{phone}/proxy",
              onPhone([&cloud](const Request& request, Proxies& p, const std::string& phone) {
                Json body = request.json();
                if (body.is_object() && body["proxy_id"].is_string()) {
                  // `onPhone` does not pass the account on, so it is read again from the request.
                  // The get cannot meet a refusal here, as signedIn has already accepted the same
                  // request.
                  auto& saved = p.saved[std::get<std::string>(cloud.authorize(request))];
                  auto found = saved.find(body["proxy_id"].get<std::string>());
                  if (found == saved.end()) return Answer::error(404, "not_found", "This proxy is not saved.");
                  Json proxy = found->second;
                  proxy.erase("device_ids");
                  // Copy the id before erasing it: saved "px_3" becomes a phone's proxy with
                  // "proxy_id" "px_3" and no "id".
                  proxy["proxy_id"] = proxy["id"];
                  proxy.erase("id");
                  proxy["enabled"] = true;
                  proxy["bypass"] = body.value("bypass", Json::array());
                  p.ofPhone[phone] = proxy;
                } else if (body.is_object() && body["host"].is_string() && body["host"].get<std::string>().empty()) {
                  p.ofPhone.erase(phone);  // the empty proxy clears it
                  return Answer::json({{"proxy", nullptr}, {"applied", true}});
                } else {
                  if (auto refusal = invalid(body)) return *refusal;
                  // Setting a proxy switches it on, whatever the body said.
                  body["enabled"] = true;
                  p.ofPhone[phone] = body;
                }
                return Answer::json({{"proxy", shownOfPhone(cloud, p.ofPhone[phone])}, {"applied", true}});
              }));
  cloud.route("PATCH", "/v1/devices/{phone}/proxy",
              onPhone([&cloud](const Request& request, Proxies& p, const std::string& phone) {
                // Decided before the proxy is looked up, so a service without the switch answers
                // the same whether or not the phone has a proxy.
                switch (cloud.proxyRules().proxySwitch) {
                  case ProxyRules::Switch::kept:
                    break;
                  case ProxyRules::Switch::missing:
                    return Answer::error(404, "unknown", "Not found.");
                  case ProxyRules::Switch::refused:
                    return Answer::error(405, "method_not_allowed", "Method not allowed.");
                }
                auto it = p.ofPhone.find(phone);
                if (it == p.ofPhone.end()) return Answer::error(404, "not_found", "This phone has no proxy.");
                Json body = request.json();
                if (!body.is_object() || !body["enabled"].is_boolean()) return unreadableBody();
                it->second["enabled"] = body["enabled"];
                return Answer::json({{"proxy", shownOfPhone(cloud, it->second)}, {"applied", true}});
              }));
  cloud.route("DELETE", "/v1/devices/{phone}/proxy",
              onPhone([](const Request&, Proxies& p, const std::string& phone) {
                // Erasing an absent entry does nothing, so a repeated DELETE gives the same
                // answer.
                p.ofPhone.erase(phone);
                return Answer::json({{"proxy", nullptr}, {"applied", true}});
              }));

  // Looking the account up with [] creates an empty list on first use, so handlers get a reference
  // they can add to directly.
  auto ofAccount = [&cloud, state](auto handle) {
    return signedIn(cloud, [state, handle](const Request& request, const std::string& account) {
      return handle(request, *state, state->saved[account]);
    });
  };
  using Saved = std::map<std::string, Json>;
  cloud.route("GET", "/v1/proxies", ofAccount([](const Request&, Proxies& p, Saved& saved) {
                Json items = Json::array();
                // Ids sort as text, so "px_10" is listed before "px_2".
                for (const auto& [id, proxy] : saved) items.push_back(shownSaved(p, proxy));
                return Answer::json({{"items", items}});
              }));
  cloud.route("POST", "/v1/proxies", ofAccount([](const Request& request, Proxies& p, Saved& saved) {
                const Json body = request.json();
                if (auto refusal = invalid(body)) return *refusal;
                // Numbered only once the body is accepted, so a refused one uses up no id. The
                // first is "px_1".
                const std::string id = "px_" + std::to_string(++p.next);
                saved[id] = savedFrom(body, id);
                return Answer::json({{"proxy", shownSaved(p, saved[id])}}, 201);
              }));
  cloud.route("PATCH", "/v1/proxies/{proxy}", ofAccount([](const Request& request, Proxies& p, Saved& saved) {
                auto it = saved.find(request.params.at("proxy"));
                if (it == saved.end()) return Answer::error(404, "not_found", "This proxy is not saved.");
                const Json body = request.json();
                if (auto refusal = invalid(body)) return *refusal;
                // The body replaces the saved proxy as a whole, except for its id: a body without
                // "name" leaves the name empty.
                Json updated = savedFrom(body, it->first);
                // Clients are never shown the password and cannot send it back, so leaving it out
                // keeps the old one. Sending "" or null clears it.
                if (!body.contains("password") && it->second.contains("password"))
                  updated["password"] = it->second["password"];
                it->second = updated;
                Json devices = Json::array();
                for (auto& [phone, proxy] : p.ofPhone)
                  if (savedIdOf(proxy) == it->first) devices.push_back({{"device_id", phone}});
                return Answer::json({{"proxy", shownSaved(p, updated)}, {"devices", devices}});
              }));
  cloud.route("DELETE", "/v1/proxies/{proxy}", ofAccount([](const Request& request, Proxies& p, Saved& saved) {
                const std::string id = request.params.at("proxy");
                if (!saved.contains(id)) return Answer::error(404, "not_found", "This proxy is not saved.");
                // Collected before anything is removed, because the answer must still name the
                // phones that lose their proxy.
                Json devices = Json::array();
                for (const auto& [phone, proxy] : p.ofPhone)
                  if (savedIdOf(proxy) == id) devices.push_back({{"device_id", phone}});
                // An absent "detach" also differs from "true", so a proxy in use is removed only
                // on an explicit request.
                if (!devices.empty() && request.queryValue("detach") != "true")
                  return Answer::error(409, "proxy_in_use", "Phones still use this proxy.");
                std::erase_if(p.ofPhone, [&](const auto& item) { return savedIdOf(item.second) == id; });
                saved.erase(id);
                return Answer::json({{"devices", devices}});
              }));
  cloud.route("POST", "/v1/proxies/import", ofAccount([&cloud](const Request& request, Proxies& p, Saved& saved) {
                // Counts each signed-in request, even one refused below for its body. With
                // failImport 2 the second request fails and the third works; 0 never matches, as
                // the count starts at 1.
                if (++cloud.proxyRules().imports == cloud.proxyRules().failImport)
                  return Answer::error(503, "unavailable", "Importing is not possible right now.");
                const Json body = request.json();
                if (!body.is_object() || !body["proxies"].is_array()) return unreadableBody();
                // Refuses the batch before storing any of it: 500 entries pass, 501 do not.
                if (body["proxies"].size() > kImportLimit)
                  return Answer::error(422, "too_many_proxies", "Import at most 500 proxies at a time.");
                Json created = Json::array();
                Json failed = Json::array();
                for (size_t i = 0; i < body["proxies"].size(); ++i) {
                  const Json& one = body["proxies"][i];
                  // A bad entry does not stop the others. Of three entries with the second one
                  // bad, two are created and "failed" holds index 1, counted from 0.
                  if (invalid(one)) {
                    failed.push_back({{"index", i}, {"message", "This line is not a proxy."}});
                    continue;
                  }
                  const std::string id = "px_" + std::to_string(++p.next);
                  saved[id] = savedFrom(one, id);
                  created.push_back(shownSaved(p, saved[id]));
                }
                return Answer::json({{"created", created}, {"failed", failed}});
              }));
}

}  // namespace zelvo::fakecloud
