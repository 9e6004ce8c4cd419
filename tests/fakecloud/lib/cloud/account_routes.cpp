// The signed-in account: profile, avatar, preferences, security, passkeys and legal texts.
#include <map>
#include <memory>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

// What the double keeps of each account beyond its record.
struct AccountExtras {
  std::map<std::string, std::string> avatars;  // account id -> picture bytes
  std::map<std::string, Json> preferences;
  std::map<std::string, Json> notificationSettings;
  std::map<std::string, Json> passkeys;  // account id -> list
  std::map<std::string, std::string> pendingEmails;  // account id -> the address asked for
  // Goes up at every upload and every removal, whichever account makes it, so a new picture does
  // not take an old tag: upload, removal and upload again serve 1, then 3.
  int avatarVersion = 0;
};

// The second-factor account comes with two passkeys; every other account with none.
Json& passkeysOf(FakeCloud& cloud, AccountExtras& extras, const std::string& id) {
  // try_emplace leaves a list that is already there alone, so added is true only at an account's
  // first use. The two passkeys are therefore put in once, and one that was deleted stays gone.
  auto [it, added] = extras.passkeys.try_emplace(id, Json::array());
  if (added && id == kTwoFactorAccountId) {
    it->second = Json::array({{{"id", "pk_laptop"}, {"label", "Laptop"}, {"created_at", "2026-01-05T10:00:00Z"}},
                              {{"id", "pk_phone"}, {"label", "Phone"}, {"created_at", "2026-02-11T08:30:00Z"}}});
  }
  // The account carries its own count, brought in line with the list at every call, reads
  // included.
  if (Account* account = cloud.accounts().find(id)) account->extra["passkey_count"] = it->second.size();
  // A map keeps its elements in place, so the reference stays good while other accounts are added.
  return it->second;
}

// Reads the account afresh, so callers use it after their change is made. The id must name an
// account that exists: the result of find is used as it is.
Json accountAnswer(FakeCloud& cloud, const std::string& accountId) {
  return {{"account", cloud.accounts().find(accountId)->toJson()}};
}

Answer ok() { return Answer::json({{"ok", true}}); }

Answer invalidCode() { return Answer::error(400, "invalid_code", "That code is not right."); }

// Codes of six digits pass; anything else is refused.
bool goodCode(const Json& body) {
  const std::string code = text(body, "code");
  // find_first_not_of gives npos when each character is a digit: "123456" passes, "12345" fails on
  // its length and "12a456" on the letter.
  return code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos;
}

// What the account asks before it is deleted or kept: its password when it has one, its authenticator's code when
// that is on; none when the proof passes.
std::optional<Answer> identityRefusal(const Account& account, const Json& body) {
  // A missing "has_password" counts as true, so it takes the flag set to false, or an empty
  // password, to skip this question.
  const bool hasPassword = !account.password.empty() && account.extra.value("has_password", true);
  // The password is judged first: with both proofs wrong, the answer speaks of the password alone.
  if (hasPassword && text(body, "password") != account.password)
    return Answer::error(403, "invalid_credentials", "That password is not right.");
  if (account.extra.value("twofactor_enabled", false)) {
    // An empty code gets its own 403, which tells the client to ask for one; a code that is there
    // but malformed is a 400 instead.
    if (text(body, "code").empty())
      return Answer::error(403, "twofactor_required", "Enter the code from your authenticator app.");
    if (!goodCode(body)) return invalidCode();
  }
  return std::nullopt;
}

// What an e-mail change asks beyond the new address when the account's "email_change_proof" says so: a code sent to
// the current address ("current_email_code", refused again while it is missing, so a resend sends a new one) or the
// authenticator's code ("authenticator"). None when the proof passes.
std::optional<Answer> emailChangeProofRefusal(const Account& account, const Json& body) {
  const std::string wanted = account.extra.value("email_change_proof", "");
  // Each proof has its own field in the body, and only the field of the proof the account wants is
  // read.
  const std::string key = wanted == "current_email_code" ? "current_email_code" : "code";
  // No setting, or one of another name, asks for nothing more.
  if (wanted != "current_email_code" && wanted != "authenticator") return std::nullopt;
  const std::string given = text(body, key.c_str());
  if (given.empty()) {
    return wanted == "authenticator"
               ? Answer::error(403, "twofactor_required", "Enter the code from your authenticator app.")
               : Answer::error(403, "current_email_code_required", "We sent a code to your current address.");
  }
  // goodCode reads the field "code", so the value is wrapped under that name whichever field it
  // came in.
  if (!goodCode({{"code", given}})) return invalidCode();
  return std::nullopt;
}

