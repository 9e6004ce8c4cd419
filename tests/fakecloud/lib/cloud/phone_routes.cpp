/*
 * Serves the phone list, single phones, their power actions and their stream sessions over HTTP.
 * Handlers run behind signedIn, which hands them the account, and phones are looked up under that
 * account, so a phone it does not list is answered as missing. The pointer from find leads into
 * the store itself: writing through it is the update, with no save step. Sessions are kept in
 * cloud.streams() instead. The handlers hold the cloud by reference, so it must outlive them.
 */
#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"
#include "cloud/seed.h"

#include <glib.h>

#include <charconv>

namespace zelvo::fakecloud {
namespace {

// Equal bodies give equal tags. The first 16 of SHA-1's 40 hex digits are kept, inside the quotes
// an ETag needs; the text is copied before the checksum is freed.
std::string etagOf(const std::string& body) {
  gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA1, body.c_str(), static_cast<gssize>(body.size()));
  std::string etag = "\"" + std::string(sum).substr(0, 16) + "\"";
  g_free(sum);
  return etag;
}

// The whole text must be a number that fits an int: "20x", an empty string or an overflow gives
// the fallback, while "-5" passes and is left to the caller.
int intOr(const std::optional<std::string>& text, int fallback) {
  if (!text) return fallback;
  int value = fallback;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  return error == std::errc{} && end == text->data() + text->size() ? value : fallback;
}

// Used for a new session and a reissued one alike; "expires_at" is worked out on each call, 300
// seconds ahead.
nlohmann::json sessionJson(const FakeCloud& cloud, const StreamSession& session) {
  return {{"session_id", session.id},
          {"device_id", session.deviceId},
          {"gateway_url", cloud.gatewayUrl()},
          {"ticket", session.ticket()},
          {"ice_servers", nlohmann::json::array()},  // loopback only: host candidates suffice
          {"expires_at", isoFromNow(300)}};
}

// The power routes change the state at once and tell the realtime socket, the way the service reports a change.
void installPower(FakeCloud& cloud, const std::string& action, std::string finalState) {
  // finalState is captured by value because the handler runs after this function's parameter is
  // gone.
  cloud.route("POST", "/v1/devices/{phone}/" + action,
              signedIn(cloud, [&cloud, finalState](const Request& request, const std::string& account) {
                nlohmann::json* phone = cloud.phones().find(account, request.params.at("phone"));
                if (!phone) return noSuchPhone();
                const std::string state = phone->value("state", "offline");
                // States not listed here pass, the target state included, so starting an "online"
                // phone succeeds and is pushed again.
                if (state == "suspended" || state == "expired" || state == "provisioning")
                  return Answer::error(409, "device_busy", "This phone cannot do that now.");
                (*phone)["state"] = finalState;
                // Pushed after the write, so a client that reloads the phone on this event reads
                // the new state.
                cloud.realtime().push(
                    {{"type", "device.state"}, {"device_id", (*phone)["id"]}, {"state", finalState}}, account);
                return Answer::json({{"ok", true}, {"state", finalState}});
              }));
}

}  // namespace

