#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/legal_document.h"
#include "core/util/clock.h"
#include "core/util/local_time.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::auth {

inline constexpr std::size_t kMaxPasswordLength = 200;
inline constexpr const char* kTickAll = "Tick all three boxes to continue";
inline constexpr const char* kTickBelow = "Tick the boxes below to continue";
inline constexpr const char* kNoDateOfBirth = "Enter your date of birth";
inline constexpr const char* kTooYoung = "You need to be 13 or older to use Zelvo Cloud.";
inline constexpr const char* kOddDateOfBirth = "That date of birth doesn't look right.";
inline constexpr const char* kDateOfBirthLocked = "Your date of birth is already set. Contact support to change it.";
inline constexpr const char* kEmailTaken = "That email already has an account";
inline constexpr const char* kEmailBeingDeleted =
    "That email belongs to an account being deleted. Sign in to keep it, or sign up again once the 30 days are up";
inline constexpr const char* kNotReal = "That address doesn't look real";
inline constexpr const char* kLongPassword = "Password must be 200 characters or fewer";
inline constexpr const char* kTwoFactorAccount = "That account has two-factor on. Sign in instead.";

// Where a registration message goes.
enum class RegisterSpot { consent, dateOfBirth, email, password, form };

// One message of the registration form. `signIn`: the line carries "Sign in"; `retry`: "Try again".
struct RegisterMessage {
  RegisterSpot spot = RegisterSpot::form;
  std::string text;
  bool signIn = false;
  bool retry = false;
  bool operator==(const RegisterMessage&) const = default;
};

// What the form holds when an attempt starts. `documents` is none until they loaded.
struct RegisterForm {
  const std::optional<std::vector<models::LegalDocument>>* documents = nullptr;
  const std::set<std::string>* agreed = nullptr;
  std::optional<CivilTime> dateOfBirth;
  std::string_view email;
  std::string_view password;
};

// Every loaded document ticked; false before the documents loaded or when there are none.
bool allAgreed(const std::optional<std::vector<models::LegalDocument>>& documents, const std::set<std::string>& agreed);

// The date field's error: none when the date is fine, or when none is picked and none is `required`.
std::optional<std::string> dateOfBirthError(const std::optional<CivilTime>& date, bool required, const Clock& clock);

// The first failing check before sending, in order: the ticks, the date of birth, then (e-mail sign-up only) the
// e-mail's "@" and the password's length in UTF-16 units. None when the attempt may go on.
std::optional<RegisterMessage> checkRegistration(const RegisterForm& form, bool emailSignUp, const Clock& clock);

// 0 to 3: eight units or more; capital and small letters; a digit or a listed symbol.
int passwordStrength(std::string_view password);
// "" for 0, then "Weak password", "Good password", "Strong password".
std::string_view strengthLabel(int score);

// Where a refused e-mail sign-up lands; none for "agreement_required", which the consent boxes handle.
std::optional<RegisterMessage> registrationRefusal(const api::ApiException& error);
// Where a refused Google sign-up lands; none for "agreement_required".
std::optional<RegisterMessage> googleSignUpRefusal(const api::ApiException& error);

}  // namespace zelvo::auth
