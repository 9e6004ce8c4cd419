// Sign-in beyond the password: second factors, Google, registration, pre-sign-in mail and approval of a new
// computer from a signed-in device.
#include <glib.h>

#include <map>
#include <memory>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"

namespace zelvo::fakecloud {
namespace {

// The code every second factor and e-mail check of the double accepts.
constexpr const char* kGoodCode = "123456";

struct DeviceLogin {
  std::string secret;
  std::string userCode;
  nlohmann::json client;
  std::string status = "pending";
  std::string accountId;   // who approved it
  bool collected = false;  // the approved session was handed out once
};

struct SignInFlows {
  std::map<std::string, std::string> challenges;  // challenge to account id
  std::map<std::string, DeviceLogin> deviceLogins;
  int made = 0;

  std::string next(const char* prefix) {
    return prefix + std::to_string(++made) + "_" + std::to_string(g_random_int());
  }
};

nlohmann::json session(FakeCloud& cloud, const Account& account) {
  return signedIn(cloud.accounts().signIn(account.id), account);
}

// An account with a second factor answers with a challenge instead of tokens.
Answer signInOrChallenge(FakeCloud& cloud, SignInFlows& flows, const Account& account) {
  if (!account.extra.value("twofactor_enabled", false)) return Answer::json(session(cloud, account));
  const std::string challenge = flows.next("ch_");
  flows.challenges[challenge] = account.id;
  return Answer::json({{"requires_2fa", true}, {"challenge", challenge}, {"methods", {"totp", "email"}}});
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
    if (!account || account->password.empty() || account->password != text(body, "password"))
      return Answer::error(401, "invalid_credentials", "The e-mail address or password is not right.");
    return signInOrChallenge(cloud, *flows, *account);
  });

  cloud.route("POST", "/v1/auth/2fa/verify", [&cloud, flows](const Request& request) {
    const auto found = flows->challenges.find(text(request.json(), "challenge"));
    if (found == flows->challenges.end()) return badChallenge();
    if (text(request.json(), "code") != kGoodCode) return badCode();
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
    const Account* account = issued                       ? cloud.accounts().findByEmail(*issued)
                             : token.starts_with("google:") ? cloud.accounts().findByEmail(token.substr(7))
                                                            : nullptr;
    if (!account) return Answer::error(401, "invalid_token", "Google could not confirm who you are.");
    return signInOrChallenge(cloud, *flows, *account);
  });

  cloud.route("POST", "/v1/auth/register", [&cloud, flows](const Request& request) {
    const nlohmann::json body = request.json();
    const std::string email = text(body, "email");
    if (email.find('@') == std::string::npos || text(body, "password").size() < 8)
      return Answer::error(422, "invalid_body", "Check the e-mail address and password.");
    if (cloud.accounts().findByEmail(email)) return Answer::error(409, "email_taken", "That address has an account.");
    Account account;
    account.id = flows->next("acc_");
    account.email = email;
    account.password = text(body, "password");
    account.extra = {{"email_verified", false}};
    cloud.accounts().add(account);
    return Answer::json(session(cloud, account), 201);
  });

  cloud.route("POST", "/v1/auth/password-reset", [](const Request&) { return Answer::json({{"ok", true}}); });

  // The address stays confirmed, as the service keeps it.
  cloud.route("POST", "/v1/auth/verify-email", [&cloud](const Request& request) {
    if (text(request.json(), "code") != kGoodCode) return badCode();
    const Account* found = cloud.accounts().findByEmail(text(request.json(), "email"));
    if (Account* account = found ? cloud.accounts().find(found->id) : nullptr) account->extra["email_verified"] = true;
    return Answer::json({{"ok", true}});
  });

  cloud.route("POST", "/v1/auth/device/start", [flows](const Request& request) {
    const nlohmann::json body = request.json();
    if (!body.is_object() || !body.contains("client") || !body["client"].is_object())
      return Answer::error(400, "invalid_body", "The request could not be read.");
    const std::string id = flows->next("dl_");
    DeviceLogin login{flows->next("secret_"), std::to_string(100000 + g_random_int_range(0, 900000)), body["client"]};
    flows->deviceLogins[id] = login;
    return Answer::json({{"request_id", id},
                         {"device_secret", login.secret},
                         {"user_code", login.userCode},
                         {"verification_url", "https://zelvo.test/approve/" + id},
                         {"poll_interval", 2}});
  });

  cloud.route("POST", "/v1/auth/device/poll", [&cloud, flows](const Request& request) {
    const auto found = flows->deviceLogins.find(text(request.json(), "request_id"));
    if (found == flows->deviceLogins.end() || found->second.secret != text(request.json(), "device_secret"))
      return Answer::error(404, "not_found", "There is no such sign-in request.");
    DeviceLogin& login = found->second;
    if (login.status != "approved") return Answer::json({{"status", login.status}});
    const Account* account = cloud.accounts().find(login.accountId);
    if (login.collected || !account) return Answer::error(410, "expired", "This sign-in request was used.");
    login.collected = true;
    return Answer::json({{"status", "approved"}, {"session", session(cloud, *account)}});
  });

  cloud.route("GET", "/v1/auth/device/{request}", [&cloud, flows](const Request& request) {
    auto who = cloud.authorize(request);
    if (auto* refusal = std::get_if<Answer>(&who)) return *refusal;
    const auto found = flows->deviceLogins.find(request.params.at("request"));
    if (found == flows->deviceLogins.end()) return Answer::error(404, "not_found", "There is no such sign-in request.");
    return Answer::json({{"user_code", found->second.userCode},
                         {"status", found->second.status},
                         {"client", found->second.client},
                         {"ip", "127.0.0.1"}});
  });

  for (const char* action : {"approve", "deny"}) {
    const std::string verdict = action;
    cloud.route("POST", "/v1/auth/device/{request}/" + verdict, [&cloud, flows, verdict](const Request& request) {
      auto who = cloud.authorize(request);
      if (auto* refusal = std::get_if<Answer>(&who)) return *refusal;
      const auto found = flows->deviceLogins.find(request.params.at("request"));
      if (found == flows->deviceLogins.end() || found->second.status != "pending")
        return Answer::error(404, "not_found", "There is no such sign-in request.");
      if (verdict == "approve" && text(request.json(), "user_code") != found->second.userCode)
        return Answer::error(400, "invalid_user_code", "The code does not match.");
      found->second.status = verdict == "approve" ? "approved" : "denied";
      found->second.accountId = std::get<std::string>(who);
      return Answer::json({{"ok", true}});
    });
  }
}

}  // namespace zelvo::fakecloud
