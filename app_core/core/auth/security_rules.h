#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/local_time.h"

namespace zelvo::api {
class ApiException;
class ApiPasskey;
struct PendingPrompt;
}  // namespace zelvo::api

namespace zelvo::auth {

// ---- Changing the password -----------------------------------------------------------------------------------------

// The two places of the password sheet's messages: under the current password, or under "New password again".
enum class PasswordSpot { current, again };

struct PasswordProblem {
  PasswordSpot spot = PasswordSpot::again;
  std::string text;
  bool operator==(const PasswordProblem&) const = default;
};

// The first failing check of what was typed (not trimmed), in the order the sheet shows them; none when it may be
// sent. Lengths are UTF-16 code units, as the service counts them.
std::optional<PasswordProblem> checkPasswordChange(std::string_view current, std::string_view next,
                                                   std::string_view again);
// What a refused change shows.
PasswordProblem passwordChangeRefusal(const api::ApiException& error);

// ---- The authenticator key -----------------------------------------------------------------------------------------

// The key in groups of four characters with one blank between them, the last group possibly shorter.
std::string groupedKey(std::string_view key);
// What a refused authenticator code shows in the set-up sheet.
std::string setupRefusalText(const api::ApiException& error);

// ---- Passkeys ------------------------------------------------------------------------------------------------------

// "Added Mar 7 · Last used Apr 2", either part only when known; "Passkey" when neither is.
std::string passkeyDetail(const api::ApiPasskey& passkey, const TimeZone& zone = TimeZone::local());
// The row's title: the label, or "Passkey".
std::string passkeyTitle(const api::ApiPasskey& passkey);
// The removal question: "Remove Laptop?", or "Remove this passkey?".
std::string passkeyRemovalTitle(const api::ApiPasskey& passkey);

// ---- Confirming who is there ---------------------------------------------------------------------------------------

enum class ReauthSpot { password, code };

struct ReauthProblem {
  ReauthSpot spot = ReauthSpot::password;
  std::string text;
  bool operator==(const ReauthProblem&) const = default;
};

// The first failing check of the password (as typed) and the code (trimmed), for the fields the account asks for.
std::optional<ReauthProblem> checkReauth(bool wantsPassword, bool wantsCode, std::string_view password,
                                         std::string_view code);
// Where and how a refusal shows. A message meant for the password shows under the code when no password field
// is there.
ReauthProblem reauthRefusal(const api::ApiException& error, bool wantsPassword, bool wantsCode);

// ---- Bringing back a prompt of an earlier run ----------------------------------------------------------------------

enum class SecurityResume {
  emailCodesOn,   // the e-mail code sheet for turning them on, no new code sent
  emailCodesOff,  // likewise for turning them off
  verifyEmail,    // the e-mail confirmation sheet, no new code sent
  totpSetup,      // the set-up sheet with the stored key
  keep,           // a set-up prompt without its key: nothing happens, the prompt stays
  clear,          // any other kind: the prompt is dropped
};
SecurityResume securityResumeFor(const api::PendingPrompt& prompt);

}  // namespace zelvo::auth
