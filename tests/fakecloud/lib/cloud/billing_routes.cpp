// The catalogue, the wallet, cards, invoices and each phone's subscription.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glib.h>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/order_prices.h"
#include "cloud/probe_site.h"
#include "cloud/route_helpers.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

// Registers the handlers for plans, regions, coupons, the wallet, cards, invoices and phone
// subscriptions on a FakeCloud. Money lives in the cloud's BillingBook and paid time in each
// phone's JSON object, so a renewal changes both: addPaidDays moves renews_on, then the book is
// debited by priceCents. Routes about one phone go through onSubscription, which finds the
// signed-in account's phone; renew, extend and upgrade also go through chargedOnce, which repeats
// the kept answer for a used idempotency key. Bulk renewal keeps its own answers. Handlers capture
// the cloud or its book by reference, so the cloud has to outlive its routes.
Json term(const char* id, int days, int priceCents) {
  return {{"term", {{"id", id}, {"days", days}}}, {"price_cents", priceCents}, {"display", ""}};
}

// The month price comes from monthCents(id), and the year term costs ten of them: at 1000 cents a
// month the year is listed at 10000.
Json planOf(const char* id, const char* name, int vcpu, int ramGb, int storageGb, Json androidVersions) {
  const int month = static_cast<int>(monthCents(id));
  return {{"id", id},
          {"name", name},
          {"vcpu", vcpu},
          {"ram_gb", ramGb},
          {"storage_gb", storageGb},
          {"price_cents", month},
          {"android_versions", std::move(androidVersions)},
          {"terms", {term("month", 30, month), term("year", 365, month * 10)}}};
}

// Builds the list afresh on each call; planObject searches this same list, so a plan added here is
// also accepted by the upgrade route.
Json planList() {
  Json pro = planOf("pro", "Pro", 4, 8, 64, {"Android 13", "Android 14"});
  pro["popular"] = true;
  return Json::array({planOf("basic", "Basic", 2, 4, 32, {"Android 14"}), pro,
                      planOf("max", "Max", 8, 16, 128, {"Android 14", "Android 15"})});
}

// Every form a region takes in the store: selling everything, sold out for one plan, sold out with the service's
// message, closed with and without one. The open ones are probed on the probes' own origin.
Json regionList(const FakeCloud& cloud) {
  // Gives the fields a selling region needs; the sold-out variants below start from it and add
  // their marks. The closed regions are written out by hand because they carry no probe_url.
  auto open = [&cloud](const char* code, const char* name, const char* zone) {
    return Json{{"code", code}, {"name", name}, {"zone", zone}, {"probe_url", probeAddress(cloud, code)}};
  };
  Json usEast = open("us-east", "US East", "us");
  // Braces around a single string make a JSON array of one, so this is a list of plan ids and not
  // a plain string.
  usEast["plans_sold_out"] = {"max"};
  Json saEast = open("sa-east", "São Paulo", "sa");
  saEast["sold_out"] = true;
  saEast["sold_out_message"] = "New servers arrive next week.";
  return Json::array({open("eu-west", "Europe West", "eu"), usEast, open("ap-northeast", "Tokyo & Osaka", "ap"),
                      saEast,
                      {{"code", "af-south"},
                       {"name", "Cape Town"},
                       {"zone", "af"},
                       {"available", false},
                       {"unavailable_message", "Opening in March"}},
                      {{"code", "me-central"}, {"name", "Dubai"}, {"zone", "me"}, {"available", false}}});
}

// A small one-page PDF whose second line names the invoice.
std::string pdfOf(const Json& invoice) {
  // An invoice without a number is named by its id. The name sits behind a "%", which makes the
  // line a PDF comment, so it can be found in the bytes without being drawn on the page.
  const std::string name = invoice.value("number", invoice.value("id", ""));
  return "%PDF-1.4\n% " + name +
         "\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
         "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
         "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]>> endobj\n"
         "trailer <</Root 1 0 R>>\n%%EOF\n";
}

