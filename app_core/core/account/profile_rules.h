#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::api {
class ApiException;
}

namespace zelvo::account {

// ---- The name ------------------------------------------------------------------------------------------------------

inline constexpr int kNameLimit = 60;  // code points

// Whether the typed name, trimmed, differs from the account's.
bool nameChanged(std::string_view typed, std::string_view current);
// Why a trimmed name cannot be saved; none when it may be sent.
std::optional<std::string> nameProblem(std::string_view trimmed);
// What a refused name shows under the field.
std::string nameRefusal(const api::ApiException& error);

// ---- The picture ---------------------------------------------------------------------------------------------------

// The warning a refused picture shows.
std::string avatarRefusal(const api::ApiException& error);

// ---- The sign-in address -------------------------------------------------------------------------------------------

// One "@", no blanks, and a dot with text on both sides after the "@".
bool looksLikeEmail(std::string_view address);
// The first failing check of the new-address sheet (the address trimmed, the password as typed); none when it may
// be sent.
std::optional<std::string> newEmailProblem(std::string_view address, std::string_view current, bool hasPassword,
                                           std::string_view password);
// The warning a refused first request shows (neither of the two that ask for more proof).
std::string emailChangeRefusal(const api::ApiException& error);
// A confirmation refused because the change is gone reads as an expired code; none for every other refusal.
std::optional<api::ApiException> lapsedConfirmation(const api::ApiException& error);
// The note under the address row.
std::string emailNote(bool hasPassword);

}  // namespace zelvo::account
