/*
 * Prices the renewal of several phones, cuts it into payable parts, and turns the service's
 * answers into what the sheet shows. renewalCharge() makes the charge for a phone, renewalParts()
 * groups charges into requests, and readPaid() or readRefusal() folds each answer into
 * BatchRenewState. The phone id ties the state's prices, results and refusals together, and a
 * phone leaves due() once it is renewed or refused. batchRenewView() derives the texts, the total
 * and the button from that state without changing it.
 */
#include "core/devices/batch_renew.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <set>

#include "core/api/api_exception.h"
#include "core/devices/batch_runs.h"
#include "core/devices/batch_split.h"
#include "core/util/fmt.h"

namespace zelvo::devices {

using models::BillingTerm;
using models::CloudPhone;

namespace {

std::string brLower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char can hold for bytes outside ASCII.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string brTermId(BillingTerm term) { return std::string(term.apiId().value_or("")); }

}  // namespace

RenewalCharge renewalCharge(const CloudPhone& phone, const std::vector<BillingTerm>& supportedTerms) {
  RenewalCharge charge{.phone = phone, .term = phone.term, .expired = phone.status == models::DeviceStatus::expired};
  std::vector<BillingTerm> onOffer;
  for (const models::TermOffer& offer : phone.plan.terms) onOffer.push_back(BillingTerm::fromApiId(offer.id));
  // A plan that lists no terms is checked against the supported ones. If those are empty too, the
  // phone keeps its own term.
  if (phone.plan.terms.empty()) onOffer = supportedTerms;
  if (!onOffer.empty() && std::find(onOffer.begin(), onOffer.end(), phone.term) == onOffer.end()) {
    // A term no longer on offer is replaced by the first one that is: with A and B on offer, a
    // phone on C renews for A.
    charge.term = onOffer.front();
  }
  // An expired phone is charged its own term price, whatever term was chosen above; a running one
  // pays the plan's price for the chosen term.
  const double price = charge.expired ? phone.termPrice() : charge.term.priceIn(phone.plan);
  // Rounds instead of truncating: 19.99 * 100 falls just below 1999 in a double and would be cut
  // to 1998.
  charge.cents = std::llround(price * 100);
  return charge;
}

std::vector<std::string> RenewalPart::ids() const {
  std::vector<std::string> out;
  for (const RenewalCharge& charge : charges) out.push_back(charge.phone.id);
  return out;
}

std::map<std::string, BillingTerm> RenewalPart::terms() const {
  std::map<std::string, BillingTerm> out;
  if (!mixed) return out;
  for (const RenewalCharge& charge : charges) {
    // Expired phones get no term here, though ids() still lists them.
    if (!charge.expired) out.emplace(charge.phone.id, charge.term);
  }
  return out;
}

std::string RenewalPart::signature() const {
  // Identifies the request by term, phones and their order, not by price. Phones a and b on one
  // term t give "t,a,b"; a mixed part where b has expired gives ",a=t,b".
  std::string out = term ? brTermId(*term) : std::string();
  for (const RenewalCharge& charge : charges) {
    out += "," + charge.phone.id;
    if (mixed && !charge.expired) out += "=" + brTermId(charge.term);
  }
  return out;
}

std::vector<RenewalPart> renewalParts(const std::vector<RenewalCharge>& charges, bool mixedAllowed) {
  std::vector<RenewalPart> parts;
  if (mixedAllowed) {
    // Mixed parts are cut by size alone, in the order given, and carry no term of their own.
    for (auto& slice : chunked(charges, kBulkPart)) parts.push_back({.term = std::nullopt, .charges = slice, .mixed = true});
    return parts;
  }
  std::vector<RenewalCharge> expired;
  // A vector rather than a map, so the groups stay in the order in which their terms first appear.
  std::vector<std::pair<BillingTerm, std::vector<RenewalCharge>>> groups;
  for (const RenewalCharge& charge : charges) {
    if (charge.expired) {
      expired.push_back(charge);
      continue;
    }
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == charge.term; });
    if (group == groups.end()) {
      groups.push_back({charge.term, {charge}});
    } else {
      group->second.push_back(charge);
    }
  }
  std::vector<std::pair<std::optional<BillingTerm>, std::vector<RenewalCharge>>> cut;
  for (auto& [term, group] : groups) cut.push_back({term, std::move(group)});
  if (!cut.empty()) {
    // Expired phones join the first term's group before it is cut, so they count towards its size.
    // With parts of 50, 40 phones on A, 5 on B and 20 expired make A 60, cut into 50 and 10, plus
    // B's 5: three parts. Only when every phone has expired is there a part without a term.
    cut.front().second.insert(cut.front().second.end(), expired.begin(), expired.end());
  } else if (!expired.empty()) {
    cut.push_back({std::nullopt, expired});
  }
  for (const auto& [term, group] : cut) {
    for (auto& slice : chunked(group, kBulkPart)) parts.push_back({.term = term, .charges = slice, .mixed = false});
  }
  return parts;
}

