/*
 * Carries a bulk renewal from the press to the toast, keeping its progress in one state that the
 * sheet draws from. A payment freezes the charges, then repeats one cycle: cut what is still due
 * into parts, send the first, fold the answer into the state. When the bulk route proves missing,
 * the phones still due are renewed one by one. A run that reaches its end either hands over the
 * toast text or clears the busy flag so that the rest can be tried again.
 */
#include "core/devices/batch_renew_run.h"

#include <exception>
#include <optional>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/api_exception.h"
#include "core/devices/batch_runs.h"
#include "core/state/phones_store.h"
#include "core/state/renewals_store.h"
#include "core/state/wallet_store.h"

namespace zelvo::devices {

namespace {
constexpr char kBrSomethingWrong[] = "Something went wrong.";
constexpr char kBrNotTried[] = "Not tried: the balance ran out";
constexpr char kBrNoLongerListed[] = "No longer on your account.";
}  // namespace

BatchRenewRun::BatchRenewRun(RenewalsStore& renewals, WalletStore& wallet, PhonesStore& phones, Clock& clock,
                             Hooks hooks)
    : renewals_(renewals), wallet_(wallet), phones_(phones), clock_(clock), hooks_(std::move(hooks)) {}

void BatchRenewRun::detach() {
  // Payments still running read this flag after an await, and dropping the hooks releases whatever
  // they captured.
  gone_ = true;
  hooks_ = {};
}

void BatchRenewRun::redraw() {
  if (!gone_ && hooks_.redraw) hooks_.redraw();
}

void BatchRenewRun::clearShortfall() {
  state_.shortfall.reset();
  redraw();
}

Task<void> BatchRenewRun::pay(std::shared_ptr<BatchRenewRun> self, std::vector<RenewalCharge> shown) {
  BatchRenewState& state = self->state_;
  // A second press during a payment ends here, so two runs do not send the same due phones side by
  // side.
  if (state.busy) co_return;
  // Later presses ignore their own list; the empty lists passed to due and inUse below rely on the
  // charges being frozen here.
  if (!state.charges) state.charges = std::move(shown);
  state.busy = true;
  state.error.reset();
  state.shortfall.reset();
  self->redraw();
  try {
    if (!self->renewals_.usesBulkRenew()) {
      co_await payEach(self, state.due({}));
      co_return;
    }
    // The parts are cut again on every turn because each answer changes what is due: 120 phones in
    // mixed parts give 50, 50 and 20, and once the first 50 are settled the remaining 70 give 50
    // and 20.
    for (;;) {
      const std::vector<RenewalPart> parts = renewalParts(state.due({}), self->renewals_.mixedTermsInBulk());
      if (parts.empty()) break;
      const PartEnd end = co_await payPart(self, parts.front());
      if (self->gone_) co_return;
      if (end == PartEnd::missing) {
        co_await payEach(self, state.due({}));
        // payEach ends with finish itself, so going on to the call at the bottom would report the
        // result twice.
        co_return;
      }
      // Paid and split both go round again: the first has fewer phones due, the second has the
      // same phones cut by term instead of mixed.
      if (end == PartEnd::stopped) break;
    }
  } catch (const std::exception&) {
    // Not a refusal of the service: the payment ends, and a press again may try once more.
    if (self->gone_) co_return;
    state.waiting = false;
    state.error = kBrSomethingWrong;
    state.busy = false;
    self->redraw();
    co_return;
  }
  self->finish();
}

Task<BatchRenewRun::PartEnd> BatchRenewRun::payPart(std::shared_ptr<BatchRenewRun> self, RenewalPart part) {
  BatchRenewState& state = self->state_;
  const std::string signature = part.signature();
  // Looking the key up by signature lets a press after an unknown outcome resend the same phones
  // and terms under the key they first had.
  auto kept = state.keys.find(signature);
  if (kept == state.keys.end()) kept = state.keys.emplace(signature, api::ApiCore::newIdempotencyKey()).first;
  const std::string key = kept->second;
  RenewalsStore& renewals = self->renewals_;
  std::function<Task<api::ApiBulkRenew>()> call = [&renewals, part, key]() {
    return renewals.bulkRenew(part.ids(), key, part.term, part.terms());
  };
  std::function<void()> onThrottled = [self] {
    if (self->gone_) return;
    self->state_.waiting = true;
    self->redraw();
  };
  std::optional<api::ApiBulkRenew> answer;
  std::optional<api::ApiException> refusal;
  // A "renew_conflict" is sent once more at once, under the same key.
  for (int attempt = 0; attempt < 2 && !answer; ++attempt) {
    refusal.reset();
    try {
      // Each of the two attempts may send twice when throttled, so one part can go out up to four
      // times, all under the same key.
      answer = co_await retryOnceWhenThrottled<api::ApiBulkRenew>(call, onThrottled, self->clock_);
    } catch (const api::ApiException& error) {
      refusal = error;
    }
    // After the loop either the answer or the refusal is set, since any other exception leaves for
    // the handler in pay; the dereferences of the refusal below depend on that.
    if (refusal && !refusal->isRenewConflict()) break;
  }
  if (answer) {
    if (self->gone_) co_return PartEnd::stopped;
    state.waiting = false;
    state.keys.erase(signature);
    state.readPaid(part, *answer);
    self->redraw();
    co_return PartEnd::paid;
  }
  // No result is recorded here, so this part's phones are still due when pay hands them to
  // payEach.
  if (refusal->isBulkUnavailable() || refusal->isRouteMissing()) co_return PartEnd::missing;
  // Mixed parts are cut only while the store allows them, so this holds when the store's answer
  // changed during the call; the next cut then goes by term.
  if (refusal->isInvalidBody() && part.mixed && !renewals.mixedTermsInBulk()) {
    state.keys.erase(signature);
    co_return PartEnd::split;
  }
  if (self->gone_) co_return PartEnd::stopped;
  self->wallet_.loadWalletSoon();
  state.waiting = false;
  // Only an answer that may not have come keeps the key for the press again; a refusal ends it, so paying again
  // after adding money is not answered with the refusal the service kept under the old key.
  if (!refusal->isOutcomeUnknown()) state.keys.erase(signature);
  state.readRefusal(*refusal, signature);
  self->redraw();
  co_return PartEnd::stopped;
}

Task<void> BatchRenewRun::payEach(std::shared_ptr<BatchRenewRun> self, std::vector<RenewalCharge> charges) {
  BatchRenewState& state = self->state_;
  state.oneByOne = true;
  self->redraw();
  for (const RenewalCharge& charge : charges) {
    const std::string id = charge.phone.id;
    if (state.balanceRanOut) {
      state.results[id] = kBrNotTried;
    } else if (!self->phones_.deviceOrNull(id)) {
      state.results[id] = kBrNoLongerListed;
    } else {
      try {
        if (charge.expired) {
          co_await self->renewals_.renew(id);
        } else {
          co_await self->renewals_.extendBy(id, charge.term);
        }
        state.results[id] = std::nullopt;
      } catch (const api::ApiException& error) {
        // Only a service error becomes the phone's text; any other exception ends the pass in
        // pay's handler, with the results so far kept.
        state.results[id] = error.message();
        if (error.isInsufficientBalance()) state.balanceRanOut = true;
      }
    }
    self->redraw();
  }
  self->wallet_.loadWalletSoon();
  if (!self->gone_) self->finish();
}

void BatchRenewRun::finish() {
  // Needs the charges frozen by pay: without them inUse would hand back a reference to the
  // temporary empty list.
  const std::vector<RenewalCharge>& all = state_.inUse({});
  for (const RenewalCharge& charge : all) {
    if (!state_.renewed(charge.phone.id)) {
      state_.busy = false;
      redraw();
      return;
    }
  }
  state_.busy = false;
  // The sheet closes from here and lets go of its hooks: the call runs on a copy.
  if (std::function<void(std::string)> finished = hooks_.finished) finished(batchRenewDoneText(state_));
}

}  // namespace zelvo::devices