// A second factor switched on or off with a code; the account keeps the switch.
Responder factorRoute(FakeCloud& cloud, std::string key, bool on) {
  // The key is copied into the responder, which is called after this function has returned; cloud
  // is held by reference and has to outlive its routes.
  return signedIn(cloud, [&cloud, key, on](const Request& request, const std::string& id) {
    if (!goodCode(request.json())) return invalidCode();
    // Switching off takes the same six digits as switching on. "twofactor_enabled", once true, is
    // what makes identityRefusal ask for a code.
    cloud.accounts().find(id)->extra[key] = on;
    return ok();
  });
}

void installProfile(FakeCloud& cloud) {
  cloud.route("PATCH", "/v1/account", signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                const Json body = request.json();
                if (!body.is_object() || !body["name"].is_string()) return unreadableBody();
                cloud.accounts().find(id)->name = body["name"].get<std::string>();
                return Answer::json(accountAnswer(cloud, id));
              }));
  cloud.route("PUT", "/v1/account/date-of-birth",
              signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                const std::string date = text(request.json(), "date_of_birth");
                if (date.empty()) return unreadableBody();
                Account* account = cloud.accounts().find(id);
                account->extra["date_of_birth"] = date;
                // With a date given, the demand for one is dropped by removing the flag rather
                // than setting it to false.
                account->extra.erase("date_of_birth_required");
                return Answer::json(accountAnswer(cloud, id));
              }));
  cloud.route("DELETE", "/v1/account", signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                Account* account = cloud.accounts().find(id);
                // The proof comes before any change, so a refused request leaves the account as it
                // was.
                if (auto refused = identityRefusal(*account, request.json())) return *refused;
                // Deletion is only marked, with a fixed date: the account stays in place, and the
                // cancel route can take the mark away.
                account->extra["deletion"] = {{"purge_at", "2030-01-31T00:00:00Z"}};
                return Answer::json({{"purge_at", "2030-01-31T00:00:00Z"}, {"devices_deleting", 0}});
              }));
  cloud.route("POST", "/v1/account/deletion/cancel",
              signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                Account* account = cloud.accounts().find(id);
                // Asked before the mark is looked for, so a wrong password is refused with 403
                // even when no deletion is scheduled.
                if (auto refused = identityRefusal(*account, request.json())) return *refused;
                if (!account->extra.contains("deletion"))
                  return Answer::error(409, "deletion_not_scheduled", "No deletion is scheduled.");
                account->extra.erase("deletion");
                return Answer::json(accountAnswer(cloud, id));
              }));
}

void installAvatar(FakeCloud& cloud, std::shared_ptr<AccountExtras> extras) {
  cloud.route("GET", "/v1/account/avatar", signedIn(cloud, [extras](const Request&, const std::string& id) {
                auto found = extras->avatars.find(id);
                // Having no picture is a normal state, answered with 204 and no body rather than
                // an error.
                if (found == extras->avatars.end()) return Answer::empty(204);
                Answer answer;
                answer.body = found->second;
                // An upload keeps the bytes but not their type, so every picture is served as
                // JPEG.
                answer.contentType = "image/jpeg";
                return answer.withEtag("\"avatar-" + std::to_string(extras->avatarVersion) + "\"");
              }));
  cloud.route("POST", "/v1/account/avatar",
              signedIn(cloud, [&cloud, extras](const Request& request, const std::string& id) {
                // The content type holds the boundary between the parts; without the header an
                // empty one is passed on.
                auto parts = parseMultipart(request.header("content-type").value_or(""), request.body);
                if (!parts) return unreadableBody();
                for (const FormPart& part : *parts) {
                  // The first part named "avatar" is stored and ends the request. Parts of other
                  // names are skipped, and a form with none of that name reaches the refusal after
                  // the loop.
                  if (part.name != "avatar") continue;
                  extras->avatars[id] = part.data;
                  ++extras->avatarVersion;
                  // The account names its picture by the same tag the picture is served with.
                  cloud.accounts().find(id)->extra["avatar"] = {
                      {"etag", "\"avatar-" + std::to_string(extras->avatarVersion) + "\""}};
                  return Answer::json(accountAnswer(cloud, id));
                }
                return unreadableBody();
              }));
  cloud.route("DELETE", "/v1/account/avatar",
              signedIn(cloud, [&cloud, extras](const Request&, const std::string& id) {
                // Erasing where nothing is kept does nothing, so a second removal is answered with
                // ok as well.
                extras->avatars.erase(id);
                ++extras->avatarVersion;
                cloud.accounts().find(id)->extra.erase("avatar");
                return ok();
              }));
}

