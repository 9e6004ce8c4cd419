#include "core/api/dto/wallet_views.h"

#include <gtest/gtest.h>

#include "core/models/invoice_facts.h"

namespace zelvo::api {
namespace {

JsonRef parsed(const char* text) { return shareJson(Json::parse(text)); }

TEST(WalletViews, RefundableTopUps) {
  const struct {
    const char* invoice;
    bool refundable;
  } cases[] = {
      {R"({"id":"i","kind":"topup","status":"paid","provider":"stripe"})", true},
      {R"({"id":"i","kind":"topup","status":"paid","provider":"dev"})", true},
      {R"({"id":"i","kind":"topup","status":"paid","provider":"play"})", false},
      {R"({"id":"i","kind":"topup","status":"paid","provider":"msstore"})", false},
      {R"({"id":"i","kind":"topup","status":"paid"})", false},  // the wallet's own balance
      {R"({"id":"i","kind":"topup","status":"refunded","provider":"stripe"})", false},
      {R"({"id":"i","kind":"topup","provider":"stripe"})", false},
      {R"({"id":"i","kind":"purchase","status":"paid","provider":"stripe"})", false},
      {R"({"id":"i","status":"paid","provider":"stripe"})", false},  // no kind is a purchase
      {R"({"id":"i","kind":"TopUp","status":"paid","provider":"stripe"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.invoice);
    EXPECT_EQ(ApiInvoice(parsed(c.invoice)).isRefundableTopUp(), c.refundable);
  }
}

TEST(WalletViews, CardBrandNames) {
  const struct {
    const char* brand;
    const char* shown;
  } cases[] = {
      {"visa", "Visa"},           {"VISA", "Visa"},           {"mastercard", "Mastercard"}, {"amex", "Amex"},
      {"American_Express", "Amex"}, {"discover", "Discover"}, {"jcb", "JCB"},               {"diners", "Diners Club"},
      {"diners_club", "Diners Club"}, {"unionpay", "UnionPay"}, {"maestro", "Card"},        {"", "Card"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brand);
    EXPECT_EQ(ApiPaymentMethod(Json{{"brand", c.brand}}).brandName(), c.shown);
  }
  ApiPaymentMethod amex(parsed(R"({"id":"pm_1","brand":"amex","last4":"0005"})"));
  EXPECT_EQ(amex.shortName(), "Amex 0005");
  EXPECT_EQ(amex.endingIn(), "Amex ending 0005");
  EXPECT_EQ(ApiPaymentMethod(parsed("{}")).brandName(), "Card");

  EXPECT_TRUE(ApiPaymentMethod::fromStored(Json::parse(R"({"id":"pm_1","is_default":true})")));
  EXPECT_FALSE(ApiPaymentMethod::fromStored(Json::parse(R"({"id":5})")));
  EXPECT_FALSE(ApiPaymentMethod::fromStored(Json::parse(R"(["pm_1"])")));
}

TEST(WalletViews, WalletAndPaymentOptions) {
  ApiWallet empty(parsed("{}"));
  EXPECT_EQ(empty.balanceCents(), 0);
  EXPECT_TRUE(empty.playEnabled());
  EXPECT_FALSE(empty.msStoreEnabled());

  const struct {
    const char* answer;
    bool checkout, msStore;
  } cases[] = {
      {R"({"checkout":true,"msstore_enabled":true})", true, true},
      {R"({"payment_options":{"checkout":true},"msstore_enabled":true})", true, true},
      {R"({"payment_options":{"msstore_enabled":false},"msstore_enabled":true})", false, false},
      {R"({"payment_options":{"msstore_enabled":null,"msstore":true}})", false, true},
      {R"({"payment_options":null,"checkout":true})", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ApiPaymentOptions options(parsed(c.answer));
    EXPECT_EQ(options.checkout(), c.checkout);
    EXPECT_EQ(options.msStore(), c.msStore);
  }
  EXPECT_THROW(ApiPaymentOptions(parsed(R"({"payment_options":true})")).play(), JsonTypeError);
  EXPECT_THROW(ApiPaymentOptions(parsed(R"({"payment_options":{"msstore":"yes"}})")).msStore(), JsonTypeError);
}

TEST(WalletViews, InvoiceReadsAndItsLabelFacts) {
  ApiInvoice invoice(parsed(R"({"id":"inv_1","number":"A-17","kind":"topup","amount_cents":1999.9,
                                "provider":"stripe","card_brand":"visa","at":"2026-03-07T12:00:00Z"})"));
  EXPECT_EQ(invoice.amountCents(), 1999);
  EXPECT_TRUE(invoice.namesCard());  // a brand without the last four digits still names the card
  EXPECT_FALSE(invoice.viaPlay());
  EXPECT_THROW(ApiInvoice(parsed("{}")).id(), JsonTypeError);

  InvoiceFacts facts = models::invoiceFactsOf(invoice);
  EXPECT_EQ(facts.number, "A-17");
  EXPECT_EQ(facts.kind, "topup");
  EXPECT_EQ(facts.amountCents, 1999);
  EXPECT_EQ(facts.provider, "stripe");
  EXPECT_TRUE(facts.namesCard);
  EXPECT_TRUE(facts.at.has_value());
  EXPECT_EQ(facts.termLabel, "");

  InvoiceFacts noTime = models::invoiceFactsOf(ApiInvoice(parsed(R"({"id":"i","amount_cents":"12","at":5})")));
  EXPECT_EQ(noTime.amountCents, 0);
  EXPECT_EQ(noTime.at, std::nullopt);
  EXPECT_EQ(noTime.kind, "purchase");

  // A term id becomes its label; an unknown one reads as a month, like everywhere else.
  EXPECT_EQ(models::invoiceFactsOf(ApiInvoice(parsed(R"({"id":"i","term":"quarter"})"))).termLabel, "3 months");
  EXPECT_EQ(models::invoiceFactsOf(ApiInvoice(parsed(R"({"id":"i","term":"fortnightly"})"))).termLabel, "1 month");
}

}  // namespace
}  // namespace zelvo::api
