#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::api {
class ApiException;
}

namespace zelvo::auth {

inline constexpr std::size_t kMinPasswordLength = 8;
inline constexpr const char* kBadEmail = "Enter a valid email address";
inline constexpr const char* kShortPassword = "Password must be at least 8 characters";
inline constexpr const char* kWrongPassword = "Wrong email or password";
inline constexpr const char* kLocked = "Too many attempts. Try again in a few minutes";
inline constexpr const char* kTookTooLong = "That took too long. Sign in again";
inline constexpr const char* kGoogleUnavailable = "Google Sign-In isn't available yet";
inline constexpr const char* kSomethingWrong = "Something went wrong.";

// Length in UTF-16 code units, the unit the account's password rules are written in (a character outside the basic
// plane counts two). Invalid UTF-8 counts a unit per byte.
std::size_t utf16Length(std::string_view text);

// Where a sign-in form's message goes.
enum class FormSpot { email, password, form };

// One message of the sign-in form: where it shows, its text, and whether "Try again" goes with it.
struct SignInMessage {
  FormSpot spot = FormSpot::form;
  std::string text;
  bool retry = false;
  bool operator==(const SignInMessage&) const = default;
};

// The first failing check of what was typed, in order: the e-mail (as typed) has an "@", the password has at least
// eight units. None when the form may be sent.
std::optional<SignInMessage> checkSignInForm(std::string_view email, std::string_view password);

// What a refused password sign-in shows.
SignInMessage passwordRefusal(const api::ApiException& error);

// What a refused Google sign-in shows; none for "agreement_required", which leads to registration instead.
std::optional<SignInMessage> googleRefusal(const api::ApiException& error);

}  // namespace zelvo::auth
