#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "cloud/accounts.h"

namespace zelvo::fakecloud {

class FakeCloud;

// The answer of a sign-in or refresh: both tokens and the account.
nlohmann::json signedIn(const IssuedTokens& tokens, const Account& account);
// A text member of a request body; empty when absent or not a text.
std::string text(const nlohmann::json& body, const char* key);

// The default answers of the service: sign-in and tokens, the account, phones and stream sessions.
void installApiRoutes(FakeCloud& cloud);
void installAuthRoutes(FakeCloud& cloud);
void installSignInRoutes(FakeCloud& cloud);
void installPhoneRoutes(FakeCloud& cloud);
void installDeviceRoutes(FakeCloud& cloud);
void installFileRoutes(FakeCloud& cloud);
void installAccountRoutes(FakeCloud& cloud);
void installBillingRoutes(FakeCloud& cloud);
void installOfferRoutes(FakeCloud& cloud);
void installSharingRoutes(FakeCloud& cloud);
void installProxyRoutes(FakeCloud& cloud);
void installSupportRoutes(FakeCloud& cloud);

}  // namespace zelvo::fakecloud
