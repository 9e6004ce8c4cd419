#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/subscription_views.h"
#include "core/models/billing_term.h"
#include "core/models/cloud_phone.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::devices {

// Renewing several phones at once from the wallet: each phone's price, the parts the payment is cut into, and what
// the sheet shows of a payment's state. Money in whole cents.

// The price of renewing one phone for one more of its term.
struct RenewalCharge {
  models::CloudPhone phone;
  models::BillingTerm term = models::BillingTerm::month;
  std::int64_t cents = 0;
  bool expired = false;  // the phone had expired when it was priced
};

// Prices the phone: its own term while its plan sells it (or sells no terms at all), else the plan's first term;
// `supportedTerms` stands in for a plan without terms. An expired phone costs its renewal price.
RenewalCharge renewalCharge(const models::CloudPhone& phone, const std::vector<models::BillingTerm>& supportedTerms);

// One bulk renewal request: at most 50 phones, paid in full or not at all.
struct RenewalPart {
  std::optional<models::BillingTerm> term;  // none for a mixed part or one of expired phones only
  std::vector<RenewalCharge> charges;
  bool mixed = false;  // each phone carries its own term

  std::vector<std::string> ids() const;
  // A mixed part's term per phone that has not expired; empty otherwise.
  std::map<std::string, models::BillingTerm> terms() const;
  // Equal for the same phones and terms, so an unchanged part keeps its idempotency key.
  std::string signature() const;
};

// The due charges cut into parts: runs of 50 mixed parts when allowed, else one run per term (expired phones ride
// with the first term, or alone without one).
std::vector<RenewalPart> renewalParts(const std::vector<RenewalCharge>& charges, bool mixedAllowed);
// "Paid in 3 parts, up to 50 phones in each. Each part is paid in full or not at all."; none below two parts.
std::optional<std::string> renewalPartsNote(const std::vector<RenewalCharge>& charges, bool mixedAllowed);

// Why the service will not renew the phone of this answer line.
std::string notRenewableReason(const api::ApiBulkRenewLine& line);

// What a payment of the sheet has come to. A phone renewed has a `results` entry without text; a text says why
// renewing it failed (it stays due).
struct BatchRenewState {
  std::optional<std::vector<RenewalCharge>> charges;  // frozen at the first payment
  bool busy = false;
  std::map<std::string, std::optional<std::string>> results;
  bool oneByOne = false;
  bool balanceRanOut = false;
  std::map<std::string, std::int64_t> prices;  // what the service said the phones cost
  std::int64_t paidCents = 0;
  std::map<std::string, std::string> refused;  // phones the service will not renew, with the sentence
  std::optional<std::string> error;
  std::optional<std::int64_t> shortfall;  // cents missing, as the service said
  bool waiting = false;                   // a throttled part waits to be sent again
  std::map<std::string, std::string> keys;  // idempotency key per part signature

  // The charges in use: the frozen ones, else those shown now.
  const std::vector<RenewalCharge>& inUse(const std::vector<RenewalCharge>& shown) const;
  bool renewed(const std::string& id) const;
  // Charges neither renewed nor refused.
  std::vector<RenewalCharge> due(const std::vector<RenewalCharge>& shown) const;
  std::int64_t priceOf(const RenewalCharge& charge) const;
  bool attempted() const { return charges.has_value() && !busy; }
  bool done(const std::vector<RenewalCharge>& shown) const;
  std::size_t renewedCount(const std::vector<RenewalCharge>& shown) const;

  // Reads a refused part: the prices of its good lines and the error, by the refusal's code.
  void readRefusal(const api::ApiException& error, const std::string& signature);
  // Reads a paid part's answer: its phones renewed, except a line the service marked as failed, which is refused.
  void readPaid(const RenewalPart& part, const api::ApiBulkRenew& answer);
};

// What the sheet reads beside its state.
struct BatchRenewFacts {
  bool emailVerified = false;
  std::optional<std::int64_t> balanceCents;  // none until the wallet is read
  bool walletOffered = false;
  bool canAddMoney = false;
  bool usesBulkRenew = true;
  bool mixedTerms = true;
  std::optional<std::string> note;  // who was left out
};

enum class BatchRenewTone { secondary, error, online };
enum class BatchRenewPress { none, done, pay, addMoney };

struct BatchRenewRow {
  std::string phoneId;
  std::string name;
  std::optional<std::string> price;  // none for a refused phone
  std::string line;
  BatchRenewTone tone = BatchRenewTone::secondary;
  bool operator==(const BatchRenewRow&) const = default;
};

// Everything the sheet shows, from the top.
struct BatchRenewView {
  std::string title;
  std::string subtitle;
  std::optional<std::string> note;
  std::optional<std::string> partsNote;
  std::optional<std::string> error;
  bool banner = false;  // the verify-e-mail banner
  std::vector<BatchRenewRow> rows;
  std::string orderLabel;  // "Total" or "Paid"
  std::string orderValue;
  bool walletRow = false;
  std::int64_t totalCents = 0;
  std::int64_t shortfallCents = 0;  // 0 unless short
  bool loadWallet = false;          // the "Load wallet" button
  std::string button;
  BatchRenewPress press = BatchRenewPress::none;  // what the button does; none: disabled
  bool done = false;
  std::size_t renewedCount = 0;
};
BatchRenewView batchRenewView(const BatchRenewState& state, const std::vector<RenewalCharge>& shown,
                              const BatchRenewFacts& facts, const TimeZone& zone = TimeZone::local());

// The toast when every phone is renewed: "Work renewed", "Renewed 3 phones for $29.97".
std::string batchRenewDoneText(const BatchRenewState& state);

}  // namespace zelvo::devices