void installPhoneRoutes(FakeCloud& cloud) {
  cloud.route("GET", "/v1/devices", signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                const std::string cursor = request.queryValue("cursor").value_or("");
                // Without a readable limit 100 is asked for, but page() cuts that to the store's
                // page size, 5 unless it was set.
                const auto page = cloud.phones().page(account, cursor, intOr(request.queryValue("limit"), 100));
                if (!page) return Answer::error(400, "invalid_cursor", "The list moved on. Load it again.");
                nlohmann::json body = {{"devices", page->phones}, {"next_cursor", nullptr}};
                if (page->nextCursor) body["next_cursor"] = *page->nextCursor;
                Answer answer = Answer::json(body);
                // The first page is revalidated by the client: it carries an ETag that changes with its content.
                if (cursor.empty())
                  answer.withEtag(etagOf(answer.body)).withHeader("cache-control", "private, max-age=0");
                return answer;
              }));

  cloud.route("GET", "/v1/devices/{phone}",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                const nlohmann::json* phone = cloud.phones().find(account, request.params.at("phone"));
                if (!phone) return noSuchPhone();
                // No subscription is stored: it is read off the phone on each request, so
                // "ph_work" gets "sub_ph_work", and only the "expired" state makes it "ended".
                nlohmann::json subscription{
                    {"id", "sub_" + phone->value("id", "")},
                    {"status", phone->value("state", "") == "expired" ? "ended" : "active"},
                    {"term", phone->value("term", "")},
                    {"auto_renew", phone->value("auto_renew", true)},
                    {"renews_on", phone->value("renews_on", "")}};
                if (phone->contains("retained_until")) subscription["retained_until"] = (*phone)["retained_until"];
                return Answer::json({{"device", *phone}, {"subscription", subscription}});
              }));

  cloud.route("PATCH", "/v1/devices/{phone}",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                nlohmann::json* phone = cloud.phones().find(account, request.params.at("phone"));
                if (!phone) return noSuchPhone();
                const nlohmann::json body = request.json();
                if (!body.is_object()) return Answer::error(400, "invalid_body", "The request could not be read.");
                for (const char* key : {"name", "model", "model_profile"})
                  if (body.contains(key)) (*phone)[key] = body[key];
                // operator[] adds a null "stream" where there is none, and the next line makes it
                // an object, so a PATCH without stream keys still leaves one behind.
                nlohmann::json& stream = (*phone)["stream"];
                if (!stream.is_object()) stream = nlohmann::json::object();
                // A null quality means back to "auto", while a null resolution is stored as null.
                if (body.contains("stream_quality"))
                  stream["quality"] =
                      body["stream_quality"].is_null() ? nlohmann::json("auto") : body["stream_quality"];
                if (body.contains("resolution")) stream["resolution"] = body["resolution"];
                return Answer::json(*phone);
              }));

  installPower(cloud, "start", "online");
  installPower(cloud, "stop", "offline");
  installPower(cloud, "restart", "online");

  cloud.route("GET", "/v1/devices/{phone}/thumbnail",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                // Looked up only to tell a missing phone from one without a picture.
                if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
                return Answer::empty(204);  // no picture kept for it
              }));

  cloud.route("POST", "/v1/devices/{phone}/sessions",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                const std::string id = request.params.at("phone");
                const nlohmann::json* phone = cloud.phones().find(account, id);
                if (!phone) return noSuchPhone();
                const std::string state = phone->value("state", "offline");
                // These states get a code of their own, so the client can tell waiting from having
                // to start the phone; "offline", "suspended" and "expired" end in the second
                // refusal.
                if (state == "starting" || state == "reconnecting" || state == "provisioning")
                  return Answer::error(409, "device_not_ready", "This phone is getting ready. Try again shortly.",
                                       true);
                if (state != "online")
                  return Answer::error(409, "device_not_running", "Start this phone to open it.");
                const nlohmann::json body = request.json();
                // A body that is not an object opens a foreground session.
                const bool background = body.is_object() && body.value("background", false) == true;
                return Answer::json(sessionJson(cloud, cloud.streams().create(account, id, background)));
              }));

  cloud.route("POST", "/v1/sessions/{session}/ticket",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                // The phone is not looked up here, so its state plays no part: what counts is
                // whether reissue finds the session for this account.
                const StreamSession* session = cloud.streams().reissue(account, request.params.at("session"));
                if (!session) return Answer::error(404, "not_found", "This stream session has ended.");
                return Answer::json(sessionJson(cloud, *session));
              }));

  cloud.route("DELETE", "/v1/sessions/{session}",
              signedIn(cloud, [&cloud](const Request& request, const std::string& account) {
                if (!cloud.streams().close(account, request.params.at("session")))
                  return Answer::error(404, "not_found", "This stream session has ended.");
                return Answer::json({{"ok", true}});
              }));
}

}  // namespace zelvo::fakecloud