// play_enabled is fixed here and does not come from the book's paymentOptions, so a test that
// replaces those leaves this flag as it is.
Json wallet(std::int64_t cents) { return {{"balance_cents", cents}, {"play_enabled", true}}; }

// The service's term ids (and the list rows' older words) and their days; 0 for an unknown id.
int termDays(const std::string& id) {
  // Each listed term lasts at least a day, which leaves 0 free to mean unknown; callers test it as
  // !termDays(id). "monthly" and "quarterly" have the same days as "month" and "quarter", so
  // either word passes that test.
  static const std::map<std::string, int> kDays{{"day", 1},       {"3days", 3},      {"week", 7},
                                                {"2weeks", 14},   {"month", 30},     {"monthly", 30},
                                                {"quarter", 90},  {"quarterly", 90}, {"halfyear", 180},
                                                {"year", 365}};
  auto at = kDays.find(id);
  return at == kDays.end() ? 0 : at->second;
}

// Turns the two older words into the service's ids and passes anything else through unchanged; a
// phone without a term counts as monthly. Answers and charges use this id, while the phone may go
// on holding the older word.
std::string termIdOf(const Json& phone) {
  const std::string term = phone.value("term", "month");
  if (term == "monthly") return "month";
  if (term == "quarterly") return "quarter";
  return term;
}

// Prices a number of days from the plan's month price, a month being 30 days. The multiplication
// comes first because days / 30 alone would be 0 for short terms: at 1000 cents a month, 7 days
// cost 7000 / 30 = 233 cents, the fraction being dropped. A phone without a plan is priced as
// basic.
std::int64_t priceCents(const Json& phone, int days) {
  return monthCents(phone.value("plan", "basic")) * days / 30;
}

// Seconds from now until an instant the double wrote ("…Z"); 0 when unreadable.
long long secondsUntil(const std::string& iso) {
  // With no default time zone given, text that lacks its own zone fails to parse as well, so it
  // ends as 0 just like the empty string of a phone without renews_on.
  GDateTime* at = g_date_time_new_from_iso8601(iso.c_str(), nullptr);
  if (!at) return 0;
  GDateTime* now = g_date_time_new_now_utc();
  // GLib gives the difference in microseconds. A past instant gives a negative number, so callers
  // that need time left clamp it to 0 themselves.
  const long long seconds = g_date_time_difference(at, now) / G_TIME_SPAN_SECOND;
  g_date_time_unref(at);
  g_date_time_unref(now);
  return seconds;
}

// Derived from the phone at each call, with nothing stored apart: the id is "sub_" plus the
// phone's id, and the price follows its present plan and term. Handlers therefore build it after
// their changes to the phone.
Json subscriptionOf(const Json& phone) {
  const std::string term = termIdOf(phone);
  Json sub{{"id", "sub_" + phone.value("id", "")},
           {"term", term},
           {"price_cents", priceCents(phone, termDays(term))},
           {"auto_renew", phone.value("auto_renew", true)},
           {"renews_on", phone.value("renews_on", "")}};
  // Present only while the phone carries it; addPaidDays erases it when an expired phone comes
  // back, and the subscription then stops showing it.
  if (phone.contains("retained_until")) sub["retained_until"] = phone["retained_until"];
  return sub;
}

// Renew options as term objects with days, the price and, for the longer terms, a list price above it.
Json renewOptionsOf(const Json& phone) {
  Json options = Json::array();
  for (const char* id : {"month", "quarter", "year"}) {
    const int days = termDays(id);
    // Terms of 90 days or more cost nine tenths of the plain price. At 1000 cents a month, a
    // quarter is 3000 * 9 / 10 = 2700 and a year is 12166 * 9 / 10 = 10949, while the month stays
    // at 1000 * 10 / 10.
    const std::int64_t price = priceCents(phone, days) * (days >= 90 ? 9 : 10) / 10;
    Json option{{"term", {{"id", id}, {"days", days}}}, {"days", days}, {"price_cents", price}};
    // The undiscounted price for the longer terms, 3000 beside 2700 in the example above; for the
    // month it equals price_cents, so no reduction shows.
    option["list_price_cents"] = days >= 90 ? priceCents(phone, days) : price;
    options.push_back(option);
  }
  return options;
}

