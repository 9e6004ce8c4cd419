/*
 * Checks the rules behind the sheets for a phone's text, its model profile and its billing term.
 * Typed text is trimmed, measured and compared with the current value, and refusals from the
 * service are turned into words with the service's own message as the fallback. The term tests
 * build a plan from offers and look at the two lists of the resulting sheet, the sale terms and
 * all terms, with their notes, struck prices and tones.
 */
#include "core/devices/phone_sheets.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"

namespace zelvo::devices {
namespace {

using models::BillingTerm;
using models::Plan;
using models::TermOffer;

// Characters outside the basic plane: four bytes, two UTF-16 units, one code point each.
std::string sheetsOutsidePlane(int count) {
  std::string text;
  // Sixty-four of these make 256 bytes and 128 UTF-16 units, so a limit counted in either would
  // refuse the text that the table expects to pass.
  for (int i = 0; i < count; ++i) text += "\xF0\x9F\x93\xB1";
  return text;
}

TEST(PhoneSheetsText, SavesOnlyATrimmedChangedTextOfOneTo64CodePoints) {
  struct Case {
    const char* what;
    std::string typed;
    PhoneTextMode mode;
    std::string current;
    std::optional<std::string> error;
    bool unchanged;
    std::string text;
  };
  // The checks run on the trimmed text. An empty model typed over an empty current one is an error
  // and not "unchanged", so emptiness is judged before the comparison. The limit is inclusive: 64
  // code points pass and 65 do not. On a refusal the trimmed text still comes back beside the
  // error.
  const Case cases[] = {
      {"trimmed", "  Work phone \t", PhoneTextMode::name, "Old", std::nullopt, false, "Work phone"},
      {"empty name", "   ", PhoneTextMode::name, "Old", "Give the phone a name.", false, ""},
      {"empty model", "", PhoneTextMode::model, "", "Say which model it is.", false, ""},
      {"64 wide characters", sheetsOutsidePlane(64), PhoneTextMode::name, "Old", std::nullopt, false,
       sheetsOutsidePlane(64)},
      {"65 wide characters", sheetsOutsidePlane(65), PhoneTextMode::model, "", "Keep it under 64 characters.", false,
       sheetsOutsidePlane(65)},
      {"unchanged once trimmed", " Old ", PhoneTextMode::name, "Old", std::nullopt, true, "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PhoneTextCheck check = checkPhoneText(c.typed, c.mode, c.current);
    EXPECT_EQ(check.error, c.error);
    EXPECT_EQ(check.unchanged, c.unchanged);
    EXPECT_EQ(check.text, c.text);
  }
}

TEST(PhoneSheetsText, RefusalsAndProfileOutcomesAreWorded) {
  // The error code picks the wording and the service's message is ignored for the codes known
  // here. The third check has a code without wording of its own, so the message itself is shown.
  EXPECT_EQ(deviceTextSaveError(api::ApiException("invalid_name", "bad", false, 400)),
            "That name won't work: 1 to 64 characters.");
  EXPECT_EQ(deviceTextSaveError(api::ApiException("unsupported_field", "no", false, 400)),
            "This server can't change the model yet.");
  EXPECT_EQ(deviceTextSaveError(api::ApiException("other", "The service says no", false, 400)), "The service says no");

  using api::ProfileApplyOutcome;
  EXPECT_EQ(profileAppliedText(ProfileApplyOutcome::restarting, "Pixel 9", ""), "Pixel 9 set; restarting your phone");
  EXPECT_EQ(profileAppliedText(ProfileApplyOutcome::modelPending, "Pixel 9", ""),
            "Pixel 9 set; it applies at the next restart");
  // The last argument is the reason for the failed restart. When it is empty the brackets go away
  // too, as the next two checks show.
  EXPECT_EQ(profileAppliedText(ProfileApplyOutcome::restartError, "Pixel 9", ""),
            "Pixel 9 set, but the phone couldn't restart. Restart it yourself to apply it");
  EXPECT_EQ(profileAppliedText(ProfileApplyOutcome::restartError, "Pixel 9", "busy"),
            "Pixel 9 set, but the phone couldn't restart (busy). Restart it yourself to apply it");
  // Nothing was applied, so there is no text to show.
  EXPECT_FALSE(profileAppliedText(ProfileApplyOutcome::unchanged, "Pixel 9", ""));

  // The arguments after the exception are the profile's name, the Android version and the phone's
  // name; each refusal uses only the ones its sentence needs.
  EXPECT_EQ(profileRefusalText(api::ApiException("invalid_model_profile", "x", false, 400), "P", "Android 14", "W"),
            "That profile isn't available any more");
  EXPECT_EQ(profileRefusalText(api::ApiException("profile_incomplete", "x", false, 400), "P", "Android 14", "W"),
            "P isn't ready for Android 14 yet");
  EXPECT_EQ(profileRefusalText(api::ApiException("device_not_running", "x", false, 409), "P", "Android 14", "W"),
            "W is not running");
  EXPECT_EQ(profileRefusalText(api::ApiException("nope", "Said no", false, 400), "P", "Android 14", "W"), "Said no");
  // Without a chosen profile a fixed default id is returned, while a given id passes through as it
  // is.
  EXPECT_EQ(chosenProfileId(std::nullopt), "pixel-9");
  EXPECT_EQ(chosenProfileId("galaxy-s24"), "galaxy-s24");
}

Plan sheetsPlan(std::vector<TermOffer> terms) {
  Plan plan = Plan::named("standard");
  plan.monthlyPrice = 30;
  plan.terms = std::move(terms);
  return plan;
}

// The order matters: the test below compares the rows with this list by index and expects the
// month at index 4.
const std::vector<BillingTerm> kSheetsSupported{BillingTerm::day,   BillingTerm::threeDays,   BillingTerm::week,
                                                BillingTerm::twoWeeks, BillingTerm::month, BillingTerm::threeMonths,
                                                BillingTerm::sixMonths, BillingTerm::year};

TEST(PhoneSheetsTerms, WithoutOffersTheSupportedTermsAreListedWithShortTermNotes) {
  Plan plan = sheetsPlan({});
  plan.monthlyPrice = 0;  // nothing to save
  // The plan carries no offers, so the rows come from the supported terms.
  const TermSheet sheet = termSheet(plan, BillingTerm::month, kSheetsSupported);
  EXPECT_FALSE(sheet.saleHeading);
  EXPECT_TRUE(sheet.sale.empty());
  ASSERT_EQ(sheet.all.size(), 8u);
  for (std::size_t i = 0; i < sheet.all.size(); ++i) {
    const TermRow& row = sheet.all[i];
    SCOPED_TRACE(std::string(row.term.name()));
    EXPECT_EQ(row.term, kSheetsSupported[i]);
    EXPECT_EQ(row.current, row.term == BillingTerm::month);
    // The limit is strict: the four terms from a day to two weeks get the note, and a term of 30
    // days or more gets none.
    EXPECT_EQ(row.note, row.term.days() < 30 ? std::optional<std::string>("Short-term rate") : std::nullopt);
  }
  EXPECT_EQ(sheet.all[4].priceTone, TermRow::Tone::current);
}

TEST(PhoneSheetsTerms, SaleTermsComeFirstWithTheirNotesAndStruckListPrices) {
  struct Case {
    const char* what;
    std::vector<TermOffer> offers;
    std::optional<std::string> heading;
    std::size_t saleCount;
  };
  // The list price equals the price and the offer is not on sale, so this term only ever stands in
  // the full list.
  const TermOffer week{.id = "week", .days = 7, .priceCents = 900, .listPriceCents = 900};
  // No label is set, so the note has to be worked out: 2000 against 2500 is 500 less, or 20% off.
  const TermOffer monthSale{.id = "month", .days = 30, .priceCents = 2000, .listPriceCents = 2500, .onSale = true};
  // On sale with a label but with a list price no higher than the price, so it keeps its label as
  // the note and has nothing to strike through.
  const TermOffer yearSale{.id = "year",
                           .days = 365,
                           .priceCents = 20000,
                           .savingsPct = 30,
                           .listPriceCents = 20000,
                           .onSale = true,
                           .saleLabel = "Winter deal"};
  const Case cases[] = {
      {"no sale", {week}, std::nullopt, 0},
      {"one sale", {week, monthSale}, "One term is discounted", 1},
      {"two sales", {yearSale, week, monthSale}, "2 terms are discounted", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The current term is the week here, which is never on sale, so the current term has no part
    // in the sale counts.
    const TermSheet sheet = termSheet(sheetsPlan(c.offers), BillingTerm::week, kSheetsSupported);
    EXPECT_EQ(sheet.saleHeading, c.heading);
    EXPECT_EQ(sheet.sale.size(), c.saleCount);
    ASSERT_EQ(sheet.all.size(), c.offers.size()) << "a sale term stands in both lists";
  }

  // The month is now both current and on sale, which shows which of the two tones wins.
  const TermSheet sheet = termSheet(sheetsPlan({yearSale, week, monthSale}), BillingTerm::month, kSheetsSupported);
  // Both lists keep the order of the offers, so the year comes first in the sale list and the week
  // is second in the full one.
  const TermRow& year = sheet.sale[0];
  EXPECT_EQ(year.term, BillingTerm::year);
  EXPECT_EQ(year.note, "Winter deal");
  EXPECT_TRUE(year.saleNote);
  EXPECT_FALSE(year.struckPrice) << "no list price above the price";
  EXPECT_EQ(year.priceTone, TermRow::Tone::sale);
  const TermRow& month = sheet.sale[1];
  EXPECT_EQ(month.note, "20% off") << "an empty sale label gives the discount";
  EXPECT_EQ(month.struckPrice, "$25.00");
  EXPECT_EQ(month.priceTone, TermRow::Tone::current) << "the current term keeps its own colour";
  EXPECT_EQ(sheet.all[1].note, "Short-term rate");
  EXPECT_EQ(sheet.all[1].priceTone, TermRow::Tone::plain);
}

}  // namespace
}  // namespace zelvo::devices
