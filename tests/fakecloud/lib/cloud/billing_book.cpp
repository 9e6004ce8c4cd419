/*
 * Keeps a ledger per account with its balance, invoices, activity, cards and answered top-ups. A
 * ledger is made and given a short history on first use through ledger(). credit() and debit()
 * change the balance and write an invoice and an activity line that names it; invoices are
 * appended, while new activity goes to the front. topUpOnce() sits on top of credit() so that a
 * repeated request is not booked twice.
 */
#include "cloud/billing_book.h"

#include "cloud/seed.h"

namespace zelvo::fakecloud {

using Json = nlohmann::json;

namespace {

// Invoices are numbered per account in the order they are made.
std::string numberAfter(const Json& invoices) { return "ZC-" + std::to_string(1001 + invoices.size()); }

}  // namespace

BillingBook::BillingBook() : paymentOptions({{"payment_options", {{"checkout", true}, {"play", false}}}}) {}

BillingBook::Ledger& BillingBook::ledger(const std::string& account) {
  // try_emplace() leaves an existing ledger alone and reports whether it made one, so the history
  // is added once per account. The activity line points to inv_2, and seeding does not touch the
  // balance.
  auto [at, made] = ledgers_.try_emplace(account);
  if (made) {
    // A short history from before: a card top-up and a purchase.
    at->second.activity.push_back({{"id", "we_1"}, {"kind", "topup"}, {"amount_cents", 1000},
                                   {"created_at", isoFromNow(-7 * 24 * 3600)}, {"invoice_id", "inv_2"}});
    at->second.invoices.push_back({{"id", "inv_1"}, {"number", "ZC-1001"}, {"kind", "purchase"}, {"status", "paid"},
                                   {"amount_cents", 999}, {"amount_refunded_cents", 0}, {"plan", "basic"},
                                   {"term", "month"}, {"at", isoFromNow(-6 * 24 * 3600)}});
    at->second.invoices.push_back({{"id", "inv_2"}, {"number", "ZC-1002"}, {"kind", "topup"}, {"status", "paid"},
                                   {"provider", "stripe"}, {"amount_cents", 1000}, {"amount_refunded_cents", 0},
                                   {"card_brand", "visa"}, {"card_last4", "4242"}, {"at", isoFromNow(-7 * 24 * 3600)}});
  }
  return at->second;
}

// One counter serves all prefixes: with serial_ at 4, an invoice gets inv_105 and the activity
// line after it we_106.
std::string BillingBook::nextId(const char* prefix) { return prefix + std::to_string(++serial_ + 100); }

void BillingBook::credit(const std::string& account, std::int64_t cents, const std::string& provider) {
  Ledger& book = ledger(account);
  book.balance += cents;
  const std::string invoice = nextId("inv_");
  // Taken once so that the invoice and its activity line carry the same time.
  const std::string at = isoFromNow(0);
  // The number comes from the invoice count before this one is added: after the two seeded
  // invoices the next is ZC-1003.
  Json bill{{"id", invoice},         {"number", numberAfter(book.invoices)}, {"kind", "topup"}, {"status", "paid"},
            {"provider", provider},    {"amount_cents", cents}, {"amount_refunded_cents", 0}, {"at", at}};
  if (provider == "stripe") {
    bill["card_brand"] = "visa";
    bill["card_last4"] = "4242";
  }
  book.invoices.push_back(std::move(bill));
  Json line{{"id", nextId("we_")}, {"kind", "topup"},      {"amount_cents", cents},
            {"provider", provider},  {"created_at", at}, {"invoice_id", invoice}};
  book.activity.insert(book.activity.begin(), std::move(line));
}

// The balance is not compared with the charge first, so it can go below zero.
void BillingBook::debit(const std::string& account, std::int64_t cents, const BillingCharge& charge) {
  Ledger& book = ledger(account);
  book.balance -= cents;
  const std::string invoice = nextId("inv_");
  const std::string at = isoFromNow(0);
  book.invoices.push_back({{"id", invoice},
                           {"number", numberAfter(book.invoices)},
                           {"kind", charge.kind},
                           {"status", "paid"},
                           {"amount_cents", cents},
                           {"amount_refunded_cents", 0},
                           {"plan", charge.plan},
                           {"term", charge.term},
                           {"device_name", charge.phoneName},
                           {"device_id", charge.phoneId},
                           {"at", at}});
  // The activity line carries the signed change and the invoice the plain price: a charge of 999
  // is -999 here and 999 there.
  Json line{{"id", nextId("we_")},       {"kind", charge.kind},  {"amount_cents", -cents},
            {"plan", charge.plan},          {"term", charge.term},  {"device_name", charge.phoneName},
            {"device_id", charge.phoneId}, {"created_at", at}, {"invoice_id", invoice}};
  book.activity.insert(book.activity.begin(), std::move(line));
}

// Leaves balance and activity alone, but the longer list moves the next invoice number on by one.
void BillingBook::addInvoice(const std::string& account, Json invoice) {
  ledger(account).invoices.push_back(std::move(invoice));
}

// Looks up without creating, so asking for the balance of an account with no ledger answers 0 and
// seeds nothing.
std::int64_t BillingBook::balance(const std::string& account) const {
  auto at = ledgers_.find(account);
  return at == ledgers_.end() ? 0 : at->second.balance;
}

// Creates the ledger if needed, so even a first call shows the seeded history. The caller gets a
// copy.
Json BillingBook::activity(const std::string& account) { return ledger(account).activity; }

Json BillingBook::invoices(const std::string& account) { return ledger(account).invoices; }

Json& BillingBook::cards(const std::string& account) {
  Ledger& book = ledger(account);
  // Only a list that was never made gets the default card; one that a caller has emptied through
  // the returned reference stays empty.
  if (!book.cards) {
    book.cards = Json::array({{{"id", "pm_visa"}, {"brand", "visa"}, {"last4", "4242"}, {"is_default", true}}});
  }
  return *book.cards;
}

std::string BillingBook::saveCard(const std::string& account) {
  const std::string id = nextId("pm_saved_");
  cards(account).push_back({{"id", id}, {"brand", "mastercard"}, {"last4", "4444"}, {"is_default", false}});
  return id;
}

// The key stands for one request. If key "k1" credits 500, the same key and body again returns the
// stored answer without a new credit, even if the balance has changed since; the same key with
// another body gives nullopt.
std::optional<Json> BillingBook::topUpOnce(const std::string& account, const std::string& key, const Json& body) {
  Ledger& book = ledger(account);
  if (auto seen = book.topUps.find(key); seen != book.topUps.end()) {
    if (seen->second.first != body) return std::nullopt;
    return seen->second.second;
  }
  // A body without "amount_cents" counts as 0 and still writes an invoice and an activity line.
  credit(account, body.value("amount_cents", std::int64_t{0}));
  // Built after credit(), which updates this same ledger, so the answer shows the new balance.
  Json answer{{"balance_cents", book.balance}, {"play_enabled", true}};
  book.topUps.emplace(key, std::make_pair(body, answer));
  return answer;
}

}  // namespace zelvo::fakecloud