// Moves the phone's paid time on by `days`; an expired phone comes back, provisioning, from now.
void addPaidDays(Json& phone, int days) {
  // Time still left is kept and time already past is not charged against the new days. With 2 days
  // left, 30 more end 32 days from now; a phone that ran out 5 days ago gets the full 30 from now.
  const long long now = std::max(0LL, secondsUntil(phone.value("renews_on", "")));
  // This overwrites the "expired" state, so a caller that treats expired phones differently has to
  // read the state before calling.
  if (phone.value("state", "") == "expired") {
    phone["state"] = "provisioning";
    phone["state_progress"] = 0;
    phone["operation"] = "provisioning";
    phone.erase("retained_until");
  }
  // The cast makes the product a long long before the seconds are multiplied out, matching the
  // type of the time left.
  phone["renews_on"] = isoFromNow(now + static_cast<long long>(days) * 24 * 3600);
}

// Gives JSON null for an unknown id, the empty string included, which the upgrade route uses as
// its check for a valid plan.
Json planObject(const std::string& id) {
  for (const Json& plan : planList())
    if (plan["id"] == id) return plan;
  return nullptr;
}

// The subscription of one of the account's phones.
Responder onSubscription(FakeCloud& cloud,
                         std::function<Answer(const Request&, const std::string&, Json&)> handle) {
  return signedIn(cloud, [&cloud, handle = std::move(handle)](const Request& request, const std::string& account) {
    Json* phone = cloud.phones().find(account, request.params.at("phone"));
    if (!phone) return noSuchPhone();
    return handle(request, account, *phone);
  });
}

// The answers (status and body) given to changes that move money, by account, route, phone and idempotency key.
using KeptAnswers = std::map<std::string, std::pair<int, std::string>>;

// A change of a phone's paid time that moves money: under an idempotency key already answered on the same route the
// first answer comes again and nothing is charged twice.
Responder chargedOnce(FakeCloud& cloud, std::shared_ptr<KeptAnswers> kept, std::string route,
                      std::function<Answer(const Request&, const std::string&, Json&)> handle) {
  return onSubscription(cloud, [kept = std::move(kept), route = std::move(route), handle = std::move(handle)](
                                   const Request& request, const std::string& account, Json& phone) {
    const std::optional<std::string> key = request.header("idempotency-key");
    // The route name is part of the text, so one key used for "renew" and then "extend" on a phone
    // counts as two changes. The request body is not part of it: the same key with another body on
    // the same route gets the first answer again.
    const std::string change = account + " " + route + " " + phone.value("id", "") + " " + key.value_or("");
    if (key) {
      // Checked before the handler runs, since the handler is what moves renews_on and the
      // balance. The phone was already looked up by then, so a key for a phone since deleted gets
      // the no-such-phone answer.
      if (auto found = kept->find(change); found != kept->end()) {
        // Only status and body were kept; the other fields of the repeated answer have their
        // defaults.
        Answer again;
        again.status = found->second.first;
        again.body = found->second.second;
        return again;
      }
    }
    Answer answer = handle(request, account, phone);
    // Answers from 500 up and dropped ones are not kept, so a retry under the same key runs the
    // handler again. A refusal below 500 is kept like a success, so its key goes on giving that
    // refusal; without a key nothing is kept.
    if (key && answer.status < 500 && !answer.drop) (*kept)[change] = {answer.status, answer.body};
    return answer;
  });
}

