// Sign-in beyond the password: second factors, Google, registration, pre-sign-in mail and approval of a new
// computer from a signed-in device.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>
#include <memory>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {
namespace {

// The code every second factor and e-mail check of the double accepts.
constexpr const char* kGoodCode = "123456";

// One request of a new computer to be signed in from another device. Start creates it as
// "pending", approve or deny settles it once, and poll hands the session to the computer after an
// approval. The first three fields are filled by position when a login starts, so their order
// matters.
struct DeviceLogin {
  // Answered only to the computer that started the request, which must send it with each poll; the
  // details route leaves it out.
  std::string secret;
  // Six digits that the approving side must send back, which ties the approval to the computer
  // that shows them.
  std::string userCode;
  nlohmann::json client;
  std::string status = "pending";
  std::string accountId;   // who approved it
  bool collected = false;  // the approved session was handed out once
  std::string requestedAt;
};

// The open sign-ins, shared by the handlers that need them. A challenge stays until a right code
// uses it up; device logins stay stored after they are answered, so that a late poll or second
// answer can be told what happened.
struct SignInFlows {
  std::map<std::string, std::string> challenges;  // challenge to account id
  std::map<std::string, DeviceLogin> deviceLogins;
  int made = 0;

  std::string next(const char* prefix) {
    // The counter alone keeps the ids apart, and it is common to all prefixes: a device start on a
    // fresh state takes 1 for "dl_" and 2 for "secret_". The random number only makes the rest of
    // the id vary.
    return prefix + std::to_string(++made) + "_" + std::to_string(g_random_int());
  }
};

// This uses the signedIn overload that builds the session's JSON, not the one that wraps a route
// handler. It works by account id, so a new account must be added to the store before this is
// called.
nlohmann::json session(FakeCloud& cloud, const Account& account) {
  return signedIn(cloud.accounts().signIn(account.id), account);
}

// An account with a second factor answers with a challenge instead of tokens.
Answer signInOrChallenge(FakeCloud& cloud, SignInFlows& flows, const Account& account) {
  // An account without the "twofactor_enabled" entry counts as having no second factor. Password
  // and Google sign-ins both come through here, so neither skips the challenge.
  if (!account.extra.value("twofactor_enabled", false)) return Answer::json(session(cloud, account));
  const std::string challenge = flows.next("ch_");
  flows.challenges[challenge] = account.id;
  return Answer::json({{"requires_2fa", true}, {"challenge", challenge}, {"methods", {"totp", "email"}}});
}

// The documents a new account must accept, as GET /v1/legal lists them.
const std::vector<std::string> kAgreements{"terms", "privacy"};

// The required documents the body's "agreements" leaves out.
std::vector<std::string> missingAgreements(const nlohmann::json& body) {
  std::vector<std::string> missing;
  const nlohmann::json empty = nlohmann::json::array();
  // Both branches are const lvalues, so this is a reference and not a copy; `empty` has to be a
  // named local to outlive the expression.
  const nlohmann::json& given = body.is_object() && body.contains("agreements") ? body["agreements"] : empty;
  for (const std::string& key : kAgreements) {
    // An "agreements" that is absent or not an array counts as agreeing to nothing. With ["terms"]
    // the result is ["privacy"]; names that aren't required are ignored.
    const bool agreed = given.is_array() && std::find(given.begin(), given.end(), key) != given.end();
    if (!agreed) missing.push_back(key);
  }
  return missing;
}

Answer agreementRequired(std::vector<std::string> missing) {
  return Answer::error(400, "agreement_required", "Accept the terms to continue.", false,
                       {{"missing", std::move(missing)}});
}

// None when the date is fine; else the refusal. Ages count from 15 December 2026, the double's today.
std::optional<Answer> dateOfBirthRefusal(const std::string& date) {
  int year = 0, month = 0, day = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3 || month < 1 || month > 12 || day < 1 ||
      day > 31 || year < 1900)
    return Answer::error(400, "invalid_date_of_birth", "That date of birth doesn't look right.");
  // Takes a year off if the birthday comes after 15 December. Born 2013-12-15 gives 13 and passes;
  // born 2013-12-16 gives 12 and is too young. A year in the future gives a negative age and is
  // refused the same way.
  const int age = 2026 - year - ((month > 12 || (month == 12 && day > 15)) ? 1 : 0);
  if (age < 13) return Answer::error(400, "too_young", "You must be 13 or older.");
  return std::nullopt;
}

Answer badCode() { return Answer::error(401, "invalid_code", "That code is not right."); }
Answer badChallenge() { return Answer::error(401, "invalid_challenge", "This sign-in expired. Start again."); }

}  // namespace