void installSettings(FakeCloud& cloud, std::shared_ptr<AccountExtras> extras) {
  cloud.route("GET", "/v1/account/preferences", signedIn(cloud, [extras](const Request&, const std::string& id) {
                // The first read stores the default, {"theme":"system"}, unless a PATCH came
                // before it; later reads return what is kept.
                const Json& kept = extras->preferences.try_emplace(id, Json{{"theme", "system"}}).first->second;
                // The tag is a hash of the serialized text: equal preferences give an equal tag,
                // and a change that is undone brings the earlier tag back.
                return Answer::json(kept).withEtag("\"prefs-" + std::to_string(std::hash<std::string>{}(kept.dump())) +
                                                   "\"");
              }));
  cloud.route("PATCH", "/v1/account/preferences",
              signedIn(cloud, [extras](const Request& request, const std::string& id) {
                const Json body = request.json();
                if (!body.is_object()) return unreadableBody();
                // Kept as sent: an extra the client removed must not come back on the next read.
                Json& kept = extras->preferences[id];
                kept = body;
                return Answer::json(kept);
              }));
  cloud.route("GET", "/v1/account/notification-settings",
              signedIn(cloud, [extras](const Request&, const std::string& id) {
                return Answer::json(extras->notificationSettings.try_emplace(id, Json::object()).first->second);
              }));
  cloud.route("PATCH", "/v1/account/notification-settings",
              signedIn(cloud, [extras](const Request& request, const std::string& id) {
                const Json body = request.json();
                if (!body.is_object()) return unreadableBody();
                Json& kept = extras->notificationSettings.try_emplace(id, Json::object()).first->second;
                // Top-level keys are merged: {"a":1,"b":2} changed by {"b":3} becomes
                // {"a":1,"b":3}. A nested object is replaced whole.
                kept.update(body);
                return Answer::json(kept);
              }));
  cloud.route("POST", "/v1/push-tokens", signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                const Json body = request.json();
                if (text(body, "token").empty()) return unreadableBody();
                cloud.notifications().recordPushToken(id, text(body, "platform"), text(body, "token"));
                return ok();
              }));
  // Not wrapped in signedIn, so the texts can be read before signing in.
  cloud.route("GET", "/v1/legal", [](const Request&) {
    // The privacy policy comes without its address: the app has its own.
    return Answer::json({{"documents",
                          {{{"key", "terms"}, {"title", "Terms of Service"},
                            {"url", "https://zelvo.cloud/legal/terms-2026"}, {"version", "2026-01"}},
                           {{"key", "privacy"}, {"title", "Privacy Policy"}}}}});
  });
}

