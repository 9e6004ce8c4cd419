// Phone routes beyond listing, power and streaming: buying, deleting, profiles, restart schedules, lock and reset,
// power for many phones, pictures and fingerprint unlock.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/offer_routes.h"
#include "cloud/order_prices.h"
#include "cloud/route_helpers.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

// Registers the phone routes for buying, deleting, settings, bulk power, pictures and fingerprint
// unlock on a FakeCloud. Handlers look a phone up under the signed-in account and change its JSON
// object in place. A purchase works out its price, compares it with the wallet balance, adds the
// phone, debits the wallet and keeps the answer for its idempotency key. Fingerprint state is kept
// beside the phones, by phone id, and follows one path: wake opens a prompt, challenge issues an
// id for it, and touch logs the confirmation and closes both.
constexpr std::size_t kFingerprintLogPage = 20;

// Fingerprint unlock of one phone.
struct Fingerprint {
  // Wake is refused while this is off, and a touch is reported as possible only when the phone is
  // enrolled as well.
  bool enabled = false;
  bool enrolled = false;
  Json prompt;  // null when no prompt is open
  // Empty when no challenge is waiting; the challenge route sets it and an accepted touch clears
  // it.
  std::string challengeId;
  std::vector<Json> log;  // newest first
};

// A purchase already answered under an idempotency key: the body it came with and its answer.
struct KeptPurchase {
  // Compared with the body of a later request under the same key, to tell a retry from another
  // purchase.
  Json body;
  Json answer;
};

void installBuying(FakeCloud& cloud) {
  // Numbers the bought phones across all accounts: ph_new_1, ph_new_2 and so on. Deleting a phone
  // does not lower it, so no id is given out twice.
  auto bought = std::make_shared<int>(0);
  // The account is part of the key, so two accounts may use the same idempotency key without
  // meeting each other's purchases.
  auto kept = std::make_shared<std::map<std::pair<std::string, std::string>, KeptPurchase>>();
  cloud.route("POST", "/v1/devices",
              signedIn(cloud, [&cloud, bought, kept](const Request& request, const std::string& account) {
                const Json body = request.json();
                if (!body.is_object() || !body.contains("plan") || !body.contains("region")) return unreadableBody();
                const std::optional<std::string> key = request.header("idempotency-key");
                if (key) {
                  // Looked up before the price and balance, so a retry succeeds even when the
                  // first purchase emptied the wallet. It gets the phone as it was when bought,
                  // not with its later changes.
                  if (auto seen = kept->find({account, *key}); seen != kept->end()) {
                    if (seen->second.body != body)
                      return Answer::error(409, "idempotency_conflict", "This key was used for another request.");
                    return Answer::json(seen->second.answer, 201);
                  }
                }
                // Paid from the wallet: an offer at its own price, a valid coupon's total (another is ignored).
                const std::string plan = text(body, "plan");
                const std::string term = body.value("term", "month");
                std::int64_t price = termPriceCents(plan, term);
                // 30 * 24 = 720 paid hours, unless an offer below brings its own.
                std::int64_t hours = 30 * 24;
                // An offer takes precedence: when the body has one, a coupon beside it is not
                // looked at.
                if (body.contains("offer")) {
                  const OfferOrder offer = offerOrder(offersOf(cloud), text(body, "offer"), plan);
                  // Returned before anything is added or charged, and not kept, so the same key
                  // can still be used for a purchase.
                  if (offer.refusal) return *offer.refusal;
                  price = offer.priceCents;
                  hours = offer.hours;
                } else if (!text(body, "coupon").empty()) {
                  const CouponAnswer coupon = couponFor(text(body, "coupon"), plan, term);
                  // The coupon's total replaces the term price only when the coupon is accepted;
                  // otherwise the purchase goes on at the full price.
                  if (coupon.status == 200) price = coupon.preview.value("total_cents", price);
                }
                const std::int64_t balance = cloud.billing().balance(account);
                // A balance equal to the price is enough. With 1500 cents against a price of 1999,
                // the answer is 402 with short_cents 499; it is not kept, so the same key can buy
                // after a top-up.
                if (balance < price) {
                  return Answer::error(402, "insufficient_balance", "Your balance is too low for this phone.", false,
                                       {{"short_cents", price - balance}});
                }
                // Counted only once all refusals are past, so a refused purchase uses up no
                // number.
                const std::string id = "ph_new_" + std::to_string(++*bought);
                Json phone = {{"id", id},
                              {"name", body.value("name", "Cloud Phone")},
                              {"state", "provisioning"},
                              {"plan", body["plan"]},
                              {"term", term},
                              {"android_version", body.value("android_version", "Android 14")},
                              {"region", body["region"]},
                              {"model", "Pixel 8"},
                              {"renews_on", isoFromNow(hours * 3600)},
                              {"restart_schedule", nullptr}};
                cloud.phones().add(account, phone);
                // A phone that costs nothing makes no debit, and so leaves no zero charge behind.
                if (price > 0) {
                  cloud.billing().debit(account, price, {"purchase", plan, term, phone["name"], phone["id"]});
                }
                const Json answer = {{"device", phone}};
                // Kept last, so only a completed purchase is repeated under its key; without a
                // key, the same body buys another phone.
                if (key) kept->emplace(std::make_pair(account, *key), KeptPurchase{body, answer});
                return Answer::json(answer, 201);
              }));

  cloud.route("DELETE", "/v1/devices/{phone}",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                // remove() is given only the phone id, so this lookup is what ties the deletion to
                // the signed-in account.
                if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
                cloud.phones().remove(request.params.at("phone"));
                return Answer::json({{"ok", true}});
              }));

  cloud.route("GET", "/v1/device-profiles", signedIn(cloud, [](const Request&, const std::string&) {
                return Answer::json(
                    {{"profiles",
                      {{{"id", "pixel-8"}, {"name", "Pixel 8"}, {"complete", {{"14", true}}}},
                       {{"id", "galaxy-s23"}, {"name", "Galaxy S23"}, {"complete", {{"13", true}, {"14", false}}}}}}});
              }));
}

