#pragma once

#include <optional>
#include <string>

namespace zelvo::api {
class ApiException;
}

namespace zelvo::auth {

// How a code sheet ended: the code was accepted, the attempt it belonged to is over ("invalid_challenge"), or the
// person closed the sheet.
enum class TwoFactorPromptResult { verified, challengeExpired, cancelled };

inline constexpr const char* kEnterTheCode = "Enter the 6-digit code";
inline constexpr const char* kNewCodeSent = "New code sent";

// The line a refused code shows; the wording differs when codes come by e-mail (a resend exists) or from an
// authenticator app.
std::string codeRefusalText(const api::ApiException& error, bool canResend);

// The resend link: "Resend in 42s", "Sending…" or "Send a new code".
std::string resendLabel(int cooldown, bool sending);
// It may be pressed.
bool canResend(int cooldown, bool sending);

// The message of the e-mail confirmation sheet, with the verb phrase of the step waiting for it.
std::string verifyEmailMessage(const std::string& email, const std::optional<std::string>& reason);
// The banner's first line.
std::string verifyEmailBannerLine(const std::string& reason);

}  // namespace zelvo::auth
