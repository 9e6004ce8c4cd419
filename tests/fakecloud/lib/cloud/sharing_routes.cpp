// Shares of phones, invitation links, bulk shares and ownership transfers.
#include <map>
#include <memory>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

struct Sharing {
  std::map<std::string, Json> shares;  // share id -> share, with "device_id" and "owner"
  std::map<std::string, Json> transfers;
  int next = 0;
};

Answer shareNotFound() { return Answer::error(404, "share_not_found", "This share no longer exists."); }

Json withEnd(Json share, const Json& body) {
  if (body.contains("expires_at")) share["expires_at"] = body["expires_at"];
  if (body.contains("expires_in_days")) share["expires_in_days"] = body["expires_in_days"];
  return share;
}

// A share or transfer body names its recipient by address or by account number.
bool namesRecipient(const Json& body) {
  return (body.contains("email") && body["email"].is_string()) ||
         (body.contains("account_number") && body["account_number"].is_number_integer());
}

using PhoneHandler = std::function<Answer(const Request&, const std::string& account, const std::string& phone)>;

Responder onOwnPhone(FakeCloud& cloud, PhoneHandler handle) {
  return signedIn(cloud, [&cloud, handle = std::move(handle)](const Request& request, const std::string& account) {
    const std::string phone = request.params.at("phone");
    if (!cloud.phones().find(account, phone)) return noSuchPhone();
    return handle(request, account, phone);
  });
}

void installOwnShares(FakeCloud& cloud, std::shared_ptr<Sharing> state) {
  cloud.route("GET", "/v1/devices/{phone}/shares",
              onOwnPhone(cloud, [state](const Request&, const std::string&, const std::string& phone) {
                Json list = Json::array();
                for (const auto& [id, share] : state->shares)
                  if (share["device_id"] == phone) list.push_back(share);
                return Answer::json({{"shares", list}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/shares",
              onOwnPhone(cloud, [state](const Request& request, const std::string& account, const std::string& phone) {
                const Json body = request.json();
                if (!body.is_object() || !namesRecipient(body)) return unreadableBody();
                const std::string id = "sh_" + std::to_string(++state->next);
                Json share = {{"id", id}, {"device_id", phone}, {"owner", account}, {"status", "pending"}};
                if (body.contains("email")) share["email"] = body["email"];
                if (body.contains("account_number")) share["account_number"] = body["account_number"];
                state->shares[id] = withEnd(share, body);
                return Answer::json({{"share", state->shares[id]}}, 201);
              }));
  cloud.route("PATCH", "/v1/devices/{phone}/shares/{share}",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                it->second = withEnd(it->second, request.json());
                return Answer::json({{"share", it->second}});
              }));
  cloud.route("DELETE", "/v1/devices/{phone}/shares/{share}",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                if (!state->shares.erase(request.params.at("share"))) return shareNotFound();
                return Answer::json({{"ok", true}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/shares/{share}/resend",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                if (!state->shares.contains(request.params.at("share"))) return shareNotFound();
                return Answer::json({{"ok", true}});
              }));
  cloud.route("PUT", "/v1/devices/{phone}/shares/{share}/biometric",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                Json body = request.json();
                if (!body.is_object() || !body["allowed"].is_boolean()) return unreadableBody();
                it->second["biometric_allowed"] = body["allowed"];
                return Answer::json({{"share", it->second}});
              }));
}