void installSettings(FakeCloud& cloud) {
  cloud.route("PUT", "/v1/devices/{phone}/restart-schedule",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                Json* phone = cloud.phones().find(account, request.params.at("phone"));
                if (!phone) return noSuchPhone();
                // The object is stored as it came, with no look at its fields, and the answer is
                // the whole phone. Deleting the schedule sets it back to null, the value a newly
                // bought phone starts with.
                if (!request.json().is_object()) return unreadableBody();
                (*phone)["restart_schedule"] = request.json();
                return Answer::json(*phone);
              }));
  cloud.route("DELETE", "/v1/devices/{phone}/restart-schedule",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                Json* phone = cloud.phones().find(account, request.params.at("phone"));
                if (!phone) return noSuchPhone();
                (*phone)["restart_schedule"] = nullptr;
                return Answer::json({{"ok", true}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/lock",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                // Locking changes nothing on the phone; the route only checks that the account has
                // it.
                if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
                return Answer::json({{"locked", true}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/reset",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                Json* phone = cloud.phones().find(account, request.params.at("phone"));
                if (!phone) return noSuchPhone();
                const Json body = request.json();
                const std::string mode = body.is_object() ? body.value("mode", "") : "";
                // Only these two words are accepted, and both do the same to the phone; the answer
                // names the mode, which is not stored.
                if (mode != "soft" && mode != "factory") return unreadableBody();
                (*phone)["state"] = "restarting";
                return Answer::json({{"ok", true}, {"mode", mode}});
              }));
}

void installBulkPower(FakeCloud& cloud) {
  cloud.route("POST", "/v1/devices/bulk/power",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                const Json body = request.json();
                if (!body.is_object() || !body["device_ids"].is_array()) return unreadableBody();
                const std::string action = body.value("action", "");
                // The table is both the check for a known action and the source of the new state,
                // so at() below cannot miss. A restart goes straight to "online", with no state in
                // between.
                const std::map<std::string, std::string> states{
                    {"start", "online"}, {"stop", "offline"}, {"restart", "online"}};
                if (!states.contains(action)) return unreadableBody();
                Json results = Json::array();
                for (const Json& id : body["device_ids"]) {
                  // The type is tested first because reading a string from other JSON throws. Such
                  // an id gets a refused line that echoes it as sent, and the remaining phones are
                  // still handled.
                  Json* phone = id.is_string() ? cloud.phones().find(account, id.get<std::string>()) : nullptr;
                  if (!phone) {
                    results.push_back({{"device_id", id},
                                       {"ok", false},
                                       {"code", "device_not_found"},
                                       {"message", "This phone was not found."}});
                    continue;
                  }
                  (*phone)["state"] = states.at(action);
                  results.push_back({{"device_id", id}, {"ok", true}, {"state", states.at(action)}});
                }
                return Answer::json({{"results", results}});
              }));
}

