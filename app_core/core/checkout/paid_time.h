#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/renewal.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::checkout {

// The words of a phone's paid time: how much is left, the subscription's heading, the cards of a running or shared
// phone, and the refund sheet. Money in whole cents.

// One figure of the time left: 3 and "days".
struct TimeLeftPart {
  std::int64_t number = 0;
  std::string unit;

  bool operator==(const TimeLeftPart&) const = default;
};

// The exact time until the end of the paid time, only while it agrees with the service's day count within a day;
// none once the end has passed.
std::optional<std::chrono::microseconds> exactLeft(const models::CloudPhone& phone, Instant now);
// "3 days" "5 hours"; the service's day count alone when the exact time is not trusted.
std::vector<TimeLeftPart> timeLeftParts(const models::CloudPhone& phone, Instant now);
// "2 days 5 hours", "17 hours", "1 minute".
std::string timeLeftWords(const models::CloudPhone& phone, Instant now);

// What follows "Subscription · " in the heading; `expired` draws it in the error colour.
struct SubscriptionLine {
  std::string text;
  bool expired = false;

  bool operator==(const SubscriptionLine&) const = default;
};
SubscriptionLine subscriptionLine(const models::CloudPhone& phone, Instant now,
                                  const TimeZone& zone = TimeZone::local());

// The card of a running phone.
struct ActiveCardText {
  enum class Tone { accent, warning, error };
  bool renewing = false;  // "Active"; else "Ending"
  std::string chip;
  double meter = 0;       // the part of the term still ahead, 0 … 1
  Tone meterTone = Tone::accent;
  std::string renewalLine;
  std::optional<std::string> every;  // a shared phone's "Every month"
  std::optional<std::string> bonus;
  std::optional<std::string> suspension;

  bool operator==(const ActiveCardText&) const = default;
};
ActiveCardText activeCardText(const models::CloudPhone& phone, Instant now, const TimeZone& zone = TimeZone::local());

// "It can no longer be renewed. …"
std::string goneLineText();

// What the view of a phone shared with the user offers.
struct GuestFlags {
  bool expired = false;
  bool canRenewHere = false;
  bool canStart = false;                 // the renew page may open now
  std::optional<std::string> bannerVerb;  // the verify-e-mail banner's, while the address is not confirmed
  bool bottomBar = false;
  bool giftNote = false;   // renewing is a gift to the owner
  bool ownerNote = false;  // renewing is up to the owner

  bool operator==(const GuestFlags&) const = default;
};
GuestFlags guestFlags(const models::CloudPhone& phone, bool emailVerified, Instant now);
inline constexpr const char* kGuestGiftNote =
    "Renewing is paid from your own balance, for the owner's phone. This time is a gift to the phone's owner and "
    "can't be refunded.";
inline constexpr const char* kGuestOwnerNote = "Renewing this phone is up to its owner.";
// The expired card of a shared phone: none when the user may not renew it; the gone line when its data is removed.
struct GuestExpiredText {
  bool gone = false;
  std::string button;  // "Checking price…" or "Renew"
  bool enabled = false;

  bool operator==(const GuestExpiredText&) const = default;
};
std::optional<GuestExpiredText> guestExpiredText(const models::CloudPhone& phone, bool loading, bool canStart,
                                                 Instant now);

// The subtitle of the subscription's "Unused time" row, none when the row is not offered.
std::optional<std::string> unusedTimeSubtitle(const std::optional<models::RefundQuote>& quote, bool offerRefund);

// One cost line of the refund sheet.
struct RefundLine {
  enum class Tone { plain, muted, online };
  std::string label;
  std::optional<std::string> note;
  std::string amount;
  Tone tone = Tone::plain;
  bool emphasis = false;

  bool operator==(const RefundLine&) const = default;
};

// Everything the refund sheet says about one quote.
struct RefundSheetText {
  std::vector<RefundLine> lines;  // above the hairline
  RefundLine total;
  std::optional<std::string> heldNote;
  std::optional<std::string> keptNote;
  bool refundable = false;
  std::optional<std::string> refundButton;  // only with unused terms
  std::optional<std::string> keepsRunning;
  std::optional<std::string> supportNote;
  std::optional<std::string> warning;  // instead of the buttons

  bool operator==(const RefundSheetText&) const = default;
};
RefundSheetText refundSheetText(const models::RefundQuote& quote, const std::string& name,
                                const TimeZone& zone = TimeZone::local());

inline constexpr const char* kRefundIntro =
    "Terms you have paid for and not started come back on your balance here, never to a card. Time left on the term "
    "that is already running comes back only if the phone ends, and that goes through support.";
inline constexpr const char* kRefundConfirmTitle = "Refund the unused time?";
std::string refundConfirmMessage(const models::RefundQuote& quote, const std::string& name,
                                 const TimeZone& zone = TimeZone::local());
// The toast after a refund.
std::string refundDoneText(std::int64_t refundedCents, bool autoRenewWentOff);
// The toast of a refused refund.
std::string refundRefusalText(const std::string& code, const std::string& message, const std::string& name);

// The support conversation that asks to end a phone and refund everything.
struct EndPhoneTicket {
  std::string category;
  std::string subject;
  std::string message;

  bool operator==(const EndPhoneTicket&) const = default;
};
EndPhoneTicket endPhoneTicket(const std::string& name);

}  // namespace zelvo::checkout