// Plans, regions and payment options are answered without signing in; only the coupon preview
// needs an account.
void installCatalogue(FakeCloud& cloud) {
  listenForProbes(cloud);
  cloud.route("GET", "/v1/plans", [](const Request&) {
    // The tag is a literal, not computed from the list. When planList() changes, change the tag
    // too, or a client comparing tags takes the new list for the old one; the regions below work
    // the same way.
    return Answer::json({{"plans", planList()}}).withEtag("\"plans-1\"");
  });
  cloud.route("GET", "/v1/regions", [&cloud](const Request&) {
    Json ice = Json::array({{{"urls", {"stun:127.0.0.1:3478"}}}});
    return Answer::json({{"regions", regionList(cloud)}, {"ice_servers", ice}}).withEtag("\"regions-1\"");
  });
  cloud.route("POST", "/v1/billing/coupons/preview", signedIn(cloud, [](const Request& request, const std::string&) {
                const Json body = request.json();
                const std::string term = text(body, "term");
                // A preview without a term is worked out for a month, the same default a phone's
                // own term has.
                const CouponAnswer coupon =
                    couponFor(text(body, "code"), text(body, "plan"), term.empty() ? "month" : term);
                if (coupon.status != 200) return Answer::error(coupon.status, coupon.code, coupon.message);
                return Answer::json(coupon.preview);
              }));
  // The options are read from the book at each request, so a test that replaces them sees the
  // change in the next answer.
  cloud.route("GET", "/v1/billing/payment-options",
              [&cloud](const Request&) { return Answer::json(cloud.billing().paymentOptions); });
}

void installWallet(FakeCloud& cloud) {
  BillingBook& book = cloud.billing();
  cloud.route("GET", "/v1/billing/wallet", signedIn(cloud, [&book](const Request&, const std::string& account) {
                return Answer::json(wallet(book.balance(account)));
              }));
  cloud.route("GET", "/v1/billing/wallet/activity", signedIn(cloud, [&book](const Request&, const std::string& account) {
                // The whole activity goes out in one page, which is why the cursor is always null.
                return Answer::json({{"entries", book.activity(account)}, {"next_cursor", nullptr}});
              }));
  cloud.route("POST", "/v1/billing/wallet/checkout", signedIn(cloud, [](const Request& request, const std::string&) {
                if (!request.json().value("amount_cents", 0)) return unreadableBody();
                return Answer::json({{"checkout_url", "https://pay.example.test/checkout/1"}});
              }));
  cloud.route("POST", "/v1/billing/wallet/topup",
              signedIn(cloud, [&book](const Request& request, const std::string& account) {
                const Json body = request.json();
                // The object check comes first because value() throws on other JSON types. Zero
                // and negative amounts are refused here, before the book is touched.
                if (!body.is_object() || body.value("amount_cents", std::int64_t{0}) <= 0) return unreadableBody();
                const std::optional<std::string> key = request.header("idempotency-key");
                if (!key) return Answer::error(400, "idempotency_key_required", "Missing idempotency key.");
                std::optional<Json> answer = book.topUpOnce(account, *key, body);
                // No answer means the key was already used with a different body; nothing is
                // charged then, and the lost-answer counter below stays as it is.
                if (!answer)
                  return Answer::error(409, "idempotency_conflict", "This key was used for another request.");
                // The loss comes after topUpOnce, so the money has moved although the client hears
                // nothing. With the counter at 1, the first request charges and drops, and a retry
                // with the same key and body gets the kept answer while the balance has risen only
                // once.
                if (book.lostTopUpAnswers > 0) {
                  --book.lostTopUpAnswers;
                  return Answer::dropped();
                }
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
                // A reference to the stored cards: a flag changed on a copy would show in this
                // answer and be gone at the next request.
                Json& cards = book.cards(account);
                bool found = false;
                for (Json& card : cards) {
                  // Each card's flag is rewritten from the comparison, so one pass sets the chosen
                  // card and clears the previous default.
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
                  // Erasing invalidates the loop's iterator, so the handler returns straight after
                  // it.
                  cards.erase(it);
                  return Answer::json({{"ok", true}});
                }
                return Answer::error(404, "not_found", "This card is no longer saved.");
              }));
  cloud.route("GET", "/v1/billing/invoices", signedIn(cloud, [&book](const Request& request, const std::string& account) {
                // A copy, so narrowing it by kind leaves the account's invoices untouched.
                Json invoices = book.invoices(account);
                if (auto kind = request.queryValue("kind")) {
                  // An invoice without a kind counts as a purchase. A kind that no invoice has
                  // gives an empty list, not an error; without the query all are listed.
                  Json kept = Json::array();
                  for (const Json& invoice : invoices)
                    if (invoice.value("kind", "purchase") == *kind) kept.push_back(invoice);
                  invoices = kept;
                }
                return Answer::json({{"invoices", invoices}});
              }));
  cloud.route("GET", "/v1/billing/invoices/{invoice}/pdf",
              signedIn(cloud, [&book](const Request& request, const std::string& account) {
                // Only the signed-in account's invoices are searched, so another account's invoice
                // id ends in the 404 below.
                for (const Json& invoice : book.invoices(account)) {
                  if (invoice.value("id", "") != request.params.at("invoice")) continue;
                  Answer pdf;
                  pdf.body = pdfOf(invoice);
                  pdf.contentType = "application/pdf";
                  return pdf;
                }
                return Answer::error(404, "not_found", "This invoice was not found.");
              }));
}

