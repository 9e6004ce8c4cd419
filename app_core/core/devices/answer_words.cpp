/*
 * Words the answers to ownership offers and share invitations. The offer sentences are put
 * together from small helpers that name the sender, join lists and add how long access lasts, and
 * an offer without carry details reads as one where nobody keeps access. The refusal texts test
 * the error's kinds in order, the first match wins, and the service's own message is the fallback.
 */
#include "core/devices/answer_words.h"

#include "core/devices/phone_words.h"
#include "core/util/account_number.h"

namespace zelvo::devices {
namespace {

// The sender as named in a sentence: by account number when known.
std::string sender(const models::OwnershipTransfer& offer, bool sentenceStart) {
  // Only the capital differs between the two forms, so the same helper can open a sentence or
  // stand inside one.
  if (!offer.fromAccountNumber) return sentenceStart ? "The sender" : "the sender";
  return std::string(sentenceStart ? "Account" : "account") + " " + AccountNumber::format(*offer.fromAccountNumber);
}

// An offer without carry counts as keeping nothing. accessLine() relies on these two checks before
// it reads the carry.
bool sharesKept(const models::OwnershipTransfer& offer) { return offer.carry && offer.carry->shares; }
bool senderKeeps(const models::OwnershipTransfer& offer) { return offer.carry && offer.carry->shareBack; }

}  // namespace

std::string listedItems(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::string text;
  // Stops before the last item, which is joined with "and": a, b, c gives "a, b" and then "a, b
  // and c", while two items get no comma.
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  return text + " and " + items.back();
}

std::string spanLabel(std::int64_t days) {
  switch (days) {
    case 1:
      return "1 day";
    case 3:
      return "3 days";
    case 7:
      return "1 week";
    case 30:
      return "1 month";
    case 90:
      return "3 months";
    default:
      // Only the lengths above have a wording of their own, so 14 gives "14 days".
      return std::to_string(days) + " days";
  }
}

std::string forSpan(const models::TransferCarry& carry, Instant now, const TimeZone& zone) {
  // An end date wins over a number of days when both are set. The leading space lets callers
  // append the result directly, and an empty one leaves the access without a stated end.
  if (carry.shareBackUntil) return " until " + shareEnd(*carry.shareBackUntil, now, zone);
  if (carry.shareBackDays) return " for " + spanLabel(*carry.shareBackDays);
  return {};
}

std::string ownerCarryLine(const models::TransferCarry& carry, Instant now, const TimeZone& zone) {
  std::vector<std::string> keep;
  if (carry.shareBack) keep.push_back("your own access" + forSpan(carry, now, zone));
  if (carry.shares) keep.push_back("the people it is shared with");
  std::vector<std::string> going;
  if (carry.proxy) going.push_back("your proxy");
  if (carry.restartSchedule) going.push_back("the restart schedule");
  if (carry.settings) going.push_back("the display settings");
  if (keep.empty() && going.empty()) return "Only its data goes with it.";
  std::string line;
  if (!keep.empty()) line = "Keeping " + listedItems(keep) + ".";
  // The separating space is added only after a first sentence. Own access for 7 days with proxy
  // and settings gives "Keeping your own access for 1 week. Going with it: your proxy and the
  // display settings."
  if (!going.empty()) line += (line.empty() ? "" : " ") + ("Going with it: " + listedItems(going) + ".");
  return line;
}

std::string offerHeadline(const models::OwnershipTransfer& offer) {
  if (const auto from = offer.fromWho()) return *from + " is giving you " + offer.deviceName;
  // With nobody to name, the phone becomes the subject of the sentence.
  return offer.deviceName + " is being handed over to you";
}

std::string handOverLine(const models::OwnershipTransfer& offer) {
  if (const auto from = offer.fromWho()) return *from + " hands the phone over for good.";
  return "This phone is being handed over to you for good.";
}

std::string accessLine(const models::OwnershipTransfer& offer, Instant now, const TimeZone& zone) {
  const bool back = senderKeeps(offer);
  const bool shares = sharesKept(offer);
  // Reading the carry is valid here because `back` is true only when the offer has one.
  const std::string span = back ? forSpan(*offer.carry, now, zone) : std::string();
  if (back && shares) {
    return "A hand-over, but not a clean one: " + sender(offer, false) + " keeps access" + span +
           ", and so do the people it is shared with.";
  }
  if (back) return "A hand-over, but " + sender(offer, false) + " keeps access to it" + span + ".";
  if (shares) return "A hand-over, but the people it is shared with keep access.";
  // Also the answer for an offer that says nothing of what is carried.
  return "This is a hand-over, not a share: they lose access completely.";
}

std::string carryNote(const models::OwnershipTransfer& offer, Instant now, const TimeZone& zone) {
  if (!offer.carry) return {};
  const models::TransferCarry& carry = *offer.carry;
  // Sentences are collected first and joined afterwards, so each of the three can be absent
  // without leaving a stray space. With only a proxy the note is "Also coming with it: its proxy."
  std::vector<std::string> sentences;
  if (carry.shareBack) {
    sentences.push_back(sender(offer, true) + " keeps access to this phone" + forSpan(carry, now, zone) + ".");
  }
  if (carry.shares) sentences.push_back("The people it is shared with keep their access.");
  std::vector<std::string> coming;
  if (carry.proxy) coming.push_back("its proxy");
  if (carry.restartSchedule) coming.push_back("its restart schedule");
  if (carry.settings) coming.push_back("its display settings");
  if (!coming.empty()) sentences.push_back("Also coming with it: " + listedItems(coming) + ".");
  std::string note;
  for (const std::string& sentence : sentences) note += (note.empty() ? "" : " ") + sentence;
  return note;
}

bool offerKeepsAccess(const models::OwnershipTransfer& offer) { return senderKeeps(offer) || sharesKept(offer); }

std::string offerFacts(const models::OwnershipTransfer& offer, Instant now) {
  std::string facts = offer.summary();
  const std::string countdown = offer.countdown(now);
  // The dot goes in only between two non-empty parts, so a countdown alone starts the line without
  // one.
  if (!countdown.empty()) facts += (facts.empty() ? "" : " · ") + countdown;
  return facts;
}

std::string invitationRefusedText(const api::ApiException& error) {
  // Expiry is tested first: confirming an email address would not help with an invite that has run
  // out.
  if (error.isShareExpired()) return "This invite has expired. Ask the owner to share it again";
  if (error.isEmailNotVerified()) return "Confirm your email address first (Account → Security)";
  return error.message();
}

std::string inviteReadRefusedText(const api::ApiException& error) {
  if (error.isShareExpired()) return "This invite link has expired";
  // An unknown invite is told apart from a server without the route; should an error count as
  // both, this text wins.
  if (error.isNotFound()) return "This invite link isn't valid any more";
  if (error.isRouteMissing()) return "Sharing isn't available on this server yet";
  return error.message();
}

std::string inviteAcceptRefusedText(const api::ApiException& error) {
  // Comes before the other checks, since their advice would concern the wrong account.
  if (error.isInviteEmailMismatch()) {
    return "This invite was sent to a different account. Sign in with that account to accept it.";
  }
  if (error.isEmailNotVerified()) return "Confirm your email address first (Account → Security).";
  if (error.isShareExpired()) return "This invite has expired.";
  return error.message();
}

}  // namespace zelvo::devices
