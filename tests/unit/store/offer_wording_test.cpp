/*
 * Checks the words, prices, colours and sizes an offer card is built from, against a fixed time
 * and a plan with four terms. Small functions each give one piece, such as the time left, the
 * condition, the bonus sum, the price per day or the renewal line, and return nothing when the
 * piece does not apply. The card text then combines such pieces: it picks one foot line by
 * priority and strings the parts into a spoken label. The last tests cover the region check, the
 * row layout and the tag and price colours.
 */
#include "core/store/offer_wording.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"

namespace zelvo::store {
namespace {

using models::BillingTerm;
using models::Plan;
using models::Region;
using models::SpecialOffer;
using namespace std::chrono_literals;

const Instant kOfferNow = Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 10)) + 9h;
// The two UTF-8 bytes of the no-break space, which keeps a number and its unit on one line.
const std::string kNbsp = "\xC2\xA0";

Plan offerPlan() {
  Plan plan;
  plan.id = "pro";
  plan.name = "Pro";
  plan.monthlyPrice = 19.99;
  // Lengths of 1, 3, 7 and 30 days are what an offer's hours are matched against; a length outside
  // these finds no term.
  plan.terms = {{.id = "day", .days = 1, .priceCents = 149},
                {.id = "3days", .days = 3, .priceCents = 399},
                {.id = "week", .days = 7, .priceCents = 699},
                {.id = "month", .days = 30, .priceCents = 1999}};
  return plan;
}

