/*
 * Turns a notification from the service into the row the app shows: title, body, age, severity and
 * the place a click leads to. mapNotification drives it. It wraps the payload in Facts, lets
 * wordsFor compose the words for the kind, and then prefers the service's own body unless the
 * words insist on theirs. Facts that are missing or of the wrong type select a vaguer sentence
 * instead of failing. Nothing is kept between calls; the time, time zone, balance and phone lookup
 * all come in through WordingFacts.
 */
#include "core/state/notification_wording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/api/client_identity.h"
#include "core/api/dto/instant_text.h"
#include "core/models/billing_term.h"
#include "core/state/phone_merge.h"
#include "core/util/fmt.h"
#include "core/util/integer_text.h"
#include "core/util/invoice_label.h"
#include "core/util/trim.h"

namespace zelvo {

using models::NotificationKind;
using models::NotificationTarget;
using Json = nlohmann::json;

namespace {

constexpr std::string_view kDefaultTitle = "Zelvo Cloud";

// The size is written out, so a new row needs the 40 raised with it. One row too many does not
// compile. A size too large leaves rows with an empty key and title, and a notification without a
// kind would match those instead of getting the default title.
constexpr std::array<std::pair<std::string_view, std::string_view>, 40> kTitles = {{
    {"device.ready", "Your phone is ready"},
    {"device.expiring", "Renewal coming up"},
    {"device.expired", "A phone has expired"},
    {"payment.failed", "Payment failed"},
    {"payment.action_required", "Payment needs attention"},
    {"subscription.renewed", "Subscription renewed"},
    {"subscription.renewed_by_guest", "Your phone was renewed for you"},
    {"subscription.upgraded", "Plan upgraded"},
    {"storage.low", "Storage is running low"},
    {"device.provision_failed", "Setup failed, payment refunded"},
    {"device.workflow_failed", "Something went wrong on your phone"},
    {"data.purged", "Phone data removed"},
    {"invoice.paid", "Payment received"},
    {"invoice.refunded", "Refund issued"},
    {"wallet.refunded", "Balance adjusted after a refund"},
    {"wallet.topup_failed", "Your top-up did not go through"},
    {"wallet.owing", "Your balance is not paid"},
    {"wallet.owing_suspended", "Phones stopped: balance not paid"},
    {"wallet.owing_cleared", "Balance paid"},
    {"share.received", "A phone was shared with you"},
    {"share.accepted", "Your invite was accepted"},
    {"share.declined", "Your invite was declined"},
    {"share.left", "Someone left your phone"},
    {"share.revoked", "A shared phone was taken back"},
    {"share.expiring", "Shared access ends soon"},
    {"share.expired", "Shared access has ended"},
    {"share.restored", "A shared phone is back"},
    {"share.biometric_allowed", "You can confirm fingerprints on a shared phone"},
    {"security.biometric_guest_allowed", "A guest can confirm fingerprints on your phone"},
    {"security.biometric_enabled", "Fingerprint unlock turned on"},
    {"security.biometric_disabled", "Fingerprint unlock turned off"},
    {"security.biometric_failures", "Fingerprint confirmations failed"},
    {"device.transfer.accepted", "Your transfer was accepted"},
    {"device.transfer.declined", "Your transfer was declined"},
    {"device.transfer.expired", "Your transfer offer expired"},
    {"device.transfer.cancelled", "A transfer offer was called off"},
    {"security.passkey_added", "A passkey was added"},
    {"security.passkey_removed", "A passkey was removed"},
    {"ticket.replied", "Support replied"},
    {"ticket.solved", "Your conversation was solved"},
}};

// The four lists that follow drive notificationSeverityFor. No kind stands in two of them, so the
// order in which they are asked does not change the result.
constexpr std::array<std::string_view, 5> kReady = {"device.ready", "share.received", "share.accepted",
                                                    "share.restored", "share.biometric_allowed"};
constexpr std::array<std::string_view, 7> kCritical = {
    "device.expired",         "payment.failed", "wallet.owing", "wallet.owing_suspended", "data.purged",
    "device.provision_failed", "device.workflow_failed"};
constexpr std::array<std::string_view, 12> kCaution = {
    "device.expiring",          "storage.low",           "wallet.refunded",
    "wallet.topup_failed",      "payment.action_required", "security.passkey_added",
    "security.passkey_removed", "security.biometric_guest_allowed", "security.biometric_failures",
    "share.revoked",            "share.expired",         "share.expiring"};
// A kind in none of the four lists, such as "share.left" or "device.transfer.accepted", gets the
// severity appEvent.
constexpr std::array<std::string_view, 8> kInfo = {
    "subscription.renewed", "subscription.renewed_by_guest", "subscription.upgraded", "invoice.paid",
    "invoice.refunded",     "wallet.owing_cleared",          "ticket.replied",        "ticket.solved"};

// The length is a template parameter so that lists of different sizes share one search. The match
// is exact, with case and dots as written.
template <std::size_t N>
bool among(const std::array<std::string_view, N>& kinds, std::string_view kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The payload's facts, read leniently: a fact of another JSON type counts as absent.
class Facts {
 public:
  // Only a reference is held, so the payload has to outlive this object.
  explicit Facts(const Json& payload) : payload_(payload) {}

  // A payload that is no object, a missing key and a JSON null all give nullptr, so the readers
  // below need a single test for absence.
  const Json* at(std::string_view key) const {
    if (!payload_.is_object()) return nullptr;
    auto it = payload_.find(key);
    return it == payload_.end() || it->is_null() ? nullptr : &*it;
  }
  // An empty text is returned as a text here. Callers for which empty means missing use `trimmed`
  // or test for it themselves.
  std::optional<std::string> text(std::string_view key) const {
    const Json* value = at(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  }
  // A text that is not empty once trimmed, trimmed.
  std::optional<std::string> trimmed(std::string_view key) const {
    std::optional<std::string> value = text(key);
    if (!value) return std::nullopt;
    std::string cut(trimWhitespace(*value));
    if (cut.empty()) return std::nullopt;
    return cut;
  }
  std::optional<std::string> id(std::string_view key) const { return idIn(at(key)); }
  bool isTrue(std::string_view key) const {
    const Json* value = at(key);
    return value && value->is_boolean() && value->get<bool>();
  }
  // true, or a text that reads "true" in any case.
  bool looseTrue(std::string_view key) const {
    // Accepts true, "true" and "TRUE", but not the number 1 or a text with spaces around the word.
    if (isTrue(key)) return true;
    std::optional<std::string> value = text(key);
    if (!value) return false;
    std::string lower = *value;
    // Taking the character as unsigned char matters: tolower is undefined for the negative values
    // that bytes above 127 can have as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "true";
  }
  // Only a text can be an instant; a number is taken as absent.
  std::optional<Instant> instant(std::string_view key) const {
    std::optional<std::string> value = text(key);
    return value ? api::parseInstant(*value) : std::nullopt;
  }

 private:
  const Json& payload_;
};

// Only a missing value gets the fallback. The phone names passed in come from `trimmed`, so they
// are never empty.
std::string orDefault(const std::optional<std::string>& value, std::string_view fallback) {
  return value ? *value : std::string(fallback);
}

// Gives -1234 as "-12.34" and 5 as "0.05". The sign is written separately, because -5 / 100 is 0
// and would lose it.
std::string twoDecimals(std::int64_t cents) {
  const bool negative = cents < 0;
  // Negated as an unsigned number, since the smallest 64-bit value has no positive counterpart and
  // negating it directly would overflow.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  // The longest result has 21 characters: a sign, 19 digits and the point.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  return buffer;
}

// Whether a share notification is addressed to the phone's owner (it names the person the phone was shared with).
bool toShareOwner(const Facts& facts) {
  // Either fact is enough. The account number may come as a number or as a text that is not empty.
  if (facts.trimmed("email")) return true;
  const Json* number = facts.at("account_number");
  return number && (number->is_number() || (number->is_string() && !number->get<std::string>().empty()));
}

// wordsFor fills this by position, so the order of the fields matters. A return with only a title
// and a body leads to the phone itself and gives way to the service's body.
struct Words {
  std::string title;
  std::string body;  // the default, used when the service gave none
  NotificationTarget target = NotificationTarget::device;
  bool bodyAlways = false;  // the composed body stands even when the service gave one
};

// Joins whichever parts are known. With the label Work and nothing else, a removal reads "Work" in
// quotes, then removed; without a label the sentence opens with the verb, which is why the first
// letter is raised at the end.
std::string passkeySentence(const Facts& facts, bool added) {
  std::vector<std::string> parts;
  if (std::optional<std::string> label = facts.trimmed("label")) parts.push_back("\"" + *label + "\"");
  std::string verb = added ? "added" : "removed";
  const std::string from = api::ClientIdentity::describe(facts.text("device").value_or(""));
  // The device text is worded by ClientIdentity; when that gives nothing, the sentence leaves out
  // where the change came from.
  if (!from.empty()) verb += " from " + from;
  parts.push_back(std::move(verb));
  if (std::optional<std::string> ip = facts.trimmed("ip")) parts.push_back("(" + *ip + ")");
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : " ") + part;
  return withCapitalFirst(joined) + ". If this wasn't you, change your password now.";
}

std::string upgradeSentences(const Facts& facts, const std::optional<std::string>& name,
                             const std::optional<std::string>& amount, const std::optional<std::string>& credit) {
  const std::string phone = orDefault(name, "Your phone");
  const std::optional<std::string> from = facts.trimmed("from_plan_name");
  const std::optional<std::string> to = facts.trimmed("to_plan_name");
  std::string first;
  // The old plan is named only together with the new one. If just the old one is known, the
  // general sentence is used.
  if (from && to) {
    first = phone + " is moving from " + *from + " to " + *to + " and will be back online in a few minutes.";
  } else if (to) {
    first = phone + " is moving to " + *to + " and will be back online in a few minutes.";
  } else {
    first = phone + " is moving to its new plan and will be back online in a few minutes.";
  }
  // Stays empty when neither a charge nor a credit is known, and then the first sentence stands
  // alone.
  std::string second;
  if (amount && credit) {
    second = "Charged " + *amount + " now, after " + *credit + " credit for the time already paid.";
  } else if (amount) {
    second = "Charged " + *amount + " now.";
  } else if (credit) {
    second = *credit + " of the time already paid was credited.";
  }
  return second.empty() ? first : first + " " + second;
}

std::string trialSentence(const Facts& facts, const WordingFacts& world, const std::optional<std::string>& name) {
  const std::optional<std::string> phoneId = facts.text("device_id");
  // The lookup itself may be unset, so it is tested before the call. Without a phone there is no
  // price, and the sentence names no sum.
  const models::CloudPhone* phone = phoneId && !phoneId->empty() && world.phone ? world.phone(*phoneId) : nullptr;
  std::optional<std::string> shown = name;
  // The name in the notification wins; the listed phone's name only fills a gap.
  if (!shown && phone && !phone->name.empty()) shown = phone->name;
  const std::string what = shown ? "keep " + *shown : "keep it";
  if (phone) {
    // Rounded rather than cut: 19.99 * 100 can come out just below 1999, and a plain cast would
    // make that 1998.
    const auto priceCents = static_cast<std::int64_t>(std::llround(phone->termPrice() * 100));
    // An unknown balance counts as zero. With a price of 1999 and a balance of 500 the sentence
    // asks for 1499 cents. With a balance of 2500 the result is -501, so the general sentence
    // below is used.
    const std::int64_t shortfall = priceCents - world.balanceCents.value_or(0);
    if (shortfall >= 1) return "Add " + Fmt::priceCents(shortfall) + " to " + what + ".";
  }
  return "Load your wallet to " + what + ".";
}

// The same kind reaches both sides of a share, so the words depend on who reads them and on
// whether the access was left over from a transfer. Owners are led to Sharing, where they can act,
// and guests to the phone list.
Words shareExpiring(const Facts& facts, const std::optional<std::string>& name, std::optional<Instant> until,
                    const TimeZone& zone) {
  const std::string phone = orDefault(name, "a shared phone");
  const bool owner = toShareOwner(facts);
  const bool fromTransfer = facts.isTrue("from_transfer");
  // Ends with a space so that the next sentence can follow directly, and is empty without a date.
  const std::string untilPart = until ? "Until " + Fmt::dateLong(*until, zone) + ". " : "";
  if (owner && fromTransfer) {
    return {"The previous owner's access to " + phone + " ends soon", untilPart + "Change or end it from Sharing.",
            NotificationTarget::sharing};
  }
  if (owner) {
    return {"A share of " + phone + " ends soon", untilPart + "Extend or end it from Sharing.",
            NotificationTarget::sharing};
  }
  if (fromTransfer) {
    return {"Your access to " + phone + " ends soon",
            untilPart + "You kept it when you transferred the phone. Ask the new owner to extend it.",
            NotificationTarget::devices};
  }
  // An ordinary guest without a date gets a different sentence, not merely one with the date left
  // off.
  return {"Your access to " + phone + " ends soon",
          until ? "Until " + Fmt::dateLong(*until, zone) + ". Ask the owner to extend it."
                : "Ask the owner to extend it if you still need it.",
          NotificationTarget::devices};
}

// Splits by reader and by transfer as shareExpiring does, but names no date.
Words shareExpired(const Facts& facts, const std::optional<std::string>& name) {
  const std::string phone = orDefault(name, "a shared phone");
  const bool owner = toShareOwner(facts);
  const bool fromTransfer = facts.isTrue("from_transfer");
  if (owner && fromTransfer) {
    return {"The previous owner's access to " + phone + " has ended", "They can no longer open it.",
            NotificationTarget::sharing};
  }
  if (owner) {
    return {"A share of " + phone + " has ended", "You can share it again from Sharing.", NotificationTarget::sharing};
  }
  return {"Your access to " + phone + " has ended",
          fromTransfer ? "The access you kept after transferring it is over. The new owner can share it again."
                       : "The owner can share it again any time.",
          NotificationTarget::devices};
}

// A chain of exact comparisons in which the first match returns. A branch may leave the body
// empty, and the row then has one only if the service sent it.
Words wordsFor(const std::string& kind, const Facts& facts, const WordingFacts& world) {
  const TimeZone& zone = world.zone;
  const std::optional<std::string> name = facts.trimmed("device_name");
  // Empty when the amount is missing or unreadable. The sentences that use it therefore each have
  // a form without a sum.
  const std::optional<std::string> amount = notificationMoney(facts.at("amount_cents"), facts.at("currency"));
  auto dateOf = [&](std::string_view key) -> std::optional<std::string> {
    std::optional<Instant> at = facts.instant(key);
    return at ? std::optional<std::string>(Fmt::dateLong(*at, zone)) : std::nullopt;
  };
  // The payload's title counts only in the branches that use this value: renewals, upgrades,
  // failed payments outside a trial, and the kinds that reach the end. Other branches compose
  // their own title and ignore it.
  const std::string givenTitle = facts.text("title").value_or(notificationTitleFor(kind));

  if (kind == "device.provision_failed") {
    // Once the phone has been removed there is no phone page to open, so the row leads to the
    // store instead.
    if (facts.looseTrue("removed")) {
      return {"We couldn't set up " + orDefault(name, "your phone"), "It's been removed and your payment refunded.",
              NotificationTarget::store};
    }
    return {"Setup failed for " + orDefault(name, "your phone"), "Your data is safe.", NotificationTarget::device};
  }
  if (kind == "subscription.renewed") return {givenTitle, amount ? "Charged " + *amount + "." : ""};
  if (kind == "subscription.renewed_by_guest") {
    // Read as an id and not as a name; blank counts as absent and gives the general wording.
    std::optional<std::string> by = facts.id("by");
    const std::string who = by && !trimWhitespace(*by).empty() ? std::string(trimWhitespace(*by))
                                                               : std::string("Someone you share it with");
    const std::string phone = orDefault(name, "your phone");
    std::optional<std::string> term = facts.trimmed("term_name");
    if (!term) {
      // The term's name is preferred. Only without one is its id turned into a label, and an empty
      // id is not looked up.
      if (std::optional<std::string> id = facts.text("term"); id && !id->empty()) {
        term = std::string(models::BillingTerm::fromApiId(*id).label());
      }
    }
    // A restored phone comes first, so the term is not mentioned in that case even when it is
    // known.
    std::string title = facts.looseTrue("restored") ? who + " renewed " + phone + "; it's starting up again"
                        : term                      ? who + " renewed " + phone + " for " + *term
                                                    : who + " renewed " + phone;
    const std::optional<std::string> runsTo = dateOf("renews_on");
    return {std::move(title),
            runsTo ? "It now runs to " + *runsTo + ". Nothing was taken from your balance."
                   : "Nothing was taken from your balance."};
  }
  if (kind == "subscription.upgraded") {
    const std::optional<std::string> credit = notificationMoney(facts.at("credit_cents"), facts.at("currency"));
    return {givenTitle, upgradeSentences(facts, name, amount, credit)};
  }
  if (kind == "invoice.paid") {
    std::string title = amount ? "Payment received: " + *amount : "Payment received";
    // The description is appended only when it has content, so the title never ends in a bare
    // separator.
    if (std::optional<std::string> what = facts.text("description"); what && !what->empty()) title += " · " + *what;
    const std::optional<std::string> until = dateOf("period_end");
    return {std::move(title), until ? "Covers you until " + *until + "." : "Thanks, your receipt is in Billing.",
            NotificationTarget::billing};
  }
  if (kind == "wallet.refunded") {
    return {amount ? "Balance reduced by " + *amount : "Balance adjusted after a refund",
            "A top-up was refunded or disputed, so it has been taken off your balance. Load your wallet to clear "
            "anything owed.",
            NotificationTarget::billing};
  }
  if (kind == "wallet.topup_failed") {
    return {amount ? "Your " + *amount + " top-up did not go through" : "Your top-up did not go through",
            "Nothing was added to your balance. If your bank took the money, it goes back to you. You can try again.",
            NotificationTarget::billing};
  }
  if (kind == "wallet.owing") {
    const std::optional<std::string> deadline = dateOf("deadline");
    return {amount ? *amount + " not paid on your balance" : "Your balance is not paid",
            deadline ? "Load your wallet by " + *deadline + " to keep your phones running."
                     : "Load your wallet to clear it.",
            NotificationTarget::billing};
  }
  if (kind == "wallet.owing_suspended") {
    return {"Phones stopped: balance not paid",
            amount ? "Add " + *amount + " and they start again on their own."
                   : "Load your wallet and they start again on their own.",
            NotificationTarget::billing};
  }
  if (kind == "wallet.owing_cleared") {
    return {"Balance paid", "Thanks. Anything that stopped is starting again.", NotificationTarget::billing};
  }
  if (kind == "invoice.refunded") {
    const std::string forPhone = name ? " for " + *name : "";
    // The service's reason replaces the sentence about the card, and the phone's name is added to
    // either one when known.
    std::optional<std::string> reason = facts.text("reason");
    return {amount ? "Refund issued: " + *amount : "Refund issued",
            reason && !reason->empty() ? withCapitalFirst(*reason) + forPhone + "."
                                       : "The refund is on its way back to your card" + forPhone + ".",
            NotificationTarget::billing};
  }
  if (kind == "share.received") {
    const std::optional<std::string> until = dateOf("expires_at");
    return {name ? *name + " was shared with you" : "A phone was shared with you",
            until ? "Accept to use it until " + *until + "." : "Accept to add it to your phones.",
            NotificationTarget::devices};
  }
  if (kind == "share.restored") {
    const std::optional<std::string> until = dateOf("expires_at");
    return {name ? *name + " is back among your phones" : "A shared phone is back",
            until ? "It was renewed, so you can use it again until " + *until + "."
                  : "It was renewed, so you can use it again.",
            NotificationTarget::devices};
  }
  if (kind == "share.biometric_allowed") {
    return {name ? "You can confirm fingerprints on " + *name : "You can confirm fingerprints on a shared phone",
            "Its owner lets you answer the phone's fingerprint requests, and sees each time you do.",
            NotificationTarget::devices};
  }
  if (kind == "security.biometric_guest_allowed") {
    return {name ? "A guest can confirm fingerprints on " + *name : "A guest can confirm fingerprints on your phone",
            "Their confirmation counts as yours, and you see each one. You can stop it from Sharing.",
            NotificationTarget::sharing};
  }
  if (kind == "share.accepted") {
    return {name ? "Your invite to " + *name + " was accepted" : "Your invite was accepted", "They can use it now.",
            NotificationTarget::sharing};
  }
  if (kind == "share.declined") {
    // Without a name the sentence falls back to "Your phone", capitalised because it opens the
    // body.
    return {name ? "Your invite to " + *name + " was declined" : "Your invite was declined",
            orDefault(name, "Your phone") + " stays yours alone.", NotificationTarget::sharing};
  }
  if (kind == "share.left") {
    return {name ? "A person you shared " + *name + " with left" : "A person you shared with left",
            "They gave their access back.", NotificationTarget::sharing};
  }
  if (kind == "share.revoked") {
    return {name ? *name + " is no longer shared with you" : "A phone is no longer shared with you",
            "It has left your phones.", NotificationTarget::devices};
  }
  // The expiry is handed over as an instant, because shareExpiring chooses a sentence by whether
  // there is one.
  if (kind == "share.expiring") return shareExpiring(facts, name, facts.instant("expires_at"), zone);
  if (kind == "share.expired") return shareExpired(facts, name);
  if (kind == "device.transfer.accepted") {
    return {"Your transfer of " + orDefault(name, "your phone") + " was accepted", "It now belongs to the new owner.",
            NotificationTarget::devices};
  }
  if (kind == "device.transfer.declined") {
    // Names no target, so the row opens the phone, which is still the reader's own.
    return {"Your transfer of " + orDefault(name, "your phone") + " was declined", "The phone stays yours."};
  }
  if (kind == "device.transfer.expired") {
    return {"Your transfer of " + orDefault(name, "your phone") + " expired",
            "Nobody accepted it within 7 days. The phone stays yours."};
  }
  if (kind == "ticket.replied" || kind == "ticket.solved") {
    const bool replied = kind == "ticket.replied";
    std::optional<std::string> subject = facts.text("subject");
    // An empty subject is treated as none, otherwise the title would end after the colon.
    if (subject && subject->empty()) subject.reset();
    std::string title = subject ? (replied ? "Support replied: " : "Solved: ") + *subject
                                : std::string(notificationTitleFor(kind));
    return {std::move(title), replied ? "Open the conversation to read it." : "Tell us how it went.",
            NotificationTarget::support};
  }
  if (kind == "payment.failed") {
    // A trial's end arrives as a failed payment that carries this date. The last value, true,
    // makes the composed body stand even if the service sent one, as it can name the sum still
    // needed.
    if (std::optional<Instant> trialEnds = facts.instant("trial_ends_at")) {
      return {"Free trial ends " + Fmt::date(*trialEnds, zone) + ", " + Fmt::clock(*trialEnds, zone),
              trialSentence(facts, world, name), NotificationTarget::billing, true};
    }
    const std::string phone = orDefault(name, "this phone");
    return {givenTitle,
            facts.text("reason") == "insufficient_balance"
                ? "Your balance did not cover the renewal for " + phone + ". Load your wallet to renew it."
                : "The renewal for " + phone + " could not be paid.",
            NotificationTarget::billing};
  }
  if (kind == "security.passkey_added" || kind == "security.passkey_removed") {
    const bool added = kind == "security.passkey_added";
    // Uses the title from the table and ignores one in the payload.
    return {std::string(notificationTitleFor(kind)), passkeySentence(facts, added)};
  }
  if (kind == "device.expiring") {
    std::optional<std::string> phone = name;
    // Without a name in the payload, the phone is looked up in the list by its id. A listed name
    // that is blank once trimmed is passed over, and the title then comes from the table.
    if (!phone) {
      if (std::optional<std::string> id = facts.text("device_id"); id && !id->empty() && world.phone) {
        if (const models::CloudPhone* listed = world.phone(*id)) {
          std::string listedName(trimWhitespace(listed->name));
          if (!listedName.empty()) phone = std::move(listedName);
        }
      }
    }
    return {phone ? "Renewal for " + *phone + " coming up" : notificationTitleFor(kind), ""};
  }
  // Kinds without a branch of their own, such as "storage.low", and kinds unknown to the app end
  // here with a title alone.
  return {givenTitle, ""};
}

}  // namespace

// A kind that is not in the table gets the default title, so a row never lacks one when the
// service adds a kind.
std::string notificationTitleFor(std::string_view kind) {
  for (const auto& [known, title] : kTitles) {
    if (known == kind) return std::string(title);
  }
  return std::string(kDefaultTitle);
}

models::NotificationKind notificationSeverityFor(std::string_view kind) {
  if (among(kReady, kind)) return NotificationKind::deviceReady;
  if (among(kCritical, kind)) return NotificationKind::critical;
  if (among(kCaution, kind)) return NotificationKind::caution;
  if (among(kInfo, kind)) return NotificationKind::info;
  return NotificationKind::appEvent;
}

// Whole units are cut, not rounded: 119 seconds give "1 min ago" and 13 days give "1 w ago". A
// negative age, from a creation time ahead of this computer's clock, falls into the first case and
// reads "just now".
std::string notificationAge(std::chrono::microseconds age) {
  using namespace std::chrono;
  if (age < minutes(1)) return "just now";
  if (age < hours(1)) return std::to_string(duration_cast<minutes>(age).count()) + " min ago";
  if (age < hours(24)) return std::to_string(duration_cast<hours>(age).count()) + " h ago";
  const auto days = duration_cast<hours>(age).count() / 24;
  if (days < 7) return std::to_string(days) + " d ago";
  return std::to_string(days / 7) + " w ago";
}

std::optional<std::string> notificationMoney(const Json* amountCents, const Json* currency) {
  if (!amountCents) return std::nullopt;
  std::optional<std::int64_t> cents;
  // The JSON library counts unsigned numbers as integers too, so they are told apart inside. One
  // beyond the signed range is held at the largest signed value, where a plain cast would turn it
  // negative.
  if (amountCents->is_number_integer()) {
    cents = amountCents->is_number_unsigned()
                ? static_cast<std::int64_t>(std::min<std::uint64_t>(amountCents->get<std::uint64_t>(), INT64_MAX))
                : amountCents->get<std::int64_t>();
  } else if (amountCents->is_number_float()) {
    const double value = amountCents->get<double>();
    // Out-of-range amounts are no amount rather than a wrapped one.
    if (std::isfinite(value) && std::fabs(value) < 9.0e15) cents = std::llround(value);
  } else if (amountCents->is_string()) {
    // Text that is not an integer leaves the amount unset, and the caller then words the sentence
    // without a sum.
    cents = parseIntegerText(amountCents->get<std::string>());
  }
  if (!cents) return std::nullopt;
  std::string code = currency && currency->is_string() ? currency->get<std::string>() : "";
  // Upper case first, so that "usd" is recognised as well.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
  // A missing currency, or one that is not a text, is shown as dollars. Others get their code
  // after the number: 1250 with "eur" gives "12.50 EUR".
  if (code.empty() || code == "USD") return Fmt::priceCents(*cents);
  return twoDecimals(*cents) + " " + code;
}

models::AppNotification mapNotification(const api::ApiNotification& notification, const WordingFacts& facts) {
  // Read leniently: a field of another type is taken as absent rather than losing the row.
  const Json& json = notification.json();
  auto field = [&json](const char* key) -> const Json* {
    if (!json.is_object()) return nullptr;
    auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
  };
  const Json* kindValue = field("kind");
  const std::string kind = kindValue && kindValue->is_string() ? kindValue->get<std::string>() : std::string();
  const Json* payloadValue = field("payload");
  // A named object rather than a temporary, because `payload` and the Facts built on it keep
  // referring to it until the row is done.
  const Json empty = Json::object();
  const Json& payload = payloadValue && payloadValue->is_object() ? *payloadValue : empty;
  const Facts read(payload);
  // Without a creation time the row counts as made now, so it reads "just now" and takes today's
  // heading.
  const Instant created = notification.createdAt().value_or(facts.now);

  std::string given = read.text("body").value_or("");
  // `message` is read only when there is no `body` text at all. An empty `body` does not lead to
  // it; the composed words are used below instead.
  if (!read.text("body")) given = read.text("message").value_or("");

  Words words = wordsFor(kind, read, facts);
  models::AppNotification row;
  row.target = words.target;
  row.kind = kind;
  row.transferId = read.id("transfer_id");
  row.shareId = read.id("share_id");
  row.title = std::move(words.title);
  // The service's text wins if it is not empty and the words do not insist on their own.
  row.body = words.bodyAlways || given.empty() ? std::move(words.body) : std::move(given);
  row.when = notificationAge(std::chrono::duration_cast<std::chrono::microseconds>(facts.now - created));
  row.severity = notificationSeverityFor(kind);
  // The row's own id comes from the notification itself, while the phone, share, transfer and
  // ticket ids come from its payload.
  row.id = idIn(field("id"));
  row.dayHeading = std::string(models::AppNotification::dayHeadingFor(created, facts.now));
  row.unread = notification.unread();
  // An empty phone id is left unset, so that a set deviceId is never an empty text.
  if (std::optional<std::string> phone = read.text("device_id"); phone && !phone->empty()) row.deviceId = phone;
  row.ticketId = read.id("ticket_id");
  return row;
}

}  // namespace zelvo