void installSignInRoutes(FakeCloud& cloud) {
  auto flows = std::make_shared<SignInFlows>();

  cloud.route("POST", "/v1/auth/login", [&cloud, flows](const Request& request) {
    const nlohmann::json body = request.json();
    if (!body.is_object()) return Answer::error(400, "invalid_body", "The request could not be read.");
    const Account* account = cloud.accounts().findByEmail(text(body, "email"));
    // An account made through Google has no password, and an empty one sent here would equal it,
    // so such accounts are refused first. Unknown address and wrong password get the same answer.
    if (!account || account->password.empty() || account->password != text(body, "password"))
      return Answer::error(401, "invalid_credentials", "The e-mail address or password is not right.");
    return signInOrChallenge(cloud, *flows, *account);
  });

  cloud.route("POST", "/v1/auth/2fa/verify", [&cloud, flows](const Request& request) {
    const auto found = flows->challenges.find(text(request.json(), "challenge"));
    if (found == flows->challenges.end()) return badChallenge();
    // Checked before the challenge is erased, so a mistyped code can be tried again with the same
    // challenge.
    if (text(request.json(), "code") != kGoodCode) return badCode();
    // Must come before the erase, after which `found` can't be read any more.
    const Account* account = cloud.accounts().find(found->second);
    flows->challenges.erase(found);  // one use
    return account ? Answer::json(session(cloud, *account)) : badChallenge();
  });

  cloud.route("POST", "/v1/auth/2fa/send-code", [flows](const Request& request) {
    if (!flows->challenges.contains(text(request.json(), "challenge"))) return badChallenge();
    return Answer::json({{"ok", true}});
  });

  // A Google ID token of the double is one its Google provider issued, or "google:" followed by the e-mail address
  // of a known account.
  cloud.route("POST", "/v1/auth/google", [&cloud, flows](const Request& request) {
    const std::string token = text(request.json(), "id_token");
    const auto issued = cloud.google().accountOf(token);
    const std::optional<std::string> address = issued                       ? issued
                                               : token.starts_with("google:") ? std::optional(token.substr(7))
                                                                              : std::nullopt;
    if (!address || address->find('@') == std::string::npos)
      return Answer::error(401, "invalid_token", "Google could not confirm who you are.");
    if (const Account* account = cloud.accounts().findByEmail(*address))
      return signInOrChallenge(cloud, *flows, *account);
    // A new address: the account is made once the agreements come, and asks for its date of birth.
    if (auto missing = missingAgreements(request.json()); !missing.empty()) return agreementRequired(missing);
    // Nothing is stored until the agreements are complete, so the client can send the same token
    // again with them. No password is set, which keeps this account out of the password sign-in.
    Account account;
    account.id = flows->next("acc_");
    account.email = *address;
    account.extra = {{"email_verified", true}, {"date_of_birth_required", true}};
    cloud.accounts().add(account);
    return Answer::json(session(cloud, account), 201);
  });

  cloud.route("POST", "/v1/auth/register", [&cloud, flows](const Request& request) {
    const nlohmann::json body = request.json();
    const std::string email = text(body, "email");
    // The password length is counted in bytes: 7 are refused, 8 pass.
    if (email.find('@') == std::string::npos || text(body, "password").size() < 8)
      return Answer::error(422, "invalid_body", "Check the e-mail address and password.");
    if (cloud.accounts().findByEmail(email)) return Answer::error(409, "email_taken", "That address has an account.");
    if (auto missing = missingAgreements(body); !missing.empty()) return agreementRequired(missing);
    const std::string date = text(body, "date_of_birth");
    // The date is optional at registration: without one there is no refusal and no "date_of_birth"
    // entry. All checks come before the account is added, so a refused registration leaves nothing
    // behind.
    if (auto refusal = date.empty() ? std::nullopt : dateOfBirthRefusal(date)) return *refusal;
    Account account;
    account.id = flows->next("acc_");
    account.email = email;
    account.password = text(body, "password");
    account.extra = {{"email_verified", false}};
    if (!date.empty()) account.extra["date_of_birth"] = date;
    cloud.accounts().add(account);
    return Answer::json(session(cloud, account), 201);
  });

  // Answers the same whatever the body says, so it doesn't tell whether an address has an account.
  cloud.route("POST", "/v1/auth/password-reset", [](const Request&) { return Answer::json({{"ok", true}}); });

  // The address stays confirmed, as the service keeps it.
  cloud.route("POST", "/v1/auth/verify-email", [&cloud](const Request& request) {
    if (text(request.json(), "code") != kGoodCode) return badCode();
    const Account* found = cloud.accounts().findByEmail(text(request.json(), "email"));
    // The lookup by address gives a const account here, so the one to write to is fetched again by
    // id. An unknown address with the right code changes nothing and still answers ok.
    if (Account* account = found ? cloud.accounts().find(found->id) : nullptr) account->extra["email_verified"] = true;
    return Answer::json({{"ok", true}});
  });

  cloud.route("POST", "/v1/auth/device/start", [flows](const Request& request) {
    const nlohmann::json body = request.json();
    if (!body.is_object() || !body.contains("client") || !body["client"].is_object())
      return Answer::error(400, "invalid_body", "The request could not be read.");
    const std::string id = flows->next("dl_");
    // The upper bound of g_random_int_range is exclusive, so the code runs from 100000 to 999999
    // and has six digits without padding.
    DeviceLogin login{flows->next("secret_"), std::to_string(100000 + g_random_int_range(0, 900000)), body["client"]};
    login.requestedAt = isoFromNow(0);
    flows->deviceLogins[id] = login;
    return Answer::json({{"request_id", id},
                         {"device_secret", login.secret},
                         {"user_code", login.userCode},
                         // The service site's sign-in link, which the phone app's scanner reads.
                         {"verification_url", "https://zelvo.cloud/open/signin/" + id},
                         {"poll_interval_seconds", 2},
                         {"expires_at", isoFromNow(600)}});
  });

  cloud.route("POST", "/v1/auth/device/poll", [&cloud, flows](const Request& request) {
    const auto found = flows->deviceLogins.find(text(request.json(), "request_id"));
    // A wrong secret gets the same answer as an unknown request, so knowing the id alone doesn't
    // show that the request exists.
    if (found == flows->deviceLogins.end() || found->second.secret != text(request.json(), "device_secret"))
      return Answer::error(404, "not_found", "There is no such sign-in request.");
    DeviceLogin& login = found->second;
    // Pending and denied are normal answers, not errors: the computer reads the status and decides
    // whether to ask again.
    if (login.status != "approved") return Answer::json({{"status", login.status}});
    const Account* account = cloud.accounts().find(login.accountId);
    // The session is handed out once; a further poll after that gets 410, as does one whose
    // approving account is gone.
    if (login.collected || !account) return Answer::error(410, "expired", "This sign-in request was used.");
    login.collected = true;
    return Answer::json({{"status", "approved"}, {"session", session(cloud, *account)}});
  });

  cloud.route("GET", "/v1/auth/device/{request}", [&cloud, flows](const Request& request) {
    auto who = cloud.authorize(request);
    // authorize gives either a refusal or the account id. The refusal must be returned before the
    // id is read, as std::get would throw on the wrong one.
    if (auto* refusal = std::get_if<Answer>(&who)) return *refusal;
    const auto found = flows->deviceLogins.find(request.params.at("request"));
    if (found == flows->deviceLogins.end()) return Answer::error(404, "not_found", "There is no such sign-in request.");
    return Answer::json({{"user_code", found->second.userCode},
                         {"status", found->second.status},
                         {"client", found->second.client},
                         {"ip", "127.0.0.1"},
                         {"location", "Lisbon, Portugal"},
                         {"requested_at", found->second.requestedAt}});
  });

  // Approve and deny differ only in the code check and the status they set. The verdict is
  // captured as a string of its own for each route.
  for (const char* action : {"approve", "deny"}) {
    const std::string verdict = action;
    cloud.route("POST", "/v1/auth/device/{request}/" + verdict, [&cloud, flows, verdict](const Request& request) {
      auto who = cloud.authorize(request);
      if (auto* refusal = std::get_if<Answer>(&who)) return *refusal;
      const auto found = flows->deviceLogins.find(request.params.at("request"));
      if (found == flows->deviceLogins.end())
        return Answer::error(404, "not_found", "There is no such sign-in request.");
      // The first answer stands: a denied request can't be approved later, nor an approved one
      // denied.
      if (found->second.status != "pending")
        return Answer::error(409, "already_answered", "This sign-in request was already answered.");
      // Only an approval needs the code. A wrong one returns before the status changes, so the
      // request stays pending and can be tried again.
      if (verdict == "approve" && text(request.json(), "user_code") != found->second.userCode)
        return Answer::error(400, "invalid_user_code", "The code does not match.");
      found->second.status = verdict == "approve" ? "approved" : "denied";
      // The session that poll hands out belongs to this account, the one that approved.
      found->second.accountId = std::get<std::string>(who);
      return Answer::json({{"ok", true}});
    });
  }
}

}  // namespace zelvo::fakecloud