std::optional<std::string> renewalPartsNote(const std::vector<RenewalCharge>& charges, bool mixedAllowed) {
  const std::vector<RenewalPart> parts = renewalParts(charges, mixedAllowed);
  const std::size_t m = parts.size();
  if (m < 2) return std::nullopt;
  std::set<std::string> distinct;
  // A part without a term counts as one more name, the empty one.
  for (const RenewalPart& part : parts) distinct.insert(part.term ? std::string(part.term->name()) : std::string());
  const std::size_t k = distinct.size();
  std::string how;
  // More than one term, yet fewer terms than parts, means that some term had to be split: three
  // parts over two terms get both reasons. When the counts are equal, each part has a term to
  // itself.
  if (k > 1 && k < m) {
    how = "one for each term, up to 50 phones in each";
  } else if (k < 2) {
    how = "up to 50 phones in each";
  } else {
    how = "one for each term";
  }
  return "Paid in " + std::to_string(m) + " parts, " + how + ". Each part is paid in full or not at all.";
}

std::string notRenewableReason(const api::ApiBulkRenewLine& line) {
  static const std::map<std::string, std::string, std::less<>> sentences = {
      {"not_found", "No longer on your account."},
      {"owner_only", "Only its owner can renew it."},
      {"term_required", "Choose a term for it on its own page."},
      {"retention_elapsed", "Expired too long ago to bring back."},
      {"term_unavailable", "Its term is no longer on sale. Renew it from its own page."},
      {"billed_elsewhere", "Paid for elsewhere, so it renews there."},
  };
  if (auto found = sentences.find(line.code()); found != sentences.end()) return found->second;
  const std::string message = line.message();
  // The service's own message is used only for codes not listed above, and the general sentence
  // only when that message is empty.
  return message.empty() ? "Can't be renewed." : message;
}

// ---- The sheet's state ---------------------------------------------------------------------------------------------

const std::vector<RenewalCharge>& BatchRenewState::inUse(const std::vector<RenewalCharge>& shown) const {
  // Once charges is set, the state works from that list and ignores what the caller currently
  // shows.
  return charges ? *charges : shown;
}

bool BatchRenewState::renewed(const std::string& id) const {
  auto found = results.find(id);
  // A result without a text means renewed and one with a text holds the failure; a phone with no
  // entry has no result yet.
  return found != results.end() && !found->second;
}

std::vector<RenewalCharge> BatchRenewState::due(const std::vector<RenewalCharge>& shown) const {
  std::vector<RenewalCharge> out;
  for (const RenewalCharge& charge : inUse(shown)) {
    // A phone whose result is a failure text stays due and can be tried again, while a refused one
    // is left out.
    if (!renewed(charge.phone.id) && !refused.contains(charge.phone.id)) out.push_back(charge);
  }
  return out;
}

std::int64_t BatchRenewState::priceOf(const RenewalCharge& charge) const {
  auto found = prices.find(charge.phone.id);
  // A price the service has reported replaces the one worked out here.
  return found != prices.end() ? found->second : charge.cents;
}

bool BatchRenewState::done(const std::vector<RenewalCharge>& shown) const {
  // A one-by-one run counts as done after the attempt even if phones are still due; otherwise
  // nothing may be left to pay.
  return attempted() && (oneByOne || due(shown).empty());
}

std::size_t BatchRenewState::renewedCount(const std::vector<RenewalCharge>& shown) const {
  const auto& all = inUse(shown);
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [&](const RenewalCharge& charge) { return renewed(charge.phone.id); }));
}

