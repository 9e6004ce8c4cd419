// The catalogue, the wallet, cards, invoices and each phone's subscription.
#include <optional>
#include <string>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

Json term(const char* id, int days, int priceCents) {
  return {{"term", {{"id", id}, {"days", days}}}, {"price_cents", priceCents}, {"display", ""}};
}

Json planList() {
  return Json::array(
      {{{"id", "basic"}, {"name", "Basic"}, {"vcpu", 2}, {"ram_gb", 4}, {"storage_gb", 32}, {"price_cents", 999},
        {"android_versions", {"Android 14"}}, {"terms", {term("month", 30, 999), term("year", 365, 9990)}}},
       {{"id", "pro"}, {"name", "Pro"}, {"vcpu", 4}, {"ram_gb", 8}, {"storage_gb", 64}, {"price_cents", 1999},
        {"popular", true}, {"android_versions", {"Android 13", "Android 14"}},
        {"terms", {term("month", 30, 1999), term("year", 365, 19990)}}}});
}

Json regionList() {
  return Json::array({{{"code", "eu-west"}, {"name", "Europe West"}, {"zone", "eu"}},
                      {{"code", "us-east"}, {"name", "US East"}, {"zone", "us"}}});
}

Json wallet(std::int64_t cents) { return {{"balance_cents", cents}, {"play_enabled", true}}; }

Json subscription(const std::string& phone) {
  return {{"id", "sub_" + phone}, {"term", "month"}, {"price_cents", 999}, {"auto_renew", true},
          {"renews_on", "2030-01-01T00:00:00Z"}};
}

// The subscription of one of the account's phones.
Responder onSubscription(FakeCloud& cloud, std::function<Answer(const Request&, const std::string&)> handle) {
  return signedIn(cloud, [&cloud, handle = std::move(handle)](const Request& request, const std::string& account) {
    const std::string phone = request.params.at("phone");
    if (!cloud.phones().find(account, phone)) return noSuchPhone();
    return handle(request, phone);
  });
}

void installCatalogue(FakeCloud& cloud) {
  cloud.route("GET", "/v1/plans", [](const Request&) {
    return Answer::json({{"plans", planList()}}).withEtag("\"plans-1\"");
  });
  cloud.route("GET", "/v1/regions", [](const Request&) {
    Json ice = Json::array({{{"urls", {"stun:127.0.0.1:3478"}}}});
    return Answer::json({{"regions", regionList()}, {"ice_servers", ice}}).withEtag("\"regions-1\"");
  });
  // No offers route: the service has none yet.
  cloud.route("POST", "/v1/billing/coupons/preview", signedIn(cloud, [](const Request& request, const std::string&) {
                const Json body = request.json();
                if (text(body, "code") != "SAVE10")
                  return Answer::error(404, "coupon_not_found", "This coupon does not exist.");
                return Answer::json({{"code", "SAVE10"}, {"description", "10 % off"}, {"discount_cents", 100},
                                     {"total_cents", 899}});
              }));
  cloud.route("GET", "/v1/billing/payment-options",
              [&cloud](const Request&) { return Answer::json(cloud.billing().paymentOptions); });
}

void installWallet(FakeCloud& cloud) {
  BillingBook& book = cloud.billing();
  cloud.route("GET", "/v1/billing/wallet", signedIn(cloud, [&book](const Request&, const std::string& account) {
                return Answer::json(wallet(book.balance(account)));
              }));
  cloud.route("GET", "/v1/billing/wallet/activity", signedIn(cloud, [&book](const Request&, const std::string& account) {
                return Answer::json({{"entries", book.activity(account)}, {"next_cursor", nullptr}});
              }));
  cloud.route("POST", "/v1/billing/wallet/checkout", signedIn(cloud, [](const Request& request, const std::string&) {
                if (!request.json().value("amount_cents", 0)) return unreadableBody();
                return Answer::json({{"checkout_url", "https://pay.example.test/checkout/1"}});
              }));
  cloud.route("POST", "/v1/billing/wallet/topup",
              signedIn(cloud, [&book](const Request& request, const std::string& account) {
                const Json body = request.json();
                if (!body.is_object() || body.value("amount_cents", std::int64_t{0}) <= 0) return unreadableBody();
                const std::optional<std::string> key = request.header("idempotency-key");
                if (!key) return Answer::error(400, "idempotency_key_required", "Missing idempotency key.");
                std::optional<Json> answer = book.topUpOnce(account, *key, body);
                if (!answer)
                  return Answer::error(409, "idempotency_conflict", "This key was used for another request.");
                return Answer::json(*answer);
              }));
}

