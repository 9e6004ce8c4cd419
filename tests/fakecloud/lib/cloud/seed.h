#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo::fakecloud {

class AccountStore;
class PhoneStore;

// The demo account that the local run and the end-to-end tests sign in with.
inline constexpr std::string_view kDemoEmail = "demo@zelvo.test";
inline constexpr std::string_view kDemoPassword = "demo-password";
inline constexpr std::string_view kDemoAccountId = "acc_demo";

// An account without phones whose sign-in asks for a second factor, by authenticator app or e-mail (the code of
// every second factor of the double is "123456").
inline constexpr std::string_view kTwoFactorEmail = "twofactor@zelvo.test";
inline constexpr std::string_view kTwoFactorPassword = "twofactor-password";
inline constexpr std::string_view kTwoFactorAccountId = "acc_twofactor";

// A second account with one phone of its own, to share phones with and hand them over to (and from).
inline constexpr std::string_view kSecondEmail = "sam@zelvo.test";
inline constexpr std::string_view kSecondPassword = "sam-password";
inline constexpr std::string_view kSecondAccountId = "acc_second";
inline constexpr std::int64_t kSecondAccountNumber = 402815937477;
inline constexpr std::string_view kSecondPhoneId = "ph_sam";

// Adds the demo account and its twelve phones, in different states, the second-factor account and the second
// account with its phone.
void seedDemo(AccountStore& accounts, PhoneStore& phones);

// Adds `count` more phones to the demo account, in mixed states ("ph_more_1", …), after its twelve.
void seedMorePhones(PhoneStore& phones, int count);

// The demo account's phones that stand in a passing state for ever ("starting") are running instead, so that no phone
// of the list shows a turning mark.
void bringDemoPhonesToRest(PhoneStore& phones);

// An instant `secondsFromNow` away, as the service writes instants: UTC, extended ISO-8601 with a closing "Z".
std::string isoFromNow(long long secondsFromNow);

}  // namespace zelvo::fakecloud
