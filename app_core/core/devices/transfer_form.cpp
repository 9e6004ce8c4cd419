/*
 * Holds the checks and wording for handing phones to another account, from the typed recipient to
 * the outcome of a send. The recipient check turns raw text into either a value to send or a
 * refusal sentence. The title and message builders then describe the offer from the carry terms
 * and the current time, and the refusal and outcome functions turn what the service answered into
 * text and a list of phones to retry. Nothing here keeps state, so each result depends on its
 * arguments alone.
 */
#include "core/devices/transfer_form.h"

#include "core/api/api_exception.h"
#include "core/devices/answer_words.h"
#include "core/devices/phone_words.h"
#include "core/devices/share_form.h"
#include "core/util/account_number.h"
#include "core/util/trim.h"

namespace zelvo::devices {

TransferRecipient checkTransferRecipient(std::string_view text, std::optional<std::int64_t> ownNumber) {
  const std::string_view typed = trimWhitespace(text);
  // Parsed before any test for an "@", so text that reads as a number goes out as an account
  // number and never as an address.
  const std::optional<std::int64_t> number = AccountNumber::parse(typed);
  // A mistyped number is named as one before the address check, which would call it a missing "@".
  if (!number && AccountNumber::looksLikeOne(typed)) return {.error = std::string(kShareBadNumber)};
  if (!number && (typed.empty() || typed.find('@') == std::string_view::npos)) {
    return {.error = "Enter the email or account number of their Zelvo Cloud account"};
  }
  // Caught only when the caller knows its own number; with ownNumber empty the number passes here.
  // An address is not compared with the sender's own.
  if (number && ownNumber && *number == *ownNumber) return {.error = "That's your own account number."};
  // Formatted again from the parsed value, so different spacings of the same number give the same
  // recipient text.
  if (number) return {.recipient = AccountNumber::format(*number), .isAccountNumber = true};
  return {.recipient = std::string(typed)};
}

std::string transferTitle(std::size_t count, const std::optional<std::string>& onlyName) {
  return "Transfer " + shareSubject(count, onlyName);
}

// A fixed end wins over a span in days when both are set. shareBack is not read here, so the value
// only makes sense while access is being kept.
std::string keptAccessValue(const models::TransferCarry& carry, Instant now, const TimeZone& zone) {
  if (carry.shareBackUntil) return "Until " + shareEnd(*carry.shareBackUntil, now, zone);
  if (carry.shareBackDays) return spanLabel(*carry.shareBackDays);
  return "No end date";
}

// shareBack is tested first: an end or span left in the carry is ignored once access is not kept.
// After that the order is the same as in keptAccessValue, so the row and the confirmation agree.
std::string keptAccessSentence(const models::TransferCarry& carry, Instant now, const TimeZone& zone) {
  if (!carry.shareBack) return "You will not be able to open it again.";
  if (carry.shareBackUntil) return "You keep access to it until " + shareEnd(*carry.shareBackUntil, now, zone) + ".";
  if (carry.shareBackDays) return "You keep access to it for " + spanLabel(*carry.shareBackDays) + ".";
  return "You keep access to it.";
}

std::string handOverTitle(std::size_t count, const std::optional<std::string>& onlyName, const std::string& recipient) {
  return "Hand " + shareSubject(count, onlyName) + " to " + recipient + "?";
}

std::string handOverMessage(bool several, const models::TransferCarry& carry, Instant now, const TimeZone& zone) {
  const std::string first = several ? "Each is a separate offer. When they accept one, that phone leaves your account."
                                    : "When they accept, the phone leaves your account.";
  return first + "\n\n" + keptAccessSentence(carry, now, zone) +
         "\n\nAuto-renew is switched off at transfer, so you are never charged for a phone you gave away. The offer "
         "expires after 7 days, and you can call it back until they accept.";
}

// Both conditions are needed: the number sentence would be wrong for an address, and any other
// refusal of a number keeps the service's own message.
std::string transferRefusedText(const api::ApiException& error, bool toAccountNumber) {
  if (toAccountNumber && error.isRecipientNotFound()) return std::string(kNoAccountHasThatNumber);
  return error.message();
}

// Example: with 2 offered, p3 failed and p4 untried, ids becomes p3, p4 and the error is "Offered
// 2. Not offered:" followed by one line for p3. With none offered that heading is left out and the
// failure lines stand alone.
AfterManyOffers afterManyOffers(const ManyOffers& outcome, const std::vector<std::string>& ids,
                                const std::function<std::optional<std::string>(const std::string&)>& nameOf) {
  // Returns before the partial result is built, so the whole selection stays. The failure list may
  // be empty, hence the check before front().
  if (outcome.shareInstead) {
    return {.ids = ids, .error = outcome.failures.empty() ? std::string() : outcome.failures.front().why};
  }
  AfterManyOffers after;
  std::vector<std::string> lines;
  if (outcome.offered > 0) lines.push_back("Offered " + std::to_string(outcome.offered) + ". Not offered:");
  for (const OfferFailure& failure : outcome.failures) {
    after.ids.push_back(failure.phoneId);
    lines.push_back(nameOf(failure.phoneId).value_or("A phone") + ": " + failure.why);
  }
  // Neither offered nor refused: kept for the next send once the number is put right.
  after.ids.insert(after.ids.end(), outcome.untried.begin(), outcome.untried.end());
  // The line break goes in only once the text is non-empty, so the error neither starts nor ends
  // with one.
  for (const std::string& line : lines) after.error += (after.error.empty() ? "" : "\n") + line;
  return after;
}

std::string offeredManyText(std::size_t count, const std::string& recipient) {
  return "Offered " + std::to_string(count) + " phones to " + recipient;
}

}  // namespace zelvo::devices