void installCards(FakeCloud& cloud) {
  BillingBook& book = cloud.billing();
  cloud.route("GET", "/v1/billing/payment-methods",
              signedIn(cloud, [&book](const Request&, const std::string& account) {
                return Answer::json({{"payment_methods", book.cards(account)}});
              }));
  cloud.route("POST", "/v1/billing/payment-methods/setup", signedIn(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"setup_url", "https://pay.example.test/setup/1"}});
              }));
  cloud.route("PATCH", "/v1/billing/payment-methods/{method}",
              signedIn(cloud, [&book](const Request& request, const std::string& account) {
                Json& cards = book.cards(account);
                bool found = false;
                for (Json& card : cards) {
                  card["is_default"] = card["id"] == request.params.at("method");
                  found = found || card["is_default"].get<bool>();
                }
                if (!found) return Answer::error(404, "not_found", "This card is no longer saved.");
                return Answer::json({{"payment_methods", cards}});
              }));
  cloud.route("DELETE", "/v1/billing/payment-methods/{method}",
              signedIn(cloud, [&book](const Request& request, const std::string& account) {
                Json& cards = book.cards(account);
                for (auto it = cards.begin(); it != cards.end(); ++it) {
                  if ((*it)["id"] != request.params.at("method")) continue;
                  cards.erase(it);
                  return Answer::json({{"ok", true}});
                }
                return Answer::error(404, "not_found", "This card is no longer saved.");
              }));
  cloud.route("GET", "/v1/billing/invoices", signedIn(cloud, [&book](const Request& request, const std::string& account) {
                Json invoices = book.invoices(account);
                if (auto kind = request.queryValue("kind")) {
                  Json kept = Json::array();
                  for (const Json& invoice : invoices)
                    if (invoice.value("kind", "purchase") == *kind) kept.push_back(invoice);
                  invoices = kept;
                }
                return Answer::json({{"invoices", invoices}});
              }));
}

void installSubscriptions(FakeCloud& cloud) {
  cloud.route("GET", "/v1/devices/{phone}/subscription",
              onSubscription(cloud, [](const Request&, const std::string& phone) {
                return Answer::json({{"subscription", subscription(phone)}, {"renew_options", Json::array()}});
              }));
  cloud.route("PATCH", "/v1/devices/{phone}/subscription",
              onSubscription(cloud, [](const Request& request, const std::string& phone) {
                Json sub = subscription(phone);
                const Json body = request.json();
                if (body.contains("auto_renew")) sub["auto_renew"] = body["auto_renew"];
                if (body.contains("term")) sub["term"] = body["term"];
                return Answer::json({{"subscription", sub}});
              }));
  for (const char* action : {"/renew", "/extend"})
    cloud.route("POST", std::string("/v1/devices/{phone}/subscription") + action,
                onSubscription(cloud, [](const Request&, const std::string& phone) {
                  return Answer::json({{"subscription", subscription(phone)}});
                }));
  cloud.route("GET", "/v1/devices/{phone}/subscription/upgrade",
              onSubscription(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"options", {{{"plan", "pro"}, {"price_cents", 500}}}}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/subscription/upgrade",
              onSubscription(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"ok", true}});
              }));
  cloud.route("GET", "/v1/devices/{phone}/subscription/refund",
              onSubscription(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"refundable_cents", 500}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/subscription/refund",
              onSubscription(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"refunded_cents", 500}});
              }));
  cloud.route("POST", "/v1/devices/bulk/renew", signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                const Json body = request.json();
                if (!body.is_object() || !body["device_ids"].is_array()) return unreadableBody();
                Json lines = Json::array();
                for (const Json& id : body["device_ids"]) {
                  const std::string phone = id.is_string() ? id.get<std::string>() : "";
                  if (cloud.phones().find(account, phone))
                    lines.push_back({{"device_id", phone}, {"ok", true}});
                  else
                    lines.push_back({{"device_id", phone}, {"ok", false},
                                     {"error", {{"code", "device_not_found"}, {"message", "This phone was not found."}}}});
                }
                return Answer::json({{"results", lines}});
              }));
}

}  // namespace

void installBillingRoutes(FakeCloud& cloud) {
  installCatalogue(cloud);
  installWallet(cloud);
  installCards(cloud);
  installSubscriptions(cloud);
}

}  // namespace zelvo::fakecloud