void installIncoming(FakeCloud& cloud, std::shared_ptr<Sharing> state) {
  cloud.route("GET", "/v1/shares", signedIn(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"shares", Json::array()}});
              }));
  cloud.route("POST", "/v1/shares/{share}/accept", signedIn(cloud, [state](const Request& request, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                it->second["status"] = "accepted";
                return Answer::json({{"share", it->second}});
              }));
  cloud.route("POST", "/v1/shares/{share}/decline",
              signedIn(cloud, [state](const Request& request, const std::string&) {
                if (!state->shares.erase(request.params.at("share"))) return shareNotFound();
                return Answer::json({{"ok", true}});
              }));
  cloud.route("DELETE", "/v1/shares/{share}", signedIn(cloud, [state](const Request& request, const std::string&) {
                if (!state->shares.erase(request.params.at("share"))) return shareNotFound();
                return Answer::json({{"ok", true}});
              }));
  // Public: an invitation is read before signing in. Codes starting with "inv_" exist.
  cloud.route("GET", "/v1/shares/invites/{code}", [](const Request& request) {
    const std::string code = request.params.at("code");
    if (!code.starts_with("inv_")) return Answer::error(404, "invite_not_found", "This invitation does not exist.");
    return Answer::json({{"code", code}, {"device_name", "Work phone"}, {"owner_name", "Demo"}});
  });
  cloud.route("POST", "/v1/shares/invites/{code}/accept", signedIn(cloud, [](const Request& request, const std::string&) {
                const std::string code = request.params.at("code");
                if (!code.starts_with("inv_"))
                  return Answer::error(404, "invite_not_found", "This invitation does not exist.");
                return Answer::json({{"share", {{"id", "sh_" + code}, {"status", "accepted"}}}});
              }));
  cloud.route("POST", "/v1/devices/bulk/shares",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                const Json body = request.json();
                if (!body.is_object() || !body.contains("device_ids") || !body.contains("recipients"))
                  return unreadableBody();
                Json lines = Json::array();
                for (const Json& id : body["device_ids"]) {
                  const bool mine = id.is_string() && cloud.phones().find(account, id.get<std::string>());
                  for (const Json& recipient : body["recipients"]) {
                    Json line = {{"device_id", id}, {"ok", mine}};
                    if (recipient.is_object()) line.update(recipient);
                    if (!mine) line["error"] = {{"code", "device_not_found"}, {"message", "This phone was not found."}};
                    lines.push_back(line);
                  }
                }
                return Answer::json({{"results", lines}});
              }));
}

void installTransfers(FakeCloud& cloud, std::shared_ptr<Sharing> state) {
  cloud.route("POST", "/v1/devices/{phone}/transfer",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string& phone) {
                const Json body = request.json();
                if (!body.is_object() || !namesRecipient(body) || !body.contains("carry")) return unreadableBody();
                if (state->transfers.contains(phone))
                  return Answer::error(409, "transfer_in_progress", "This phone is already being handed over.");
                Json transfer = {{"id", "tr_" + std::to_string(++state->next)}, {"device_id", phone},
                                 {"status", "pending"}, {"carry", body["carry"]}};
                state->transfers[phone] = transfer;
                return Answer::json({{"transfer", transfer}}, 201);
              }));
  cloud.route("DELETE", "/v1/devices/{phone}/transfer",
              onOwnPhone(cloud, [state](const Request&, const std::string&, const std::string& phone) {
                if (!state->transfers.erase(phone))
                  return Answer::error(404, "transfer_not_found", "This phone is not being handed over.");
                return Answer::json({{"ok", true}});
              }));
  cloud.route("GET", "/v1/transfers", signedIn(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"transfers", Json::array()}});
              }));
  for (const char* verb : {"accept", "decline"})
    cloud.route("POST", std::string("/v1/transfers/{transfer}/") + verb,
                signedIn(cloud, [state, accept = std::string(verb) == "accept"](const Request& request,
                                                                                 const std::string&) {
                  for (auto it = state->transfers.begin(); it != state->transfers.end(); ++it) {
                    if (it->second["id"] != request.params.at("transfer")) continue;
                    Json transfer = it->second;
                    transfer["status"] = accept ? "accepted" : "declined";
                    state->transfers.erase(it);
                    return Answer::json({{"transfer", transfer}});
                  }
                  return Answer::error(404, "transfer_not_found", "This transfer no longer exists.");
                }));
}

}  // namespace

void installSharingRoutes(FakeCloud& cloud) {
  auto state = std::make_shared<Sharing>();
  installOwnShares(cloud, state);
  installIncoming(cloud, state);
  installTransfers(cloud, state);
}

}  // namespace zelvo::fakecloud