void installPictures(FakeCloud& cloud) {
  cloud.route("POST", "/v1/devices/{phone}/thumbnail/refresh",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
                // The tag is made from the phone's id alone, so it stays the same from one refresh
                // to the next while captured_at moves on.
                return Answer::json({{"thumbnail",
                                      {{"captured_at", isoFromNow(0)},
                                       {"etag", "\"t-" + request.params.at("phone") + "\""},
                                       {"width", 360},
                                       {"height", 640}}}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/screenshot",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
                const std::string phone = request.params.at("phone");
                // A path on this same service, with the file's own path encoded in the query: %2F
                // stands for "/", giving /sdcard/Pictures/screenshot.png. No file is written here.
                return Answer::json(
                    {{"url", "/v1/devices/" + phone + "/files/content?path=%2Fsdcard%2FPictures%2Fscreenshot.png"}});
              }));
}

// A phone shared with two people, with a history of confirmations longer than a page: theirs, the owner's, failed
// and refused ones, today and on earlier days.
std::vector<Json> seededFingerprintLog() {
  // Read together with kReasons by the same index, at % 8, so both arrays need eight entries; a
  // shorter one would be read past its end.
  static constexpr const char* kResults[] = {"approved", "approved", "assertion_failed", "approved",
                                             "expired",  "approved", "grant_refused",    "approved"};
  static constexpr const char* kReasons[] = {"lockscreen", "app", "lockscreen", "enroll", "app", "lockscreen", "app",
                                             "lockscreen"};
  std::vector<Json> log;
  // Five more than a page makes 25 entries, so the log route gives a page of 20 and then a last
  // one of 5.
  for (int at = 0; at < static_cast<int>(kFingerprintLogPage) + 5; ++at) {
    Json by = at % 3 == 1 ? Json{{"you", false}, {"name", "Ana Lopez"}, {"number", "4028 1593 7477"}}
                          : Json{{"you", true}};
    // Ids run from bl_1 for the newest to bl_25. The times step back five hours each, 1, 6, 11 and
    // up to 121 hours ago, which keeps the newest-first order the log promises.
    log.push_back(Json{{"id", "bl_" + std::to_string(at + 1)},
                       {"at", isoFromNow(-(at * 5 + 1) * 3600)},
                       {"result", kResults[at % 8]},
                       {"reason", kReasons[at % 8]},
                       {"passkey_label", at % 2 == 0 ? "Laptop" : ""},
                       {"client", at % 4 == 0 ? "desktop" : "web"},
                       {"by", by}});
  }
  return log;
}