// The largest unit that fits is used and rounded down, so 47 h 59 min is still "1 day" and 119 min
// is "1 hour". Anything below two minutes, including an end already passed, reads "1 minute" and
// not zero or a negative number.
TEST(OfferEndsIn, EachUnitBoundaryAndAnEndAlreadyPassed) {
  const struct {
    std::chrono::microseconds left;
    const char* text;
  } cases[] = {
      {72h, "Ends in 3 days"},        {48h, "Ends in 2 days"},       {47h + 59min, "Ends in 1 day"},
      {24h, "Ends in 1 day"},         {23h + 59min, "Ends in 23 hours"}, {2h, "Ends in 2 hours"},
      {119min, "Ends in 1 hour"},     {60min, "Ends in 1 hour"},     {59min + 59s, "Ends in 59 minutes"},
      {2min, "Ends in 2 minutes"},    {90s, "Ends in 1 minute"},     {20s, "Ends in 1 minute"},
      {-5h, "Ends in 1 minute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(offerEndsIn(kOfferNow + c.left, kOfferNow), c.text);
  }
}

// A free offer without a note or a limit counts as one per account, and a note takes the place of
// that default. The time left is joined on after a middle dot, or stands alone when there is no
// other part.
TEST(OfferCondition, PartsAndTheirJoin) {
  const struct {
    SpecialOffer offer;
    std::optional<std::string> condition;
  } cases[] = {
      {{.hours = 72, .priceCents = 0}, "One per account"},
      {{.perAccountLimit = 1, .priceCents = 199}, "One per account"},
      {{.perAccountLimit = 3, .priceCents = 199}, "Up to 3 per account"},
      {{.priceCents = 199}, std::nullopt},
      {{.note = "New accounts only", .priceCents = 0}, "New accounts only"},
      {{.endsAt = kOfferNow + 50h, .priceCents = 199}, "Ends in 2 days"},
      {{.endsAt = kOfferNow + 5h, .perAccountLimit = 2, .priceCents = 199}, "Up to 2 per account · Ends in 5 hours"},
      {{.note = "Weekends", .endsAt = kOfferNow - 1h, .priceCents = 0}, "Weekends · Ends in 1 minute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition.value_or("none"));
    EXPECT_EQ(offerCondition(c.offer, kOfferNow), c.condition);
  }
}

TEST(OfferBonusSumAndPerDay, DaysHoursAndOnlyPricedOffersOfADayOrMore) {
  // 168 + 72 = 240 hours is 10 days for 7, with the unit written once because both sides are whole
  // days.
  EXPECT_EQ(offerBonusSum({.bonusHours = 72, .hours = 168}), "10 days for 7");
  // The total of 48 hours is whole days but the paid 36 hours are not, so each side carries its
  // own unit.
  EXPECT_EQ(offerBonusSum({.bonusHours = 12, .hours = 36}), "2 days for 36 hours");
  EXPECT_EQ(offerBonusSum({.bonusHours = 24, .hours = 12}), "36 hours for 12 hours");
  EXPECT_EQ(offerBonusSum({.bonusHours = 0, .hours = 168}), std::nullopt);

  // 199 cents over 3 days is 66.3 cents, shown as $0.66.
  EXPECT_EQ(offerPerDay({.hours = 72, .priceCents = 199}), "$0.66/day");
  EXPECT_EQ(offerPerDay({.hours = 24, .priceCents = 99}), "$0.99/day");
  // One hour short of a day gives no daily price, as it would be higher than what is charged.
  EXPECT_EQ(offerPerDay({.hours = 23, .priceCents = 99}), std::nullopt);
  EXPECT_EQ(offerPerDay({.hours = 72, .priceCents = 0}), std::nullopt);
}

TEST(OfferThenLine, TheSuffixFollowsTheTermsLength) {
  const Plan plan = offerPlan();
  const std::vector<BillingTerm> terms = {BillingTerm::day, BillingTerm::threeDays, BillingTerm::week,
                                          BillingTerm::month};
  // 72 hours is 3 days, which picks the three-day term at 399 cents. Its suffix is spelled out
  // here, while the cases below take theirs from the term itself.
  EXPECT_EQ(offerThenLine(plan, {.hours = 72}, terms), "then $3.99/3d");
  EXPECT_EQ(offerThenLine(plan, {.hours = 24}, terms), "then $1.49" + std::string(BillingTerm(BillingTerm::day).suffix()));
  EXPECT_EQ(offerThenLine(plan, {.hours = 168}, terms), "then $6.99" + std::string(BillingTerm(BillingTerm::week).suffix()));
  // A renewal price on the offer replaces the term's own 699 cents, but the suffix still comes
  // from the week.
  EXPECT_EQ(offerThenLine(plan, {.hours = 168, .renewPriceCents = 499}, terms),
            "then $4.99" + std::string(BillingTerm(BillingTerm::week).suffix()));
  // 240 hours is 10 days, and no term has that length, so there is no price to name.
  EXPECT_EQ(offerThenLine(plan, {.hours = 240}, terms), std::nullopt);
}

// The order is region, app only, bonus sum, price per day, then the renewal line. Each of the
// first cases also meets a later rule, which shows that the earlier one wins. A missing region is
// also what disables the card; an app-only offer stays enabled.
TEST(OfferCardText, TheFootLineTakesTheFirstThatApplies) {
  const std::optional<std::string> then = "then $19.99/mo";
  const struct {
    const char* name;
    SpecialOffer offer;
    std::optional<std::string> notIn;
    std::optional<std::string> foot;
  } cases[] = {
      {"not in region over app only", {.appOnly = true, .bonusHours = 24, .hours = 72}, "Europe West",
       "Not in Europe West"},
      {"app only over bonus", {.appOnly = true, .bonusHours = 24, .hours = 72}, std::nullopt, "In the app"},
      {"bonus over per day", {.bonusHours = 72, .hours = 168, .priceCents = 499}, std::nullopt,
       "10" + kNbsp + "days for 7"},
      {"per day over then", {.hours = 72, .priceCents = 199}, std::nullopt, "$0.66/day"},
      {"then for a free offer", {.hours = 72, .priceCents = 0}, std::nullopt, then},
      {"nothing at all", {.hours = 12, .priceCents = 0}, std::nullopt, then},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OfferCardText text = offerCardText(c.offer, c.notIn, then, kOfferNow);
    EXPECT_EQ(text.footLine, c.foot);
    EXPECT_EQ(text.disabled, c.notIn.has_value());
  }
  EXPECT_EQ(offerCardText({.hours = 12}, std::nullopt, std::nullopt, kOfferNow).footLine, std::nullopt);
  // The space is replaced only where a whole unit word follows the number: "3 dayside" keeps its
  // plain space, while the full stop after "weeks" does not get in the way.
  EXPECT_EQ(withUnitsKept("2 days for 36 hours, 1 year, 3 dayside, 4 weeks."),
            "2" + kNbsp + "days for 36" + kNbsp + "hours, 1" + kNbsp + "year, 3 dayside, 4" + kNbsp + "weeks.");
}

TEST(OfferCardText, LabelsSavingsFromFivePerCentAndTheSpokenLabel) {
  SpecialOffer promo{.regions = std::vector<std::string>{"EU-West"},
                     .kind = "promo",
                     .tag = "Spring sale",
                     .listPriceCents = 2000,
                     .hours = 168,
                     .priceCents = 1900};
  OfferCardText text = offerCardText(promo, std::nullopt, std::nullopt, kOfferNow);
  EXPECT_EQ(text.label, "Spring sale");
  EXPECT_EQ(text.wasPrice, "$20.00");
  // (2000 - 1900) / 2000 is exactly 5 per cent, the smallest saving that is shown.
  EXPECT_EQ(text.saving, 5);
  // The spoken label ends with the foot line, here the daily price: 1900 cents over 7 days is
  // 271.4, so $2.71.
  EXPECT_EQ(text.spoken, "Spring sale, 7 days, $19.00, was $20.00, save 5 per cent, $2.71/day");

  promo.priceCents = 1920;  // 4 per cent
  text = offerCardText(promo, std::nullopt, std::nullopt, kOfferNow);
  // At (2000 - 1920) / 2000 = 4 per cent the saving drops to 0 and out of the spoken label, but
  // the old price stays on the card.
  EXPECT_EQ(text.saving, 0);
  EXPECT_EQ(text.spoken.find("save"), std::string::npos);
  EXPECT_EQ(text.wasPrice, "$20.00");

  const SpecialOffer trial{.kind = "new_user", .hours = 72, .priceCents = 0};
  text = offerCardText(trial, std::nullopt, "then $3.99/3d", kOfferNow);
  EXPECT_EQ(text.label, "New user offer");
  EXPECT_EQ(text.price, "Free");
  // The condition comes last, after the foot line; this one follows from the price of zero.
  EXPECT_EQ(text.spoken, "New user offer, 3 days, Free, then $3.99/3d, One per account");
  // Not offered here: dimmed, and its condition is not spoken.
  text = offerCardText(trial, "Asia South", std::nullopt, kOfferNow);
  EXPECT_EQ(text.spoken, "New user offer, 3 days, Free, Not in Asia South");
  EXPECT_TRUE(text.disabled);

  const SpecialOffer bonus{.bonusHours = 24, .kind = "bonus", .hours = 72, .priceCents = 399};
  text = offerCardText(bonus, std::nullopt, std::nullopt, kOfferNow);
  EXPECT_EQ(text.label, "Bonus days");
  EXPECT_EQ(text.bonusWords, "1 day");
  // The foot line is spoken with its no-break space as it stands: 72 + 24 = 96 hours, so 4 days
  // for 3.
  EXPECT_EQ(text.spoken, "Bonus days, 3 days, plus 1 day, $3.99, 4" + kNbsp + "days for 3");
  // This kind has no wording of its own, so without a tag there is no label at all.
  EXPECT_EQ(offerCardText({.kind = "limited"}, std::nullopt, std::nullopt, kOfferNow).label, std::nullopt);
}

TEST(OfferNotIn, ByRegionCodeWithoutRegardToCase) {
  Region eu;
  eu.code = "eu-west";
  eu.name = "Europe West";
  Region asia;
  asia.code = "ap-south";
  asia.name = "Asia South";
  const SpecialOffer listed{.regions = std::vector<std::string>{"EU-WEST"}};
  EXPECT_EQ(offerNotIn(listed, eu), std::nullopt);
  // The answer is the region's name, ready to be put after "Not in", and not its code.
  EXPECT_EQ(offerNotIn(listed, asia), "Asia South");
  // With no region in effect nothing can be ruled out, so the offer is not marked; an offer
  // without a region list is not marked either.
  EXPECT_EQ(offerNotIn(listed, std::nullopt), std::nullopt);
  EXPECT_EQ(offerNotIn(SpecialOffer{}, asia), std::nullopt);
}

// Cards have a gap of 10 between them. Three in 600 get (600 - 20) / 3 = 193.33 each; a single
// card stops at 200. At 470 the cards are exactly 150 and still fit, while 460 would make them
// 146.67, so the row scrolls with cards of 158. The inset counts on both sides of a scrolling row
// and is ignored when the cards fit: 3 * 158 + 20 + 2 * 16 = 526.
TEST(OfferRowLayout, FittingAndScrollingWithAndWithoutTheInset) {
  const struct {
    double width;
    std::size_t count;
    double inset;
    OfferRowLayout layout;
  } cases[] = {
      {600, 1, 20, {.cardWidth = 200, .rowWidth = 200}},
      {600, 3, 20, {.cardWidth = 193.33333333333334, .rowWidth = 600}},
      {480, 3, 0, {.cardWidth = 153.33333333333334, .rowWidth = 480}},
      {470, 3, 0, {.cardWidth = 150, .rowWidth = 470}},
      {460, 3, 0, {.cardWidth = 158, .scrolls = true, .rowWidth = 494}},
      {460, 3, 16, {.cardWidth = 158, .scrolls = true, .rowWidth = 526, .padding = 16}},
      {300, 6, 20, {.cardWidth = 158, .scrolls = true, .rowWidth = 1038, .padding = 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " for " << c.count);
    const OfferRowLayout got = offerRowLayout(c.width, c.count, c.inset);
    // Thirds have no exact double form, so widths are compared with a tolerance.
    EXPECT_NEAR(got.cardWidth, c.layout.cardWidth, 1e-9);
    EXPECT_EQ(got.scrolls, c.layout.scrolls);
    EXPECT_NEAR(got.rowWidth, c.layout.rowWidth, 1e-9);
    EXPECT_EQ(got.padding, c.layout.padding);
  }
}

TEST(OfferTagLook, ColourByKindAndInkByBrightness) {
  // The named colours are read through the palette set here, so it has to be in place before any
  // of the comparisons.
  theme::AppColors::setPalette(theme::AppPalette::dark());
  EXPECT_EQ(offerTagColor("new_user"), theme::Color::fromArgb(0xFFD2B667));
  EXPECT_EQ(offerTagColor("limited"), theme::AppColors::warning());
  EXPECT_EQ(offerTagColor("promo"), theme::AppColors::accent());
  EXPECT_EQ(offerTagColor("bonus"), theme::AppColors::online());
  EXPECT_EQ(offerTagColor("mystery"), std::nullopt);
  EXPECT_EQ(offerTagColor(""), std::nullopt);
  // A light tag takes dark ink and a dark tag takes white.
  EXPECT_EQ(offerTagInk(theme::Color::fromArgb(0xFFD2B667)), theme::Color::fromArgb(0xFF1B2113));
  EXPECT_EQ(offerTagInk(theme::Color::fromArgb(0xFF1E3A8A)), theme::Color::fromArgb(0xFFFFFFFF));

  // Free and below the list price in the online colour, a plain price in the text colour.
  EXPECT_EQ(offerPriceStyle({.priceCents = 0}, 26).color, theme::AppColors::online());
  EXPECT_EQ(offerPriceStyle({.listPriceCents = 999, .priceCents = 499}, 26).color, theme::AppColors::online());
  // A list price equal to the price is no reduction, so the style is that of a plain price.
  EXPECT_EQ(offerPriceStyle({.listPriceCents = 499, .priceCents = 499}, 26).color, theme::AppColors::textPrimary());
  EXPECT_EQ(offerPriceStyle({.priceCents = 499}, 26).color, theme::AppColors::textPrimary());
}

}  // namespace
}  // namespace zelvo::store
