/*
 * Fixes what a checkout says in its status line, when that is announced, and which icon goes with
 * it. The phase of the state picks the sentence, and bankPage, reportedDone and addedCents refine
 * it in some phases. The announcer remembers what it told last, so the order of the calls to next
 * is itself part of the check.
 */
#include "core/shell/checkout_status.h"

#include <gtest/gtest.h>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo::shell {
namespace {

TEST(CheckoutStatusTest, TheSentenceOfEachPhase) {
  using P = CheckoutPhase;
  struct Case {
    CheckoutState state;
    std::optional<std::string> sentence;
  };
  // Fields left out keep their defaults. The flags count in some phases only: bankPage rewords the
  // wait at atStripe but not the cancelled sentence, and reportedDone turns a late payment from
  // "If you paid" into "We've got your payment".
  const Case cases[] = {
      {{}, std::nullopt},
      {{.phase = P::atStripe, .bankPage = true},
       "Confirm with your bank on the page that opened. Your balance updates after that."},
      {{.phase = P::atStripe}, "Finish paying on the Stripe page. Your balance updates after that."},
      {{.phase = P::added, .addedCents = 999}, "$9.99 added to your balance."},
      {{.phase = P::cancelled, .bankPage = true}, "Payment cancelled. Nothing was charged."},
      {{.phase = P::processing, .bankPage = true, .reportedDone = true},
       "If your bank approved it, it shows in your balance in a moment."},
      {{.phase = P::late, .reportedDone = true}, "We've got your payment. It shows in your balance in a moment."},
      {{.phase = P::processing}, "If you paid, it shows in your balance in a moment."},
      {{.phase = P::late}, "If you paid, it shows in your balance in a moment."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(checkoutStatus(cases[i].state), cases[i].sentence);
  }
}

TEST(CheckoutStatusTest, EachPhaseIsToldOnceAndThePaymentPageNever) {
  CheckoutAnnouncer announcer;
  EXPECT_FALSE(announcer.next({}));
  EXPECT_FALSE(announcer.next({.phase = CheckoutPhase::atStripe})) << "the wait on the payment page is not told";
  auto processing = announcer.next({.phase = CheckoutPhase::processing});
  ASSERT_TRUE(processing);
  EXPECT_EQ(processing->phase, CheckoutPhase::processing);
  // The state differs by reportedDone, yet nothing is told: the phase decides, not the whole
  // state.
  EXPECT_FALSE(announcer.next({.phase = CheckoutPhase::processing, .reportedDone = true})) << "same phase again";
  auto added = announcer.next({.phase = CheckoutPhase::added, .addedCents = 2500});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->text, "$25.00 added to your balance.");
  EXPECT_FALSE(announcer.next({.phase = CheckoutPhase::added, .addedCents = 2500}));
  // The default state says nothing but clears the remembered phase, which lets added be told a
  // second time below.
  EXPECT_FALSE(announcer.next({}));
  EXPECT_TRUE(announcer.next({.phase = CheckoutPhase::added, .addedCents = 100})) << "a new checkout is told again";
}

TEST(CheckoutStatusTest, TheMarkOfEachPhaseInTheLineAndTheToast) {
  using P = CheckoutPhase;
  const std::pair<P, const IconSpec*> cases[] = {{P::added, &icons::checkMark},   {P::cancelled, &icons::closeCross},
                                                 {P::atStripe, &icons::clock},    {P::processing, &icons::clock},
                                                 {P::late, &icons::clock}};
  for (const auto& [phase, icon] : cases) {
    SCOPED_TRACE(static_cast<int>(phase));
    // Compares addresses, so a copy of the same icon would fail.
    EXPECT_EQ(&checkoutIcon(phase), icon);
  }
}

}  // namespace
}  // namespace zelvo::shell
