#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zelvo::fakecloud {

// What a charge from the wallet was for; it shows on its activity line and its invoice.
struct BillingCharge {
  std::string kind = "renewal";  // "purchase", "renewal", "upgrade", "adjustment", …
  std::string plan;
  std::string term;
  std::string phoneName;
  std::string phoneId;  // the phone's id on its invoice; empty for none
};

// The money side of the double: each account's wallet balance, the movements that made it (listed as activity,
// newest first) with their invoices (oldest first), the saved cards, and the payment options every client reads. Tests move money
// through the hooks as the outside world would: a paid checkout page credits, a renewal charged meanwhile debits.
class BillingBook {
 public:
  BillingBook();

  // The provider's page was paid: the balance rises, with a paid top-up invoice ("stripe" names the demo card).
  void credit(const std::string& account, std::int64_t cents, const std::string& provider = "stripe");
  // Money left the balance for `charge`, with its invoice.
  void debit(const std::string& account, std::int64_t cents, const BillingCharge& charge = BillingCharge{});
  // An invoice of the account as it stands (e.g. an unpaid top-up); listed last, as the newest.
  void addInvoice(const std::string& account, nlohmann::json invoice);

  std::int64_t balance(const std::string& account) const;
  nlohmann::json activity(const std::string& account);
  nlohmann::json invoices(const std::string& account);
  // The card-setup page was completed: a card with a new id is saved; gives its id.
  std::string saveCard(const std::string& account);
  // The saved cards; every account starts with the demo Visa as its default.
  nlohmann::json& cards(const std::string& account);

  // A top-up from a saved card under an idempotency key: the same key and body answer as the first time and charge
  // once; the same key with another body gives none (a conflict).
  std::optional<nlohmann::json> topUpOnce(const std::string& account, const std::string& key,
                                          const nlohmann::json& body);

  // The answer of "GET /v1/billing/payment-options" (checkout on, Google Play off); tests replace it.
  nlohmann::json paymentOptions;
  // The next this many saved-card top-ups charge, then lose their answer (the connection drops).
  int lostTopUpAnswers = 0;

 private:
  struct Ledger {
    std::int64_t balance = 0;
    nlohmann::json activity = nlohmann::json::array();  // newest first
    nlohmann::json invoices = nlohmann::json::array();  // oldest first
    std::optional<nlohmann::json> cards;
    std::map<std::string, std::pair<nlohmann::json, nlohmann::json>> topUps;  // key -> (body, answer)
  };
  Ledger& ledger(const std::string& account);
  std::string nextId(const char* prefix);

  std::map<std::string, Ledger> ledgers_;
  int serial_ = 0;
};

}  // namespace zelvo::fakecloud
