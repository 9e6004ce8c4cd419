/*
 * Measures text in UTF-16 units and picks the sign-in form's message, first from what was typed
 * and later from the service's refusal. Sign-up and password changes use the same measure, so the
 * length rules agree everywhere.
 */
#include "core/auth/sign_in_rules.h"

#include <glib.h>

#include "core/api/api_exception.h"

namespace zelvo::auth {

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    // Must come before the 0xFFFF test: both error values are huge as unsigned numbers and would
    // count two units.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++units;
      ++at;
      continue;
    }
    // "a", "é" and an emoji outside the basic plane take 1 + 2 + 4 bytes but count 1 + 1 + 2 = 4
    // units.
    units += c > 0xFFFF ? 2 : 1;
    at = g_utf8_next_char(at);
  }
  return units;
}

std::optional<SignInMessage> checkSignInForm(std::string_view email, std::string_view password) {
  if (email.find('@') == std::string_view::npos) return SignInMessage{FormSpot::email, kBadEmail};
  if (utf16Length(password) < kMinPasswordLength) return SignInMessage{FormSpot::password, kShortPassword};
  return std::nullopt;
}

SignInMessage passwordRefusal(const api::ApiException& error) {
  if (error.code() == "invalid_credentials") return {FormSpot::password, kWrongPassword};
  if (error.isAccountLocked()) return {FormSpot::form, kLocked};
  // Only a "network" failure offers "Try again".
  return {FormSpot::form, error.message(), error.code() == "network"};
}

std::optional<SignInMessage> googleRefusal(const api::ApiException& error) {
  if (error.isAgreementRequired()) return std::nullopt;
  if (error.code() == "google_not_configured") return SignInMessage{FormSpot::form, kGoogleUnavailable};
  return SignInMessage{FormSpot::form, error.message(), error.code() == "network"};
}

}  // namespace zelvo::auth