void installFingerprint(FakeCloud& cloud) {
  // Keyed by phone id and held by the handlers through the shared pointer, so it lives as long as
  // they do.
  auto phones = std::make_shared<std::map<std::string, Fingerprint>>();
  Fingerprint& shared = (*phones)["ph_games_2"];
  shared.enabled = true;
  shared.enrolled = true;
  shared.log = seededFingerprintLog();
  // Wraps each fingerprint handler so that it gets the phone's own state by reference.
  auto on = [&cloud, phones](auto handle) {
    return signedIn(cloud, [&cloud, phones, handle](const Request& request, const std::string& account) {
      if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
      // The first request for a phone creates its entry: off, not enrolled, no prompt and an empty
      // log. The account check above comes first, so an unknown id creates none.
      return handle(request, (*phones)[request.params.at("phone")]);
    });
  };
  auto state = [](const Fingerprint& f) {
    return Json{{"enabled", f.enabled},
                {"available", true},
                {"enrolled", f.enrolled},
                {"may_touch", f.enabled && f.enrolled},
                {"prompt", f.prompt}};
  };
  cloud.route("GET", "/v1/devices/{phone}/biometric",
              on([state](const Request&, Fingerprint& f) { return Answer::json(state(f)); }));
  cloud.route("PUT", "/v1/devices/{phone}/biometric", on([](const Request& request, Fingerprint& f) {
                const Json body = request.json();
                if (!body.is_object() || !body["enabled"].is_boolean()) return unreadableBody();
                f.enabled = body["enabled"].get<bool>();
                return Answer::json({{"enabled", f.enabled}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/biometric/enroll", on([](const Request&, Fingerprint& f) {
                // Enrolling does not switch the unlock on; may_touch becomes true only when
                // enabled is set too, in either order.
                f.enrolled = true;
                return Answer::json({{"ok", true}});
              }));
  // Pages of kFingerprintLogPage entries, newest first; "before" names the last entry of the page before.
  cloud.route("GET", "/v1/devices/{phone}/biometric/log", on([](const Request& request, Fingerprint& f) {
                std::size_t from = 0;
                if (const std::optional<std::string> before = request.queryValue("before")) {
                  // An unknown cursor reads past the end: an empty last page.
                  while (from < f.log.size() && f.log[from].value("id", "") != *before) ++from;
                  // Steps past the named entry itself. For 25 entries, "before" as bl_20 is found
                  // at index 19, so the page starts at 20 and ends at 25. Because the cursor is an
                  // id and not an offset, a confirmation added at the front does not shift the
                  // pages.
                  from = std::min(f.log.size(), from + 1);
                }
                const std::size_t end = std::min(f.log.size(), from + kFingerprintLogPage);
                Json entries = Json::array();
                for (std::size_t at = from; at < end; ++at) entries.push_back(f.log[at]);
                // Names the last entry given while more remain, bl_20 on the first page of 25, and
                // is null otherwise. A log of exactly 20 entries ends after one page and leads to
                // no empty second one.
                const Json next = end < f.log.size() ? Json(f.log[end - 1].value("id", "")) : Json();
                return Answer::json({{"entries", entries}, {"next", next}});
              }));
  cloud.route(
      "POST", "/v1/devices/{phone}/biometric/wake", on([](const Request&, Fingerprint& f) {
        if (!f.enabled) return Answer::error(409, "biometric_off", "Fingerprint unlock is off.");
        // The number follows the length of the log: 25 entries give pr_26. Only a touch makes the
        // log longer, so waking again before one replaces the prompt with another of the same id.
        f.prompt = {{"prompt_id", "pr_" + std::to_string(f.log.size() + 1)}, {"reason", "lockscreen"}, {"open", true}};
        return Answer::json({{"ok", true}});
      }));
  cloud.route("POST", "/v1/devices/{phone}/biometric/challenge", on([](const Request& request, Fingerprint& f) {
                const Json body = request.json();
                // The null check has to come first, since only an open prompt has a prompt_id to
                // compare with.
                if (f.prompt.is_null() || !body.is_object() || body.value("prompt_id", "") != f.prompt["prompt_id"])
                  return Answer::error(410, "prompt_gone", "The phone no longer asks for a fingerprint.");
                // Built from the prompt's id, as in ch_pr_26, so asking twice for the same prompt
                // gives the same challenge.
                f.challengeId = "ch_" + f.prompt["prompt_id"].get<std::string>();
                return Answer::json({{"challenge_id", f.challengeId},
                                     {"options", {{"challenge", "Y2hhbGxlbmdl"}, {"rpId", "zelvo.test"}}}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/biometric/touch", on([](const Request& request, Fingerprint& f) {
                const Json body = request.json();
                // Without the test for an empty challengeId, a request lacking challenge_id would
                // match when none is waiting, because both sides would be empty strings.
                if (f.challengeId.empty() || !body.is_object() || body.value("challenge_id", "") != f.challengeId ||
                    !body["credential"].is_object())
                  return Answer::error(400, "invalid_challenge", "This confirmation is no longer valid.");
                // Inserted at the front to keep the newest first. The reason is taken from the
                // prompt, so the entry has to be made before the prompt is cleared below.
                f.log.insert(f.log.begin(), Json{{"id", f.challengeId},
                                                 {"at", isoFromNow(0)},
                                                 {"result", "approved"},
                                                 {"reason", f.prompt.value("reason", "app")},
                                                 {"client", "desktop"}});
                // Prompt and challenge end together, so sending the same touch again is answered
                // with invalid_challenge and adds no second entry.
                f.prompt = nullptr;
                f.challengeId.clear();
                return Answer::json({{"ok", true}});
              }));
}

}  // namespace

// The purchase counter, kept purchases and fingerprint states are made during this call, so clouds
// in one process do not share them.
void installDeviceRoutes(FakeCloud& cloud) {
  installBuying(cloud);
  installSettings(cloud);
  installBulkPower(cloud);
  installPictures(cloud);
  installFingerprint(cloud);
}

}  // namespace zelvo::fakecloud