void BatchRenewState::readRefusal(const api::ApiException& refusal, const std::string& signature) {
  std::vector<api::ApiBulkRenewLine> lines;
  if (refusal.details() && refusal.details()->is_object() && refusal.details()->contains("results")) {
    lines = api::ApiBulkRenewLine::listOf(refusal.details()->at("results"));
  }
  for (const api::ApiBulkRenewLine& line : lines) {
    // Even a refused request can price the phones it would have renewed. These prices are kept, so
    // the next total uses them.
    if (line.ok() && line.priceCents()) prices[line.deviceId()] = *line.priceCents();
  }
  const std::string& code = refusal.code();
  if (code == "devices_not_renewable") {
    std::size_t count = 0;
    for (const api::ApiBulkRenewLine& line : lines) {
      if (line.ok()) continue;
      // The refused phones drop out of due(), so the next try covers only the others.
      refused[line.deviceId()] = notRenewableReason(line);
      ++count;
    }
    // Without a failed line to count, the service's message stands in for a sentence about zero
    // phones.
    error = count == 0 ? refusal.message()
                       : phonesLabel(count) + " can't be renewed, so nothing was charged.";
  } else if (code == "insufficient_balance") {
    // May be empty; the view then works out the missing amount from the balance itself.
    shortfall = refusal.shortCents();
    error = shortfall ? "Your balance is " + Fmt::priceCents(*shortfall) + " short. Nothing was charged."
                      : "Your balance does not cover this. Nothing was charged.";
  } else if (code == "renew_conflict") {
    error = "Something changed, try again.";
  } else if (refusal.isRateLimited()) {
    error = "Too many requests, try again shortly.";
  } else if (code == "idempotency_conflict") {
    // Forgets the entry kept under this part's signature, so the next attempt does not reuse the
    // one that conflicted.
    keys.erase(signature);
    error = "This payment changed after you confirmed it. Check the total and pay again.";
  } else if (code == "email_not_verified") {
    error = "Confirm your email address before renewing.";
  } else {
    error = refusal.message();
  }
}

void BatchRenewState::readPaid(const RenewalPart& part, const api::ApiBulkRenew& answer) {
  // Failures are gathered first because the loop below walks the phones sent, not the lines
  // received. For a, b and c with a failed line for b only, a and c become renewed and b refused.
  std::map<std::string, api::ApiBulkRenewLine> failed;
  for (const api::ApiBulkRenewLine& line : answer.results()) {
    if (!line.ok()) {
      failed.emplace(line.deviceId(), line);
    } else if (line.priceCents()) {
      prices[line.deviceId()] = *line.priceCents();
    }
  }
  // A line the service marked as failed was not renewed, whatever the rest of the part did; it is not sent again.
  for (const std::string& id : part.ids()) {
    if (auto line = failed.find(id); line != failed.end()) {
      refused[id] = notRenewableReason(line->second);
    } else {
      results[id] = std::nullopt;
    }
  }
  // Added up, since a renewal may be paid in several parts.
  paidCents += answer.totalCents();
}

// ---- What the sheet shows ------------------------------------------------------------------------------------------

