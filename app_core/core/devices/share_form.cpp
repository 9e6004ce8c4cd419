/*
 * Checks whom a phone is to be shared with and words the share sheet's subject, button, refusals
 * and invite texts. The functions keep no state between calls; the sheet passes in its progress
 * and errors. A typed recipient is tried as an account number first, then as an email address, and
 * comes back either in display form or with the sentence that refuses it.
 */
#include "core/devices/share_form.h"

#include <glib.h>

#include <map>

#include "core/api/api_exception.h"
#include "core/devices/phone_words.h"
#include "core/util/account_number.h"
#include "core/util/gptr.h"
#include "core/util/trim.h"

namespace zelvo::devices {

namespace {

// Ignores the locale and matches ASCII blanks only, so bytes of multi-byte UTF-8 characters are
// not taken for spaces.
bool blank(char c) { return g_ascii_isspace(c); }

std::string lowerCase(std::string_view text) {
  // GLib returns a newly allocated string, which GPtr owns. The length is passed because a
  // string_view need not end in a null byte.
  GPtr<char> lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
  return lower ? std::string(lower.get()) : std::string(text);
}

}  // namespace

bool looksLikeEmail(std::string_view text) {
  // Refuses text without "@", with nothing before it, or with a second one.
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : text)
    if (blank(c)) return false;
  const std::string_view domain = text.substr(at + 1);
  // A dot with something on both sides.
  const std::size_t dot = domain.find('.', 1);
  // The search began at index 1, so "a@.com" finds no dot, and "a@b." fails here because nothing
  // follows its dot. An empty domain also ends up refused.
  return dot != std::string_view::npos && dot + 1 < domain.size();
}

ShareRecipient checkShareRecipient(std::string_view text, std::optional<std::int64_t> ownNumber,
                                   std::string_view ownEmail) {
  const std::string_view typed = trimWhitespace(text);
  if (const std::optional<std::int64_t> number = AccountNumber::parse(typed)) {
    // An unknown own number skips this check, as an empty own email does further down.
    if (ownNumber && *number == *ownNumber) return {std::nullopt, "That's your own account number."};
    return {AccountNumber::format(*number), std::nullopt};
  }
  // Reached when parsing failed. Text that still resembles an account number gets the advice about
  // digits instead of the general sentence at the end.
  if (AccountNumber::looksLikeOne(typed)) return {std::nullopt, std::string(kShareBadNumber)};
  if (looksLikeEmail(typed)) {
    // Case is folded for the comparison only; the accepted address keeps the letters as typed.
    if (!ownEmail.empty() && lowerCase(typed) == lowerCase(ownEmail)) return {std::nullopt, "That's your own address."};
    return {std::string(typed), std::nullopt};
  }
  return {std::nullopt, "Enter an email address or an account number."};
}

std::string shareSubject(std::size_t count, const std::optional<std::string>& onlyName) {
  if (count == 1) return onlyName.value_or("this phone");
  return std::to_string(count) + " phones";
}

std::string shareSendLabel(bool busy, bool throttled, std::size_t phones, std::size_t progress) {
  // Busy is tested first, so the throttled flag has no effect while nothing is being sent.
  if (!busy) return "Send invite";
  if (throttled) return "Busy, trying again in 10 seconds…";
  if (phones <= 1) return "Sending…";
  return "Sending " + std::to_string(progress) + " of " + std::to_string(phones) + "…";
}

std::string shareRefusedText(const api::ApiException& error, const std::string& recipient, bool several) {
  struct Words {
    const char* one;
    const char* several;
  };
  // Built once, on the first call. The data() pointers work as C strings because kShareBadNumber
  // views a whole literal; a view of part of a string would not end where the sentence does.
  static const std::map<std::string, Words, std::less<>> kWords{
      {"share_limit_reached",
       {"This phone is shared with as many people as it can be.", "Shared with as many people as it can be."}},
      {"cannot_share_with_self", {"That's you.", "That's you."}},
      {"device_expired", {"Renew this phone before sharing it.", "Renew it before sharing it."}},
      {"invalid_account_number", {kShareBadNumber.data(), kShareBadNumber.data()}},
      {"recipient_not_found",
       {"No account has that number. Check it with them.", "No account has that number. Check it with them."}},
  };
  // Kept out of the table because its sentence needs the recipient's name.
  if (error.code() == "already_shared") return "Already shared with " + recipient + ".";
  const auto found = kWords.find(error.code());
  // A code without an entry falls back to the message the error itself carries.
  if (found == kWords.end()) return error.message();
  return several ? found->second.several : found->second.one;
}

std::string inviteSentLine(std::optional<Instant> end, Instant now, const TimeZone& zone) {
  return shareUntil(end, now, zone) + ". Emails can be slow, so the same link is here if you want to send it yourself.";
}

std::string inviteLinkText(const std::string& phoneName, const std::string& link) {
  return "I shared my phone \"" + phoneName + "\" with you on Zelvo Cloud. Open this link to use it: " + link;
}

}  // namespace zelvo::devices