// Declared ahead because the bulk route below calls it; the definition follows
// installSubscriptions.
Answer bulkRenewOnce(FakeCloud& cloud, BillingBook& book, const std::string& account, const Json& body);

void installSubscriptions(FakeCloud& cloud) {
  BillingBook& book = cloud.billing();
  // One map serves renew, extend and upgrade, whose route names keep their entries apart. It is
  // shared by pointer because the handlers go on using it after this function returns.
  auto kept = std::make_shared<KeptAnswers>();
  cloud.route("GET", "/v1/devices/{phone}/subscription",
              onSubscription(cloud, [](const Request&, const std::string&, Json& phone) {
                return Answer::json({{"subscription", subscriptionOf(phone)}, {"renew_options", renewOptionsOf(phone)}});
              }));
  cloud.route("PATCH", "/v1/devices/{phone}/subscription",
              onSubscription(cloud, [](const Request& request, const std::string&, Json& phone) {
                const Json body = request.json();
                if (!body.is_object()) return unreadableBody();
                if (body.contains("term")) {
                  // The type is tested before the string is read, and the term before anything is
                  // stored, so a bad term leaves the phone and its auto_renew unchanged.
                  if (!body["term"].is_string() || !termDays(body["term"].get<std::string>())) return unreadableBody();
                  phone["term"] = body["term"];
                }
                if (body.contains("auto_renew")) phone["auto_renew"] = body["auto_renew"];
                return Answer::json({{"subscription", subscriptionOf(phone)}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/subscription/renew",
              chargedOnce(cloud, kept, "renew", [&book](const Request&, const std::string& account, Json& phone) {
                // The request body is not read: a plain renewal buys one more of the phone's
                // present term.
                const std::string term = termIdOf(phone);
                addPaidDays(phone, termDays(term));
                book.debit(account, priceCents(phone, termDays(term)),
                           {"renewal", phone.value("plan", ""), term, phone.value("name", ""), phone.value("id", "")});
                return Answer::json({{"subscription", subscriptionOf(phone)}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/subscription/extend",
              chargedOnce(cloud, kept, "extend", [&book](const Request& request, const std::string& account, Json& phone) {
                const Json body = request.json();
                // A body that is no object leaves the term empty, which termDays does not know, so
                // the next line refuses it before any change.
                const std::string term = body.is_object() ? text(body, "term") : "";
                if (!termDays(term)) return unreadableBody();
                // A phone in use moves to the term it extends by, while an expired one is brought
                // back for that term and keeps its own. This has to come before addPaidDays, which
                // changes "expired" to "provisioning".
                if (phone.value("state", "") != "expired") phone["term"] = term;
                addPaidDays(phone, termDays(term));
                book.debit(account, priceCents(phone, termDays(term)),
                           {"renewal", phone.value("plan", ""), term, phone.value("name", ""), phone.value("id", "")});
                return Answer::json({{"subscription", subscriptionOf(phone)}});
              }));
  cloud.route("GET", "/v1/devices/{phone}/subscription/upgrade",
              onSubscription(cloud, [](const Request&, const std::string&, Json& phone) {
                Json options = Json::array();
                // Only a basic phone, or one without a plan, is offered an upgrade, and only to
                // pro. The amounts are fixed: 800 for the remaining time less 400 credit leaves
                // 400 due and nothing over.
                if (phone.value("plan", "basic") == "basic") {
                  options.push_back({{"plan", planObject("pro")}, {"credit_cents", 400}, {"remaining_price_cents", 800},
                                     {"due_cents", 400}, {"leftover_cents", 0}, {"next_period_price_cents", 1999}});
                }
                return Answer::json({{"term", termIdOf(phone)}, {"renews_on", phone.value("renews_on", "")},
                                     {"remaining_days", 12.5}, {"upgradable", !options.empty()},
                                     {"options", options}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/subscription/upgrade",
              chargedOnce(cloud, kept, "upgrade", [&book](const Request& request, const std::string& account, Json& phone) {
                const Json body = request.json();
                const std::string plan = body.is_object() ? text(body, "plan_id") : "";
                if (planObject(plan).is_null()) return unreadableBody();
                phone["plan"] = plan;
                // Charges the same 400 that the upgrade options quote as due. The last field of
                // the charge is left out, so this invoice carries no phone id; renews_on does not
                // move, as only the plan changes.
                book.debit(account, 400, {"upgrade", plan, termIdOf(phone), phone.value("name", "")});
                return Answer::json({{"ok", true}});
              }));
  cloud.route("GET", "/v1/devices/{phone}/subscription/refund",
              onSubscription(cloud, [](const Request&, const std::string&, Json& phone) {
                const std::string term = termIdOf(phone);
                const int days = termDays(term);
                const std::int64_t price = priceCents(phone, days);
                Json unused = Json::array();
                // One whole term counts as bought and unused until the phone has been refunded;
                // afterwards the list is empty. With a monthly term at 1000 cents, the line shows
                // 1000 paid and 1000 to give back.
                if (!phone.value("refunded", false)) {
                  unused.push_back({{"term", term}, {"paid_cents", price}, {"purchased_days", days},
                                    {"refund_cents", price}, {"starts_on", phone.value("renews_on", "")}});
                }
                return Answer::json({{"current", {{"term", term}, {"paid_cents", price}, {"days", days},
                                                  {"remaining_days", 12.5}, {"refund_cents", 0}}},
                                     {"unused", unused}, {"held_days", 0}, {"unused_days_not_refundable", 0}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/subscription/refund",
              onSubscription(cloud, [&book](const Request& request, const std::string& account, Json& phone) {
                const Json body = request.json();
                if (!body.is_object() || text(body, "scope") != "unused") return unreadableBody();
                std::int64_t refunded = 0;
                // The mark on the phone makes this work once without an idempotency key: a second
                // request credits nothing and answers refunded_cents 0.
                if (!phone.value("refunded", false)) {
                  const int days = termDays(termIdOf(phone));
                  refunded = priceCents(phone, days);
                  phone["refunded"] = true;
                  // Takes the refunded term off the end of the paid time but never sets an end in
                  // the past: 40 days left less a 30-day term leaves 10, while 20 days left end
                  // now.
                  phone["renews_on"] = isoFromNow(std::max(0LL, secondsUntil(phone.value("renews_on", "")) -
                                                                    static_cast<long long>(days) * 24 * 3600));
                  book.credit(account, refunded, "refund");
                }
                return Answer::json({{"refunded_cents", refunded}});
              }));
  // Answers kept by account and idempotency key, with the body they answered: the same key and body answer again.
  auto bulkKept = std::make_shared<std::map<std::pair<std::string, std::string>, std::pair<Json, Answer>>>();
  cloud.route("POST", "/v1/devices/bulk/renew", signedIn(cloud, [&cloud, &book, bulkKept](const Request& request,
                                                                                          const std::string& account) {
                const Json body = request.json();
                const std::optional<std::string> key = request.header("idempotency-key");
                if (key) {
                  auto seen = bulkKept->find({account, *key});
                  // JSON objects compare by content, so the order of the fields in the body does
                  // not matter, but the order of device_ids does. Another body under the same key
                  // runs as a new renewal, whose answer then replaces the kept one.
                  if (seen != bulkKept->end() && seen->second.first == body) return seen->second.second;
                }
                Answer answer = bulkRenewOnce(cloud, book, account, body);
                if (key && answer.status < 500) (*bulkKept)[{account, *key}] = {body, answer};
                return answer;
              }));
}

// One bulk renewal, charged as it is answered.
Answer bulkRenewOnce(FakeCloud& cloud, BillingBook& book, const std::string& account, const Json& body) {
  if (!body.is_object() || !body.contains("device_ids") || !body["device_ids"].is_array()) return unreadableBody();
  const Json terms = body.value("terms", Json::object());
  // All per-phone terms are checked before the first phone is touched, so one bad term refuses the
  // whole request with nothing charged.
  for (const auto& [id, term] : terms.items())
    if (!term.is_string() || !termDays(term.get<std::string>())) return unreadableBody();
  Json lines = Json::array();
  std::int64_t total = 0;
  // Each id gives one line, in the order asked, and an unknown phone does not stop the rest. An id
  // listed twice is renewed and charged twice.
  for (const Json& id : body["device_ids"]) {
    const std::string phoneId = id.is_string() ? id.get<std::string>() : "";
    Json* phone = cloud.phones().find(account, phoneId);
    if (!phone) {
      // A refused line carries its code and message beside "ok", as every bulk line does.
      lines.push_back({{"device_id", phoneId}, {"ok", false}, {"code", "device_not_found"},
                       {"message", "This phone was not found."}});
      continue;
    }
    // Read before addPaidDays, which takes the phone out of "expired"; afterwards a restore could
    // not be told from a renewal.
    const bool restore = phone->value("state", "") == "expired";
    // The phone's entry in "terms" wins, then the request's common "term", then the phone's own.
    // With "term" as "year" and "terms" giving ph_1 "week", ph_1 gets 7 days and the others 365.
    std::string term = terms.contains(phoneId) ? terms[phoneId].get<std::string>()
                                               : body.value("term", termIdOf(*phone));
    // The common term was not checked above, so an unknown one falls back to the phone's own term
    // here and does not refuse the request.
    if (!termDays(term)) term = termIdOf(*phone);
    if (!restore) (*phone)["term"] = term;
    addPaidDays(*phone, termDays(term));
    const std::int64_t price = priceCents(*phone, termDays(term));
    total += price;
    // Each phone is debited by itself, so the total in the answer is the sum of separate charges,
    // not one charge of its own.
    book.debit(account, price, {"renewal", phone->value("plan", ""), term, phone->value("name", "")});
    Json line{{"device_id", phoneId}, {"ok", true}, {"price_cents", price}};
    // Only a renewed line carries the subscription; a restored one is told apart by its kind.
    if (restore) {
      line["kind"] = "restore";
    } else {
      line["kind"] = "renew";
      line["subscription"] = subscriptionOf(*phone);
    }
    lines.push_back(line);
  }
  return Answer::json({{"results", lines}, {"total_cents", total}});
}

}  // namespace

// The idempotency maps are made during this call, so each cloud that gets these routes keeps its
// own answers.
void installBillingRoutes(FakeCloud& cloud) {
  installCatalogue(cloud);
  installWallet(cloud);
  installCards(cloud);
  installSubscriptions(cloud);
}

}  // namespace zelvo::fakecloud
