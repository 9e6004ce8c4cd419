/*
 * Checks profile edits before they are sent and turns the service's refusals into sentences. The
 * checks return the first problem found, or none when the value may go out; the refusal functions
 * match the error's code and fall back to its message. Callers trim names and addresses
 * beforehand, except for the changed-name test, which trims the typed side itself.
 */
#include "core/account/profile_rules.h"

#include <glib.h>

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/text/rune_limit.h"
#include "core/util/trim.h"

namespace zelvo::account {

bool nameChanged(std::string_view typed, std::string_view current) { return trimWhitespace(typed) != current; }

std::optional<std::string> nameProblem(std::string_view trimmed) {
  if (trimmed.empty()) return "Enter your name.";
  // Counted in code points, not bytes, so 60 accented letters still fit although they take more
  // than 60 bytes in UTF-8.
  if (runeLength(trimmed) > kNameLimit) return "Keep it under 60 characters.";
  return std::nullopt;
}

std::string nameRefusal(const api::ApiException& error) {
  if (error.code() == "invalid_name") return "That name won't work: 1 to 60 characters.";
  return error.message();
}

std::string avatarRefusal(const api::ApiException& error) {
  if (error.code() == "unsupported_image") return "Choose a PNG or JPEG photo.";
  if (error.code() == "image_too_large") return "That photo is over 8 MB. Pick a smaller one.";
  if (error.isRouteMissing()) return "Profile pictures aren't available on this server yet";
  return error.message();
}

namespace {

std::string lowerCase(std::string_view text) {
  // The length is passed because a string_view need not end in a null byte. GLib returns a new
  // buffer, which is copied and then has to be released with g_free.
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string kept(lower);
  g_free(lower);
  return kept;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool looksLikeEmail(std::string_view address) {
  if (std::ranges::any_of(address, blank)) return false;
  const std::size_t at = address.find('@');
  // Rejects a missing "@", nothing before it, and a second one after it.
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos) return false;
  // Some dot with text before and after it.
  const std::string_view domain = address.substr(at + 1);
  // The search starts at index 1 so that a leading dot does not count: ".com" finds none and
  // fails. For "b." the dot is at 1 and 2 < 2 is false, so it fails too; "b.c" passes with 2 < 3.
  const std::size_t dot = domain.find('.', 1);
  return dot != std::string_view::npos && dot + 1 < domain.size();
}

std::optional<std::string> newEmailProblem(std::string_view address, std::string_view current, bool hasPassword,
                                           std::string_view password) {
  if (!looksLikeEmail(address)) return "Enter an email address.";
  // Compared in lower case, so retyping the current address with other capitals is no change.
  if (lowerCase(address) == lowerCase(current)) return "That's already your address.";
  if (hasPassword && password.empty()) return "Enter your password.";
  return std::nullopt;
}

std::string emailChangeRefusal(const api::ApiException& error) {
  if (error.isRouteMissing()) return "Changing your email isn't available on this server yet";
  if (error.code() == "invalid_credentials") return "Wrong password";
  if (error.code() == "email_taken") return "That address already has an account";
  if (error.code() == "same_email") return "That's already your address";
  if (error.isCodeRecentlySent()) return "A code was sent a moment ago";
  return error.message();
}

std::optional<api::ApiException> lapsedConfirmation(const api::ApiException& error) {
  // An address taken in the meantime ends the change just as a missing one does. The error handed
  // back swaps only the code for "code_expired" and keeps the service's message and status.
  if (error.code() != "no_pending_change" && error.code() != "email_taken") return std::nullopt;
  return api::ApiException("code_expired", error.message(), false, error.status());
}

std::string emailNote(bool hasPassword) {
  return std::string("To change it we send a code to the new address") + (hasPassword ? " and ask for your password" : "") +
         ". Your phones and everything on them stay exactly as they are.";
}

}  // namespace zelvo::account
