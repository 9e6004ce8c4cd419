/*
 * Works out which message a sign-up shows and on which part of the form, before sending and after
 * a refusal. checkRegistration runs the local checks and stops at the first that fails, with
 * allAgreed and dateOfBirthError doing the first two. After a refusal, both sign-up paths try
 * dateRefusal first and end in formRefusal. An empty result means there is nothing to place here:
 * the attempt may go on, or the consent boxes take over.
 */
#include "core/auth/registration_rules.h"

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/auth/sign_in_rules.h"
#include "core/models/date_of_birth.h"
#include "core/util/trim.h"

namespace zelvo::auth {
namespace {

// The refusals both ways of signing up place on the date field.
std::optional<RegisterMessage> dateRefusal(const api::ApiException& error) {
  // The same text as dateOfBirthError gives, so an age refusal reads alike whether this computer
  // or the service found it.
  if (error.code() == "too_young") return RegisterMessage{RegisterSpot::dateOfBirth, kTooYoung};
  if (error.code() == "invalid_date_of_birth") return RegisterMessage{RegisterSpot::dateOfBirth, kOddDateOfBirth};
  if (error.code() == "date_of_birth_locked") return RegisterMessage{RegisterSpot::dateOfBirth, kDateOfBirthLocked};
  return std::nullopt;
}

// The last resort for codes without a field of their own: the service's message goes on the form
// as a whole. The values are positional, so the literal false is `signIn` and the "network" test
// sets `retry`.
RegisterMessage formRefusal(const api::ApiException& error) {
  return {RegisterSpot::form, error.message(), false, error.code() == "network"};
}

}  // namespace

bool allAgreed(const std::optional<std::vector<models::LegalDocument>>& documents, const std::set<std::string>& agreed) {
  // Needed because std::all_of is true for an empty range: without this test an empty list would
  // count as full consent.
  if (!documents || documents->empty()) return false;
  // Goes by the documents, not the ticks: with documents a and b and ticks a and c the result is
  // false, and a tick for an unknown key changes nothing.
  return std::all_of(documents->begin(), documents->end(),
                     [&agreed](const models::LegalDocument& document) { return agreed.contains(document.key); });
}

std::optional<std::string> dateOfBirthError(const std::optional<CivilTime>& date, bool required, const Clock& clock) {
  if (!date) return required ? std::optional<std::string>(kNoDateOfBirth) : std::nullopt;
  // Runs whether or not a date is required, so a date picked in a Google sign-up must pass the age
  // check too.
  if (!DateOfBirth::oldEnough(*date, clock)) return kTooYoung;
  return std::nullopt;
}

std::optional<RegisterMessage> checkRegistration(const RegisterForm& form, bool emailSignUp, const Clock& clock) {
  // Used when the form's pointers are null, which then counts as "not loaded" and "nothing ticked"
  // and fails on consent. As lvalues of the same const type they let the conditional bind by
  // reference instead of copying the lists.
  static const std::optional<std::vector<models::LegalDocument>> kNone;
  static const std::set<std::string> kNothing;
  if (!allAgreed(form.documents ? *form.documents : kNone, form.agreed ? *form.agreed : kNothing))
    return RegisterMessage{RegisterSpot::consent, kTickAll};
  if (auto error = dateOfBirthError(form.dateOfBirth, emailSignUp, clock))
    return RegisterMessage{RegisterSpot::dateOfBirth, *error};
  // A Google sign-up ends here; its e-mail and password are not looked at.
  if (!emailSignUp) return std::nullopt;
  if (form.email.find('@') == std::string_view::npos) return RegisterMessage{RegisterSpot::email, kBadEmail};
  const std::size_t length = utf16Length(form.password);
  // Both limits are inclusive: 8 and 200 units pass, 7 and 201 fail. Four emoji outside the basic
  // plane already make 8.
  if (length < kMinPasswordLength) return RegisterMessage{RegisterSpot::password, kShortPassword};
  if (length > kMaxPasswordLength) return RegisterMessage{RegisterSpot::password, kLongPassword};
  return std::nullopt;
}

int passwordStrength(std::string_view password) {
  static constexpr std::string_view kSymbols = "!@#$%^&*(),.?\":{}|<>_-";
  // One point for each of three independent tests: "abcdefgh" scores 1, "Abcdefgh" 2 and
  // "Abcdefg1" 3.
  int score = utf16Length(password) >= kMinPasswordLength ? 1 : 0;
  // Tests single bytes. The bytes of a non-ASCII character match none of the ranges or symbols
  // below, so such a character counts towards the length only.
  const auto has = [&password](auto test) { return std::any_of(password.begin(), password.end(), test); };
  if (has([](char c) { return c >= 'A' && c <= 'Z'; }) && has([](char c) { return c >= 'a' && c <= 'z'; })) ++score;
  if (has([](char c) { return (c >= '0' && c <= '9') || kSymbols.find(c) != std::string_view::npos; })) ++score;
  return score;
}

std::string_view strengthLabel(int score) {
  switch (score) {
    case 1:
      return "Weak password";
    case 2:
      return "Good password";
    case 3:
      return "Strong password";
    default:
      return "";
  }
}

std::optional<RegisterMessage> registrationRefusal(const api::ApiException& error) {
  if (error.isAgreementRequired()) return std::nullopt;
  if (auto date = dateRefusal(error)) return date;
  const std::string& code = error.code();
  if (code == "email_taken") return RegisterMessage{RegisterSpot::email, kEmailTaken, true};
  if (error.isAccountDeletionScheduled()) return RegisterMessage{RegisterSpot::email, kEmailBeingDeleted, true};
  // The trimmed text only decides whether there is anything to show; a message that isn't blank is
  // passed on untrimmed.
  if (code == "invalid_email" || code == "disposable_email") {
    const bool blank = trimWhitespace(error.message()).empty();
    return RegisterMessage{RegisterSpot::email, blank ? std::string(kNotReal) : error.message()};
  }
  if (code == "password_too_long") return RegisterMessage{RegisterSpot::password, kLongPassword};
  return formRefusal(error);
}

std::optional<RegisterMessage> googleSignUpRefusal(const api::ApiException& error) {
  if (error.isAgreementRequired()) return std::nullopt;
  if (auto date = dateRefusal(error)) return date;
  return formRefusal(error);
}

}  // namespace zelvo::auth
