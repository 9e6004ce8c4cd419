/*
 * Chooses the texts and next steps for account security: changing the password, showing an
 * authenticator key, listing passkeys, confirming identity and resuming a prompt. The check
 * functions run before sending and return the first problem or none. The refusal functions run
 * afterwards and end in the service's own message when a code has no text here. securityResumeFor
 * only names the step; acting on it is left to the caller.
 */
#include "core/auth/security_rules.h"

#include <glib.h>

#include "core/api/api_exception.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/pending_prompt.h"
#include "core/auth/code_sheet_rules.h"
#include "core/auth/registration_rules.h"
#include "core/auth/sign_in_rules.h"
#include "core/util/fmt.h"

namespace zelvo::auth {

std::optional<PasswordProblem> checkPasswordChange(std::string_view current, std::string_view next,
                                                   std::string_view again) {
  // Only presence is checked, so a current password of any length gets as far as the service.
  if (current.empty()) return PasswordProblem{PasswordSpot::current, "Enter your current password"};
  const std::size_t length = utf16Length(next);
  // Problems with the new password land under the repeated field, as PasswordSpot has no place for
  // the new one.
  if (length < kMinPasswordLength) return PasswordProblem{PasswordSpot::again, "At least 8 characters"};
  if (length > kMaxPasswordLength) return PasswordProblem{PasswordSpot::again, "200 characters or fewer"};
  // Comes before the mismatch test: a reused password is reported as reused even when the
  // repetition differs as well.
  if (next == current) return PasswordProblem{PasswordSpot::again, "Choose a password you haven't used here"};
  if (next != again) return PasswordProblem{PasswordSpot::again, "The two new passwords don't match"};
  return std::nullopt;
}

PasswordProblem passwordChangeRefusal(const api::ApiException& error) {
  if (error.code() == "invalid_credentials") return {PasswordSpot::current, "That isn't your current password"};
  return {PasswordSpot::again, error.message()};
}

std::string groupedKey(std::string_view key) {
  // Counted in characters, so that a stray non-ASCII character is never cut in two.
  std::string grouped;
  int inGroup = 0;
  const char* at = key.data();
  const char* end = at + key.size();
  while (at < end) {
    // The blank is written before the fifth character, not after the fourth, so the key never ends
    // in one: "ABCDE" gives "ABCD E", while "ABCD" stays as it is.
    if (inGroup == 4) {
      grouped += ' ';
      inGroup = 0;
    }
    // GLib returns -1 for an invalid sequence and -2 for an incomplete one. Either way one byte is
    // copied and counted as a character, so the loop always advances and no byte of the key is
    // lost.
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    const char* next = (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) ? at + 1
                                                                                          : g_utf8_next_char(at);
    grouped.append(at, next);
    at = next;
    ++inGroup;
  }
  return grouped;
}

std::string setupRefusalText(const api::ApiException& error) {
  return error.code() == "invalid_code" ? "That code isn't right. Try again" : error.message();
}

std::string passkeyDetail(const api::ApiPasskey& passkey, const TimeZone& zone) {
  std::string detail;
  if (const auto created = passkey.createdAt()) detail = "Added " + Fmt::date(*created, zone);
  if (const auto used = passkey.lastUsedAt()) {
    // The separator needs a first part: with only the last use known, the text starts at "Last
    // used".
    if (!detail.empty()) detail += " \u00b7 ";
    detail += "Last used " + Fmt::date(*used, zone);
  }
  return detail.empty() ? "Passkey" : detail;
}

std::string passkeyTitle(const api::ApiPasskey& passkey) {
  std::string label = passkey.label();
  return label.empty() ? "Passkey" : label;
}

std::string passkeyRemovalTitle(const api::ApiPasskey& passkey) {
  const std::string label = passkey.label();
  return "Remove " + (label.empty() ? std::string("this passkey") : label) + "?";
}

std::optional<ReauthProblem> checkReauth(bool wantsPassword, bool wantsCode, std::string_view password,
                                         std::string_view code) {
  if (wantsPassword && password.empty()) return ReauthProblem{ReauthSpot::password, "Enter your password"};
  // Checks the length, not that the characters are digits; six letters get through to the service.
  if (wantsCode && utf16Length(code) != 6) return ReauthProblem{ReauthSpot::code, kEnterTheCode};
  return std::nullopt;
}

// The password's messages move to the code only when a code is wanted and a password is not. With
// both fields, or neither, they stay at the password.
ReauthProblem reauthRefusal(const api::ApiException& error, bool wantsPassword, bool wantsCode) {
  // Without a password field, what would go under it goes under the code.
  const ReauthSpot passwordSpot = wantsPassword || !wantsCode ? ReauthSpot::password : ReauthSpot::code;
  if (error.code() == "invalid_credentials") return {passwordSpot, "That isn't your password"};
  if (error.code() == "invalid_code" || error.code() == "code_expired") return {ReauthSpot::code, "That code didn't work"};
  if (error.code() == "account_locked") return {passwordSpot, kLocked};
  return {passwordSpot, error.message()};
}

SecurityResume securityResumeFor(const api::PendingPrompt& prompt) {
  if (prompt.kind == "email_2fa_on") return SecurityResume::emailCodesOn;
  if (prompt.kind == "email_2fa_off") return SecurityResume::emailCodesOff;
  if (prompt.kind == "verify_email") return SecurityResume::verifyEmail;
  // A missing and an empty key are treated alike. Answering `keep` instead of falling through to
  // `clear` is what preserves the prompt.
  if (prompt.kind == "totp_setup")
    return prompt.totpSecret && !prompt.totpSecret->empty() ? SecurityResume::totpSetup : SecurityResume::keep;
  return SecurityResume::clear;
}

}  // namespace zelvo::auth
