/*
 * Pins the rules for adding money to the wallet: which preset amount is chosen, how large the
 * shortfall is, what a refusal says, and which card and amount a payment uses. The card functions
 * share one AddMoneyFacts value holding what is offered, the cards read so far and a charge still
 * without an answer. That waiting charge overrides the user's picks, and the card test changes the
 * same facts step by step, so its checks depend on their order.
 */
#include "core/checkout/add_money.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"

namespace zelvo::checkout {
namespace {

using api::ApiException;
using api::ApiPaymentMethod;

ApiPaymentMethod card(const std::string& id, const std::string& brand, const std::string& last4, bool isDefault) {
  return ApiPaymentMethod(nlohmann::json{{"id", id}, {"brand", brand}, {"last4", last4}, {"is_default", isDefault}});
}

TEST(AddMoneyAmounts, TheFirstAmountIsTheSmallestPresetCoveringTheShortfall) {
  // A missing, zero or negative shortfall gives the default of 999. Otherwise the amount is
  // rounded up to a preset: 499 is met by 499, 500 needs 999, and 2000 needs 2499. At 15000 no
  // preset is enough, so the largest, 9999, is chosen although it does not cover the shortfall.
  const struct {
    std::optional<std::int64_t> shortfall;
    std::int64_t chosen;
  } cases[] = {{std::nullopt, 999}, {0, 999}, {-50, 999}, {1, 499}, {499, 499}, {500, 999},
               {2000, 2499},        {9999, 9999}, {15000, 9999}};
  for (const auto& c : cases) {
    EXPECT_EQ(_amountFor(c.shortfall), c.chosen) << c.shortfall.value_or(-1);
  }
}

TEST(AddMoneyAmounts, TheShortfallIsTheServicesFigureElseTheOrderLessTheBalance) {
  const struct {
    std::int64_t needed;
    std::optional<std::int64_t> stated;
    std::optional<std::int64_t> balance;
    // Empty when nothing is missing: 1998 against a balance of 2500 gives no value rather than
    // -502. A stated 0 is an answer too, so it also gives no value instead of falling back to 1998
    // less the balance.
    std::optional<std::int64_t> shortfall;
  } cases[] = {
      {1998, std::nullopt, 500, 1498},
      {1998, 12000, 500, 12000},        // the service knows better than the app's last balance
      {1998, std::nullopt, std::nullopt, 1998},  // an unread balance counts as nothing
      {1998, std::nullopt, -300, 1998},  // and so does an owing one
      {1998, std::nullopt, 2500, std::nullopt},
      {1998, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(topUpShortfall(c.needed, c.stated, c.balance), c.shortfall)
        << c.needed << " " << c.stated.value_or(-1) << " " << c.balance.value_or(-1);
  }
}

TEST(AddMoneyAmounts, TheShortNoteSaysWhetherTheChosenAmountCoversIt) {
  EXPECT_EQ(shortNote(1498, 1999), "Short by $14.98. The amount chosen covers it.");
  // An amount equal to the shortfall counts as covering it.
  EXPECT_EQ(shortNote(1498, 1498), "Short by $14.98. The amount chosen covers it.");
  EXPECT_EQ(shortNote(12000, 9999), "Short by $120.00, more than one load can add.");
  // Nothing short means no note at all, not an empty text.
  EXPECT_EQ(shortNote(std::nullopt, 999), std::nullopt);
  EXPECT_EQ(shortNote(0, 999), std::nullopt);
}

TEST(AddMoneyRefusals, EachRefusalHasItsSentence) {
  // Stands for the message inside the exception. Where a column below holds it, that function has
  // no sentence of its own for the case and passes the message through.
  const std::string own = "The service's own words.";
  const struct {
    // The code alone does not decide: checkout_unavailable gives different sentences at 502 and
    // 503, and at 400 it falls back to the message.
    ApiException refusal;
    std::string checkout;
    std::string savedWithCheckout;
    // Differs from the column before it only for "internal", where the advice to use another card
    // is left out.
    std::string savedWithoutCheckout;
    std::string setup;
  } cases[] = {
      {ApiException("bad_gateway", own, true, 502), "Stripe could not open the page. Try again.", own, own,
       "Stripe could not open the page. Try again."},
      {ApiException("checkout_unavailable", own, true, 503), "Card payment is not available right now.", own, own,
       own},
      {ApiException("checkout_unavailable", own, true, 502), "Stripe could not open the page. Try again.", own, own,
       "Stripe's page couldn't be opened. Try again in a moment."},
      {ApiException("checkout_unavailable", own, false, 400), own, own, own, own},
      {ApiException("email_not_verified", own, false, 403), "Confirm your email to pay by card.",
       "Confirm your email to pay by card.", "Confirm your email to pay by card.",
       "Confirm your email to pay by card."},
      {ApiException("no_payment_method", own, false, 404), own,
       "That card is no longer saved. Nothing was charged.", "That card is no longer saved. Nothing was charged.",
       own},
      {ApiException("invalid_payment_method", own, false, 400), own,
       "That card isn't saved any more. Choose another.", "That card isn't saved any more. Choose another.", own},
      {ApiException("internal", own, true, 500), own,
       "Something went wrong on our side. Try again, or use another card.",
       "Something went wrong on our side. Try again.", own},
      {ApiException("payment_in_progress", own, false, 409), own,
       "A payment is still finishing, so nothing new was charged. Check your balance in a moment.",
       "A payment is still finishing, so nothing new was charged. Check your balance in a moment.", own},
      {ApiException("card_payments_disabled", own, false, 503), own, own, own,
       "Adding a card isn't available right now."},
      {ApiException("card_declined", own, false, 402), own, own, own, own},
  };
  for (const auto& c : cases) {
    // Names the status as well as the code, because checkout_unavailable stands in three rows.
    SCOPED_TRACE(c.refusal.code() + " " + std::to_string(c.refusal.status()));
    EXPECT_EQ(checkoutRefusal(c.refusal), c.checkout);
    EXPECT_EQ(savedCardRefusal(c.refusal, true), c.savedWithCheckout);
    EXPECT_EQ(savedCardRefusal(c.refusal, false), c.savedWithoutCheckout);
    EXPECT_EQ(cardSetupRefusal(c.refusal), c.setup);
  }
}

TEST(AddMoneyCards, TheViewAndTheCardFollowTheWaitingChargeFirst) {
  const ApiPaymentMethod visa = card("pm_visa", "visa", "4242", false);
  const ApiPaymentMethod amex = card("pm_amex", "amex", "0005", true);
  const ApiPaymentMethod gone = card("pm_gone", "mastercard", "4444", false);

  // cards is left unset here, which means not read yet. That differs from an empty list, though
  // neither shows the saved-card view.
  AddMoneyFacts facts{.checkoutOffered = true, .savedCardsOffered = true};
  EXPECT_FALSE(_savedView(facts)) << "cards not read yet";
  EXPECT_FALSE(_chosenCard(facts, std::nullopt));
  // Sets the optional to an empty list: the cards were read and there are none.
  facts.cards.emplace();
  EXPECT_FALSE(_savedView(facts)) << "no cards";
  facts.cards = std::vector{visa, amex};
  EXPECT_TRUE(_savedView(facts));
  EXPECT_EQ(_chosenCard(facts, std::nullopt)->id(), "pm_amex") << "the default, wherever it stands";
  EXPECT_EQ(_chosenCard(facts, "pm_visa")->id(), "pm_visa");
  EXPECT_EQ(_chosenCard(facts, "pm_removed")->id(), "pm_amex") << "a picked card that went";
  facts.cards = std::vector{visa, card("pm_mc", "mastercard", "4444", false)};
  EXPECT_EQ(_chosenCard(facts, std::nullopt)->id(), "pm_visa") << "no default: the first";
  EXPECT_EQ(_savedButton(facts, false, visa, 1999), "Pay $19.99 with Visa 4242");
  EXPECT_EQ(_savedButton(facts, true, visa, 1999), "Paying…");
  EXPECT_EQ(_savedButton(facts, false, std::nullopt, 1999), "Pay $19.99 with your card");

  // A charge of $9.99 on a card since removed: it heads the list, stays chosen, and its amount is the one in use.
  facts.cards = std::vector{visa, amex};
  // From here a charge is waiting. The reset of cards further down leaves these two fields set,
  // and the last checks rely on that.
  facts.unansweredCents = 999;
  facts.unansweredCard = gone;
  // The waiting charge's card wins even over an explicit pick of pm_visa, so a retry goes to the
  // card first charged.
  EXPECT_EQ(_chosenCard(facts, "pm_visa")->id(), "pm_gone");
  std::vector<std::string> ids;
  for (const ApiPaymentMethod& shown : _savedCards(facts)) ids.push_back(shown.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"pm_gone", "pm_visa", "pm_amex"}));
  // The retry repeats the amount of the waiting charge, 999, and ignores the 4999 chosen since.
  EXPECT_EQ(amountInUse(facts, 4999), 999);
  // With a charge waiting, the button offers a retry and names no amount, so the 4999 passed in
  // does not show.
  EXPECT_EQ(_savedButton(facts, false, gone, 4999), "Try again with Mastercard 4444");

  // Its card still saved: listed once, in its place.
  facts.unansweredCard = visa;
  ids.clear();
  for (const ApiPaymentMethod& shown : _savedCards(facts)) ids.push_back(shown.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"pm_visa", "pm_amex"}));

  // A waiting charge alone makes the saved-card view, even with no cards read.
  facts.cards.reset();
  EXPECT_TRUE(_savedView(facts));
  // The waiting charge is still set, but the view also needs saved cards to be offered, so
  // switching that off wins.
  facts.savedCardsOffered = false;
  EXPECT_FALSE(_savedView(facts));
  EXPECT_EQ(amountInUse(facts, 4999), 4999) << "the browser view always pays the chosen preset";
}

TEST(AddMoneyWords, TheWaitingChargeAndTheShutPage) {
  EXPECT_EQ(_noAnswerYet(999),
            "We have no answer about your $9.99 payment yet, so it may have gone through. Try again to find out. It "
            "can't charge you twice.");
  EXPECT_EQ(_shutBecause(false), "Card payment is not available right now.");
  // No reason is given when card payment is available, so an empty value means the page is open.
  EXPECT_EQ(_shutBecause(true), std::nullopt);
}

}  // namespace
}  // namespace zelvo::checkout
