#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/wallet_views.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::checkout {

// The rules of adding money to the wallet and of the saved cards, kept apart from the widgets that show them.
// Money in whole cents.

// The preset chosen first: $9.99 without a shortfall, else the smallest preset that covers it, else the largest.
std::int64_t _amountFor(std::optional<std::int64_t> shortfallCents);

// What a refused payment lacked: the service's own figure when it names one, else what the order needs minus the
// balance (none or below 0 counts as 0). None when nothing is missing.
std::optional<std::int64_t> topUpShortfall(std::int64_t neededCents, std::optional<std::int64_t> refusalShortCents,
                                           std::optional<std::int64_t> balanceCents);

// "Short by $14.98. The amount chosen covers it." or "…, more than one load can add."; none without a shortfall.
std::optional<std::string> shortNote(std::optional<std::int64_t> shortfallCents, std::int64_t chosenCents);

// A saved-card charge that never got its answer.
std::string _noAnswerYet(std::int64_t cents);

// Why the provider's page cannot be used; none while it can.
std::optional<std::string> _shutBecause(bool checkoutOffered);

inline constexpr const char* kCardPaymentOff = "Card payment is not available right now.";
inline constexpr const char* kStripeDidNotOpen = "Stripe could not open the page. Try again.";
inline constexpr const char* kConfirmEmailToPay = "Confirm your email to pay by card.";
inline constexpr const char* kBankPageShut =
    "Your bank's page could not be opened. Nothing is taken until you confirm there. Try again.";
inline constexpr const char* kTryLastPaymentFirst = "Try the last payment again first, so it is not paid twice.";

// The sentences of refusals: starting a checkout on the provider's page, charging a saved card, saving a card.
std::string checkoutRefusal(const api::ApiException& refusal);
std::string savedCardRefusal(const api::ApiException& refusal, bool checkoutOffered);
std::string cardSetupRefusal(const api::ApiException& refusal);

// What the add-money sheet reads of the wallet to choose its view, card and button.
struct AddMoneyFacts {
  bool checkoutOffered = false;
  bool savedCardsOffered = false;
  std::optional<std::vector<api::ApiPaymentMethod>> cards;  // default first; none until read
  std::optional<std::int64_t> unansweredCents;
  std::optional<api::ApiPaymentMethod> unansweredCard;
};

// The saved-card view: saved cards are on, and there are cards or a charge still waiting for its answer.
bool _savedView(const AddMoneyFacts& facts);
// The card a saved-card payment uses: the waiting charge's, else the picked one, else the default, else the first.
std::optional<api::ApiPaymentMethod> _chosenCard(const AddMoneyFacts& facts,
                                                 const std::optional<std::string>& pickedCardId);
// The cards offered to pay with: the waiting charge's card first when it is no longer saved, then the saved cards.
std::vector<api::ApiPaymentMethod> _savedCards(const AddMoneyFacts& facts);
// The amount a payment uses: the waiting charge's in the saved-card view, else the chosen preset.
std::int64_t amountInUse(const AddMoneyFacts& facts, std::int64_t chosenCents);
// The saved-card view's button: "Paying…", "Try again with Visa 4242" or "Pay $9.99 with Visa 4242".
std::string _savedButton(const AddMoneyFacts& facts, bool busy, const std::optional<api::ApiPaymentMethod>& card,
                         std::int64_t chosenCents);

}  // namespace zelvo::checkout