BatchRenewView batchRenewView(const BatchRenewState& state, const std::vector<RenewalCharge>& shown,
                              const BatchRenewFacts& facts, const TimeZone& zone) {
  BatchRenewView view;
  const std::vector<RenewalCharge>& all = state.inUse(shown);
  const std::vector<RenewalCharge> due = state.due(shown);
  std::int64_t total = 0;
  for (const RenewalCharge& charge : due) total += state.priceOf(charge);
  // The service's shortfall wins over the local sum. A negative balance counts as zero: a total of
  // 3000 is 1800 short with 1200 on the balance, and 3000 short with -500.
  const std::int64_t shortAmount =
      state.shortfall ? *state.shortfall : total - std::max<std::int64_t>(0, facts.balanceCents.value_or(0));
  // With an unknown balance the amount above equals the total, so being short also needs a known
  // balance or a reported shortfall.
  const bool isShort = state.shortfall.has_value() || (facts.balanceCents && shortAmount > 0);
  const bool done = state.done(shown);
  view.done = done;
  view.renewedCount = state.renewedCount(shown);
  const bool canPay = facts.emailVerified && facts.balanceCents && !isShort && !due.empty() && !state.busy && !done;

  // An attempt that renewed nothing and is not done keeps the "Renew" title, since the sheet still
  // asks for payment.
  if (done || (state.attempted() && view.renewedCount > 0)) {
    view.title = "Renewed " + std::to_string(view.renewedCount) + " of " + std::to_string(all.size());
  } else {
    view.title = "Renew " + (all.size() == 1 ? all.front().phone.name : phonesLabel(all.size()));
  }
  if (done) {
    view.subtitle = state.balanceRanOut ? "The balance ran out part way. Load your wallet, then renew the rest."
                                        : "The ones not renewed say why.";
  } else {
    view.subtitle = "Each for one more of its current term. An expired phone starts again.";
    view.note = facts.note;
    // Built from the phones still due, so the number of parts shrinks as parts are paid.
    if (!state.oneByOne && facts.usesBulkRenew) view.partsNote = renewalPartsNote(due, facts.mixedTerms);
    if (state.attempted()) view.error = state.error;
  }
  view.banner = !facts.emailVerified && !done && !state.busy;

  for (const RenewalCharge& charge : all) {
    BatchRenewRow row{.phoneId = charge.phone.id, .name = charge.phone.name};
    const auto result = state.results.find(charge.phone.id);
    // A refusal comes first and the row then shows no price, because the phone is no longer part
    // of the total.
    if (auto refusal = state.refused.find(charge.phone.id); refusal != state.refused.end()) {
      row.line = refusal->second;
      row.tone = BatchRenewTone::error;
    } else {
      row.price = Fmt::priceCents(state.priceOf(charge));
      if (result != state.results.end() && result->second) {
        row.line = *result->second;
        row.tone = BatchRenewTone::error;
      } else if (result != state.results.end()) {
        row.line = "Renewed";
        row.tone = BatchRenewTone::online;
      } else if (charge.expired) {
        row.line = "Expired · renews for " + brLower(charge.term.label());
      } else {
        // The new term is added to the current end, so time left is not lost: 30 days from 1 June
        // run to 1 July.
        const Instant end = charge.phone.renews + std::chrono::hours(24) * charge.term.days();
        row.line = std::string(charge.term.label()) + " · runs to " + Fmt::date(end, zone);
      }
    }
    view.rows.push_back(std::move(row));
  }

  std::int64_t paid = state.paidCents;
  // A one-by-one run sums the charges of the renewed phones, whereas a bulk run uses the totals
  // the service answered with.
  if (state.oneByOne) {
    paid = 0;
    for (const RenewalCharge& charge : all) {
      if (state.renewed(charge.phone.id)) paid += charge.cents;
    }
  }
  view.orderLabel = done ? "Paid" : "Total";
  view.orderValue = Fmt::priceCents(done ? paid : total);
  view.walletRow = facts.walletOffered && !done;
  view.totalCents = total;
  view.shortfallCents = isShort ? shortAmount : 0;
  view.loadWallet = done && state.balanceRanOut && facts.canAddMoney;

  const std::size_t refusedCount = state.refused.size();
  // The order matters: done and busy come before the balance checks, so a running payment is not
  // relabelled as short. Branches that set no press leave the view's default.
  if (done) {
    view.button = "Done";
    view.press = BatchRenewPress::done;
  } else if (state.busy && state.oneByOne) {
    // The phone in progress has no result yet, hence the added one: with two results out of five
    // it reads "Renewing 3 of 5…".
    view.button = "Renewing " + std::to_string(state.results.size() + 1) + " of " + std::to_string(all.size()) + "…";
  } else if (state.busy && state.waiting) {
    view.button = "Busy, trying again in 10 seconds…";
  } else if (state.busy) {
    view.button = "Renewing…";
  } else if (!facts.balanceCents) {
    view.button = "Checking balance…";
  } else if (isShort && facts.canAddMoney) {
    view.button = "Add " + Fmt::priceCents(shortAmount);
    view.press = BatchRenewPress::addMoney;
  } else if (isShort) {
    view.button = "Not enough on your balance";
  } else {
    // "The other" makes sense only beside refused rows. With two of five phones refused and three
    // due, the button offers to renew the other 3.
    if (refusedCount == 0) {
      view.button = "Pay " + Fmt::priceCents(total);
    } else if (due.size() == 1) {
      view.button = "Renew the other one for " + Fmt::priceCents(total);
    } else {
      view.button = "Renew the other " + std::to_string(due.size()) + " for " + Fmt::priceCents(total);
    }
    // The label appears either way; the press also needs a confirmed email address and at least
    // one phone due.
    if (canPay) view.press = BatchRenewPress::pay;
  }
  return view;
}

std::string batchRenewDoneText(const BatchRenewState& state) {
  const std::vector<RenewalCharge> none;
  // With an empty list passed in, the names and the count come only from the charges kept in the
  // state.
  const std::vector<RenewalCharge>& all = state.inUse(none);
  std::string text = all.size() == 1 ? all.front().phone.name + " renewed" : "Renewed " + phonesLabel(all.size());
  // The amount is named only for bulk payments, whose total the service reported.
  if (!state.oneByOne && state.paidCents > 0) text += " for " + Fmt::priceCents(state.paidCents);
  return text;
}

}  // namespace zelvo::devices