void installSecurity(FakeCloud& cloud, std::shared_ptr<AccountExtras> extras) {
  cloud.route("GET", "/v1/account/sessions", signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                return Answer::json(
                    {{"sessions", cloud.accounts().listedSessions(id, request.bearer().value_or(""))}});
              }));
  cloud.route("DELETE", "/v1/account/sessions/{session}",
              signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                if (!cloud.accounts().endListedSession(id, request.params.at("session")))
                  return Answer::error(404, "not_found", "This session has already ended.");
                return ok();
              }));
  cloud.route("DELETE", "/v1/account/sessions",
              signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                return Answer::json(
                    {{"revoked", cloud.accounts().endOtherSessions(id, request.bearer().value_or(""))}});
              }));
  cloud.route("POST", "/v1/account/password",
              signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                const Json body = request.json();
                Account* account = cloud.accounts().find(id);
                if (text(body, "current_password") != account->password)
                  return Answer::error(400, "invalid_credentials", "The password is not right.");
                // Length is the whole test of strength, counted in bytes: seven are refused, eight
                // are taken.
                if (text(body, "new_password").size() < 8)
                  return Answer::error(400, "weak_password", "Choose a longer password.");
                account->password = text(body, "new_password");
                return ok();
              }));
  cloud.route("POST", "/v1/account/email/change",
              signedIn(cloud, [&cloud, extras](const Request& request, const std::string& id) {
                const Json body = request.json();
                const std::string address = text(body, "new_email");
                if (address.find('@') == std::string::npos)
                  return Answer::error(400, "invalid_email", "Enter a valid e-mail address.");
                const Account* owner = cloud.accounts().findByEmail(address);
                // Both refusals are 409, but their codes differ, so the client can tell its own
                // address from one that somebody else has.
                if (owner && owner->id == id) return Answer::error(409, "same_email", "That is your address already.");
                if (owner) return Answer::error(409, "email_taken", "That address already has an account.");
                // Asked last, so no code is demanded for an address that would be refused anyway.
                if (auto refused = emailChangeProofRefusal(*cloud.accounts().find(id), body)) return *refused;
                // The account keeps its old address until the confirm route runs; asking again
                // replaces the address that was waiting.
                extras->pendingEmails[id] = address;
                return ok();
              }));
  // The address asked for becomes the account's, confirmed by the code.
  cloud.route("POST", "/v1/account/email/change/confirm",
              signedIn(cloud, [&cloud, extras](const Request& request, const std::string& id) {
                // The code's form is checked first, so a bad one gets 400 even when no change is
                // waiting.
                if (!goodCode(request.json())) return invalidCode();
                const auto pending = extras->pendingEmails.find(id);
                if (pending == extras->pendingEmails.end())
                  return Answer::error(409, "no_pending_change", "No email change is waiting.");
                Account* account = cloud.accounts().find(id);
                // Copied before the erase below, which makes the iterator invalid. With the entry
                // gone, a repeated confirmation gets 409.
                account->email = pending->second;
                extras->pendingEmails.erase(pending);
                account->extra["email_verified"] = true;
                return Answer::json(accountAnswer(cloud, id));
              }));
  cloud.route("POST", "/v1/account/verify-email/resend",
              signedIn(cloud, [&cloud](const Request&, const std::string& id) {
                // A missing field counts as confirmed, so only an account that says false gets
                // past this.
                if (cloud.accounts().find(id)->toJson().value("email_verified", true))
                  return Answer::error(409, "already_verified", "This address is already confirmed.");
                return ok();
              }));
  // The key is the same for each account and nothing is stored: the factor goes on only through
  // the enable route.
  cloud.route("POST", "/v1/account/2fa/setup", signedIn(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"otpauth_url", "otpauth://totp/Zelvo?secret=JBFHX9CSUMMI2IFV"},
                                     {"secret", "JBFHX9CSUMMI2IFV"}});
              }));
  // The two factors have separate flags, so switching one off leaves the other as it is.
  cloud.route("POST", "/v1/account/2fa/enable", factorRoute(cloud, "twofactor_enabled", true));
  cloud.route("POST", "/v1/account/2fa/disable", factorRoute(cloud, "twofactor_enabled", false));
  cloud.route("POST", "/v1/account/2fa/email/enable", factorRoute(cloud, "twofactor_email_enabled", true));
  cloud.route("POST", "/v1/account/2fa/email/disable", factorRoute(cloud, "twofactor_email_enabled", false));
  // Codes go only to a confirmed address.
  cloud.route("POST", "/v1/account/2fa/email/send",
              signedIn(cloud, [&cloud](const Request&, const std::string& id) {
                if (!cloud.accounts().find(id)->toJson().value("email_verified", true))
                  return Answer::error(403, "email_not_verified", "Confirm your e-mail address first.");
                return ok();
              }));
  cloud.route("GET", "/v1/account/passkeys", signedIn(cloud, [&cloud, extras](const Request&, const std::string& id) {
                return Answer::json({{"passkeys", passkeysOf(cloud, *extras, id)}});
              }));
  cloud.route("DELETE", "/v1/account/passkeys/{passkey}",
              signedIn(cloud, [&cloud, extras](const Request& request, const std::string& id) {
                // Going through passkeysOf fills in the seeded list, so a removal works even
                // before the first listing.
                Json& list = passkeysOf(cloud, *extras, id);
                for (auto it = list.begin(); it != list.end(); ++it) {
                  if (it->value("id", "") != request.params.at("passkey")) continue;
                  // The erase invalidates the iterator, so the loop must be left without another
                  // step.
                  list.erase(it);
                  // passkeysOf counted the list before the removal, so the count is written again:
                  // two passkeys become one.
                  cloud.accounts().find(id)->extra["passkey_count"] = list.size();
                  return ok();
                }
                return Answer::error(404, "not_found", "This passkey is no longer there.");
              }));
}

}  // namespace

void installAccountRoutes(FakeCloud& cloud) {
  // The routes that need these extras share this one object and hold it by shared_ptr, so it lives
  // as long as they do. Each call makes a new one, so two clouds do not share pictures or
  // passkeys.
  auto extras = std::make_shared<AccountExtras>();
  installProfile(cloud);
  installAvatar(cloud, extras);
  installSettings(cloud, extras);
  installSecurity(cloud, extras);
}

}  // namespace zelvo::fakecloud
