#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/models/billing_term.h"
#include "core/models/renew_length.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::checkout {

// The renew page's rules: which length stands chosen, what the page offers, the order summary's figures and words,
// and the sentences of a payment's end. Money in whole cents.

// The length the page stands on: the tapped term, else the phone's own, else the first of 30 days or more, else
// the first; none without lengths.
std::optional<models::RenewLength> chosenRenewLength(const std::vector<models::RenewLength>& lengths,
                                                     std::optional<models::BillingTerm> tapped,
                                                     models::BillingTerm current);

struct RenewPageFlags {
  bool expired = false;
  bool ownerOwes = false;  // a shared phone stopped for its owner's unpaid balance
  bool canRenew = false;
  bool canPay = false;
};
struct RenewPageFacts {
  bool emailVerified = false;
  bool lengthChosen = false;
  bool busy = false;
  bool changingTerm = false;
};
RenewPageFlags renewPageFlags(const models::CloudPhone& phone, const RenewPageFacts& facts, Instant now);

// The standing line under the heading; `error` draws it in the error colour.
struct RenewStanding {
  std::string text;
  bool error = false;
  bool operator==(const RenewStanding&) const = default;
};
RenewStanding renewStanding(const models::CloudPhone& phone, Instant now, const TimeZone& zone = TimeZone::local());

// The suspension note above the lengths, none when the phone is not stopped.
std::optional<std::string> renewSuspensionNote(const models::CloudPhone& phone);

// "renew" for an expired phone, else "extend".
std::string renewGateReason(bool expired);

// The order summary of one length, in the side panel or in the confirmation sheet.
struct RenewCheckoutFacts {
  std::optional<api::ApiCouponPreview> preview;
  bool walletOffered = false;
  std::optional<std::int64_t> balanceCents;
  bool emailVerified = false;
  bool panel = true;
  bool canPay = false;  // the page's, read in the panel only
  std::optional<bool> autoRenewChoice;
};
struct RenewCheckoutText {
  std::int64_t dueCents = 0;
  std::string dueText;
  bool checkingBalance = false;
  bool isShort = false;
  std::int64_t shortfallCents = 0;
  std::string amountText;                  // "Amount"'s value: the length's price
  std::optional<std::string> couponLabel;  // "Coupon SPRING"
  std::optional<std::string> couponValue;  // "-$2.00"
  std::optional<std::string> lifetimeCode;
  std::string runLine;
  bool couponBox = false;  // own running phone only
  bool autoRenew = false;  // own phone only
  bool autoRenewValue = false;
  std::string autoRenewLine;
  std::optional<std::string> accessWarning;  // a guest whose access ends before the new end
  std::string buttonLabel;
  bool enabled = false;
  std::optional<bool> autoRenewWish;  // what the order carries: none for a guest
  std::vector<std::string> facts;     // region and Android, or "Owner's phone"
  std::string head;                   // "Basic · 1 month"
  std::optional<std::int64_t> salePercent;
  std::optional<std::int64_t> savingsPercent;
};
RenewCheckoutText renewCheckoutText(const models::CloudPhone& phone, const models::RenewLength& length,
                                    const RenewCheckoutFacts& facts, Instant now,
                                    const TimeZone& zone = TimeZone::local());

// "Then renews monthly at $9.99" or "Then renews every week at $2.99".
std::string renewThenLine(models::BillingTerm term, const std::optional<api::ApiCouponPreview>& preview,
                          const models::RenewLength& length);

// A coupon whose total does not lower the price is refused: the toast, else none (the preview is taken).
std::optional<std::string> couponRefusedText(const std::optional<api::ApiCouponPreview>& preview,
                                             const models::RenewLength& length, const std::string& phoneName,
                                             const std::string& dueText);

// "<name> has expired. Renew it on its own term from this page"
std::string expiredMeanwhileText(const std::string& name);
// The success toast: "<name> renewed, starting up" or "1 month added to <name>", then the suffix.
std::string renewDoneText(bool expired, models::BillingTerm term, const std::string& name, const std::string& suffix);
inline constexpr const char* kAutoRenewNotChanged = ". Auto-renew could not be changed";
// The message of the add-money offer after "insufficient_balance": for a guest only.
std::optional<std::string> renewShortMessage(bool guest, std::int64_t dueCents);
// The toast of a refused payment.
std::string renewRefusalText(const std::string& code, const std::string& message, const std::string& name,
                             bool guest);

}  // namespace zelvo::checkout
