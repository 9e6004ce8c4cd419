/*
 * Holds the rules behind topping up a wallet and paying with a saved card: amounts, the view, the
 * card used and the wording of refusals. The functions keep no state; they work from their
 * arguments and the preset amounts. A shortfall from topUpShortfall feeds both _amountFor and
 * shortNote, while the saved-card functions read one AddMoneyFacts snapshot. A charge still
 * without an answer takes precedence there, so its card and amount are used again in place of a
 * new choice.
 */
#include "core/checkout/add_money.h"

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/models/wallet_words.h"
#include "core/util/fmt.h"

namespace zelvo::checkout {

// The first preset that fits is returned, so the presets must be in ascending order for it to be
// the smallest. A shortfall above them all gets the last one, and shortNote then says that one
// load is not enough.
std::int64_t _amountFor(std::optional<std::int64_t> shortfallCents) {
  if (!shortfallCents || *shortfallCents < 1) return 999;
  for (const std::int64_t preset : models::kTopUpPresetCents) {
    if (preset >= *shortfallCents) return preset;
  }
  return models::kTopUpPresetCents.back();
}

std::optional<std::int64_t> topUpShortfall(std::int64_t neededCents, std::optional<std::int64_t> refusalShortCents,
                                           std::optional<std::int64_t> balanceCents) {
  // A figure from the refusal wins even when it is 0, which then gives none. A negative balance
  // does not raise the need: 1498 needed with -500 in the wallet is short by 1498, not 1998.
  const std::int64_t shortfall =
      refusalShortCents ? *refusalShortCents : neededCents - std::max<std::int64_t>(balanceCents.value_or(0), 0);
  if (shortfall < 1) return std::nullopt;
  return shortfall;
}

std::optional<std::string> shortNote(std::optional<std::int64_t> shortfallCents, std::int64_t chosenCents) {
  if (!shortfallCents || *shortfallCents < 1) return std::nullopt;
  // An equal amount counts as covering: 1498 short with 1498 chosen is covered, with 999 chosen it
  // is not.
  return "Short by " + Fmt::priceCents(*shortfallCents) +
         (chosenCents < *shortfallCents ? ", more than one load can add." : ". The amount chosen covers it.");
}

std::string _noAnswerYet(std::int64_t cents) {
  return "We have no answer about your " + Fmt::priceCents(cents) +
         " payment yet, so it may have gone through. Try again to find out. It can't charge you twice.";
}

std::optional<std::string> _shutBecause(bool checkoutOffered) {
  if (checkoutOffered) return std::nullopt;
  return kCardPaymentOff;
}

std::string checkoutRefusal(const api::ApiException& refusal) {
  if (refusal.status() == 502) return kStripeDidNotOpen;
  // Both the status and the code must match; any other 503 goes on to the email check and then to
  // the service's own message.
  if (refusal.status() == 503 && refusal.isCheckoutUnavailable()) return kCardPaymentOff;
  if (refusal.isEmailNotVerified()) return kConfirmEmailToPay;
  return refusal.message();
}

std::string savedCardRefusal(const api::ApiException& refusal, bool checkoutOffered) {
  if (refusal.isNoPaymentMethod()) return "That card is no longer saved. Nothing was charged.";
  if (refusal.isInvalidPaymentMethod()) return "That card isn't saved any more. Choose another.";
  // Another card is suggested only while checkout is offered, since that is the way to pay with a
  // card not saved here.
  if (refusal.status() == 500) {
    return checkoutOffered ? "Something went wrong on our side. Try again, or use another card."
                           : "Something went wrong on our side. Try again.";
  }
  if (refusal.isPaymentInProgress()) {
    return "A payment is still finishing, so nothing new was charged. Check your balance in a moment.";
  }
  if (refusal.isEmailNotVerified()) return kConfirmEmailToPay;
  return refusal.message();
}

std::string cardSetupRefusal(const api::ApiException& refusal) {
  if (refusal.isCardPaymentsDisabled()) return "Adding a card isn't available right now.";
  if (refusal.isEmailNotVerified()) return kConfirmEmailToPay;
  // This narrower 502 must stay ahead of the plain one below, which would otherwise catch it and
  // give the general sentence.
  if (refusal.status() == 502 && refusal.isCheckoutUnavailable()) {
    return "Stripe's page couldn't be opened. Try again in a moment.";
  }
  if (refusal.status() == 502) return kStripeDidNotOpen;
  return refusal.message();
}

bool _savedView(const AddMoneyFacts& facts) {
  if (!facts.savedCardsOffered) return false;
  // An unanswered charge keeps this view open even when the card list is empty or has not been
  // read, so the charge can still be tried again.
  return (facts.cards && !facts.cards->empty()) || facts.unansweredCents.has_value();
}

std::optional<api::ApiPaymentMethod> _chosenCard(const AddMoneyFacts& facts,
                                                 const std::optional<std::string>& pickedCardId) {
  // The waiting card is used only when both amount and card are known. With the amount alone, the
  // choice goes on as for a new payment.
  if (facts.unansweredCents && facts.unansweredCard) return facts.unansweredCard;
  if (!facts.cards || facts.cards->empty()) return std::nullopt;
  // A picked id that is no longer among the cards is no error; the choice falls through to the
  // default card.
  if (pickedCardId) {
    for (const api::ApiPaymentMethod& card : *facts.cards) {
      if (card.id() == *pickedCardId) return card;
    }
  }
  for (const api::ApiPaymentMethod& card : *facts.cards) {
    if (card.isDefault()) return card;
  }
  return facts.cards->front();
}

std::vector<api::ApiPaymentMethod> _savedCards(const AddMoneyFacts& facts) {
  std::vector<api::ApiPaymentMethod> rows;
  const std::vector<api::ApiPaymentMethod> saved = facts.cards.value_or(std::vector<api::ApiPaymentMethod>{});
  if (facts.unansweredCents && facts.unansweredCard) {
    const std::string held = facts.unansweredCard->id();
    // Compared by id so that a waiting card that is still saved is not listed twice. Either way,
    // the card _chosenCard returns for a waiting charge is among these rows.
    const bool stillSaved = std::any_of(saved.begin(), saved.end(),
                                        [&held](const api::ApiPaymentMethod& card) { return card.id() == held; });
    if (!stillSaved) rows.push_back(*facts.unansweredCard);
  }
  rows.insert(rows.end(), saved.begin(), saved.end());
  return rows;
}

std::int64_t amountInUse(const AddMoneyFacts& facts, std::int64_t chosenCents) {
  if (_savedView(facts) && facts.unansweredCents) return *facts.unansweredCents;
  return chosenCents;
}

std::string _savedButton(const AddMoneyFacts& facts, bool busy, const std::optional<api::ApiPaymentMethod>& card,
                         std::int64_t chosenCents) {
  if (busy) return "Paying…";
  const std::string cardName = card ? card->shortName() : "your card";
  // The retry label names no amount, so the amount below is only reached without a waiting charge.
  if (facts.unansweredCents) return "Try again with " + cardName;
  return "Pay " + Fmt::priceCents(amountInUse(facts, chosenCents)) + " with " + cardName;
}

}  // namespace zelvo::checkout
