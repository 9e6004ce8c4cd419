/*
 * Builds the texts of the code sheet and the e-mail confirmation from an error code, a cooldown
 * and a send in progress. Nothing is stored, so the caller asks again after each change of those
 * values.
 */
#include "core/auth/code_sheet_rules.h"

#include "core/api/api_exception.h"

namespace zelvo::auth {

// Known error codes get fixed sentences; any other code falls through to the error's own message.
std::string codeRefusalText(const api::ApiException& error, bool canResend) {
  const std::string& code = error.code();
  if (code == "invalid_code") return "That code isn't right. Try again";
  if (code == "code_expired")
    return canResend ? "That code expired. Send a new one"
                     : "That code expired. Enter the newest one from your authenticator app";
  if (code == "too_many_attempts")
    return canResend ? "Too many tries. Request a new code" : "Too many tries. Wait a minute, then try the newest code";
  if (code == "account_locked") return "Too many attempts. Try again in a few minutes";
  return error.message();
}

// A running cooldown outranks a send in progress, so the link shows the seconds when both hold.
std::string resendLabel(int cooldown, bool sending) {
  if (cooldown > 0) return "Resend in " + std::to_string(cooldown) + "s";
  return sending ? "Sending\u2026" : "Send a new code";
}

bool canResend(int cooldown, bool sending) { return cooldown < 1 && !sending; }

// The reason continues the phrase "lets you", so it must start with a verb and carry no full stop.
std::string verifyEmailMessage(const std::string& email, const std::optional<std::string>& reason) {
  std::string message = "We sent a 6-digit code to " + email + ".";
  if (reason) message += " Confirming it lets you " + *reason + ".";
  return message;
}

std::string verifyEmailBannerLine(const std::string& reason) { return "Verify your email to " + reason; }

}  // namespace zelvo::auth
