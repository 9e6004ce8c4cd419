/*
 * Turns raw notifications into the rows a user reads and checks wording, target, severity, age and
 * money. A case's JSON goes through wordOf, which adds fixed facts (the time, one known phone, a
 * balance and UTC) and calls mapNotification; the resulting row is compared field by field.
 * Payload values may have unexpected types, so many cases pin down which are accepted and what
 * wording replaces the rest. Money formatting is also tested directly, since the sentences are
 * built around its results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/api/dto/instant_text.h"
#include "core/state/notification_wording.h"

namespace zelvo {
namespace {

using models::NotificationKind;
using models::NotificationTarget;
using nlohmann::json;

// 2027-03-01T12:00:00Z
const Instant kWordingNow = Instant(std::chrono::sys_days(std::chrono::year(2027) / 3 / 1)) + std::chrono::hours(12);

// One raw notification with the row expected from it. The cases differ only in this data, so a new
// kind needs a new entry and no new code.
struct WordingCase {
  const char* what;
  // Types in the payload are read loosely, but not equally so for each field. For "removed" the
  // text "TRUE" counts as true while the number 1 does not; "by" accepts the number 42 as a name,
  // while a device_name of 5 is treated as missing.
  json notification;
  // A title in the payload replaces the default one, as with "Renewed!" or "Card refused". A kind
  // without wording of its own takes the payload's title if there is one, and otherwise a fixed
  // general title.
  std::string title;
  // A body in the payload wins over the default, and the message serves when there is no body. The
  // end of a trial is the exception: there the computed shortfall is shown even though the payload
  // says "Pay now.".
  std::string body;
  // For a share that is ending or has ended, the target depends on who reads it. An email or
  // account number marks the reader as the owner and leads to sharing; without one the reader is
  // the guest and is led to devices. An account number of 0 still counts, an empty email does not.
  // from_transfer changes only the wording.
  NotificationTarget target;
  // Kinds without wording of their own can still differ here: galaxy.exploded ends as appEvent,
  // but storage.low as caution.
  NotificationKind severity;
};

// The one phone the lookup knows. Its price is the basis of the shortfall sums, so changing it
// changes the expected amounts in two tests.
models::CloudPhone wordingPhone() {
  models::CloudPhone phone;
  // Payloads carrying this id find the phone, which is how a renewal reminder without a
  // device_name can still say "Work".
  phone.id = "ph_work";
  phone.name = "Work";
  phone.renewalCents = 1999;
  return phone;
}

// The phone is static because the lookup hands out a pointer to it, and because a lambda without
// captures can use it only that way. The default balance of 500 matters to the trial cases in the
// table.
models::AppNotification wordOf(const json& notification, std::optional<std::int64_t> balance = 500) {
  static const models::CloudPhone phone = wordingPhone();
  // All outside facts are fixed here, so the expected dates and ages depend neither on the
  // machine's clock nor on its time zone.
  const WordingFacts facts{.now = kWordingNow,
                           .phone = [](const std::string& id) { return id == phone.id ? &phone : nullptr; },
                           .balanceCents = balance,
                           .zone = TimeZone::utc()};
  return mapNotification(api::ApiNotification(notification), facts);
}

// Builds an unread notification created one hour before kWordingNow. Cases that need a missing or
// odd top-level field write their JSON out in full instead.
json notice(const std::string& kind, json payload) {
  return {{"id", "n1"}, {"kind", kind}, {"payload", std::move(payload)}, {"created_at", "2027-03-01T11:00:00Z"}};
}

// The trial case shows the shortfall: the phone costs 1999 and the default balance is 500, so 1499
// is missing and the body asks for $14.99. A phone that is not listed has no known price or name,
// so the body only asks to load the wallet.
TEST(NotificationWording, KindsAndFactsMakeTitleBodyTargetAndSeverity) {
  using enum NotificationTarget;
  // Amounts and dates that can't be read take their sentence with them. An amount of "lots" leaves
  // the renewal body empty, and a renews_on of "soon" drops the sentence about the new end date,
  // while "999" as text still gives $9.99. Names are trimmed first, so a "by" of one blank becomes
  // "Someone you share it with". In an upgrade the credit is worded differently depending on
  // whether an amount was charged as well.
  const WordingCase cases[] = {
      {"removed as a loose text", notice("device.provision_failed", {{"device_name", "Work"}, {"removed", "TRUE"}}),
       "We couldn't set up Work", "It's been removed and your payment refunded.", store, NotificationKind::critical},
      {"not removed, no name", notice("device.provision_failed", {{"removed", 1}}), "Setup failed for your phone",
       "Your data is safe.", device, NotificationKind::critical},
      {"renewed in euros", notice("subscription.renewed", {{"amount_cents", 1250}, {"currency", "eur"}}),
       "Subscription renewed", "Charged 12.50 EUR.", device, NotificationKind::info},
      {"renewed, amount as digits, own title",
       notice("subscription.renewed", {{"amount_cents", "999"}, {"title", "Renewed!"}}), "Renewed!", "Charged $9.99.",
       device, NotificationKind::info},
      {"renewed, amount not a number", notice("subscription.renewed", {{"amount_cents", "lots"}}),
       "Subscription renewed", "", device, NotificationKind::info},
      {"renewed, fractional amount rounds", notice("subscription.renewed", {{"amount_cents", 1249.6}}),
       "Subscription renewed", "Charged $12.50.", device, NotificationKind::info},
      {"guest renewal restored",
       notice("subscription.renewed_by_guest",
              {{"by", "  Ana "}, {"device_name", "Work"}, {"restored", true}, {"renews_on", "2027-04-07T00:00:00Z"}}),
       "Ana renewed Work; it's starting up again", "It now runs to Apr 7, 2027. Nothing was taken from your balance.",
       device, NotificationKind::info},
      {"guest renewal, term by id, who as a number",
       notice("subscription.renewed_by_guest", {{"by", 42}, {"term", "quarter"}, {"renews_on", "soon"}}),
       "42 renewed your phone for 3 months", "Nothing was taken from your balance.", device, NotificationKind::info},
      {"guest renewal, nobody named",
       notice("subscription.renewed_by_guest", {{"by", " "}, {"term_name", " Week "}, {"device_name", "Work"}}),
       "Someone you share it with renewed Work for Week", "Nothing was taken from your balance.", device,
       NotificationKind::info},
      {"upgrade with both plans and credit",
       notice("subscription.upgraded", {{"device_name", "Work"}, {"from_plan_name", "Basic"}, {"to_plan_name", "Pro"},
                                        {"amount_cents", 500}, {"credit_cents", 250}}),
       "Plan upgraded",
       "Work is moving from Basic to Pro and will be back online in a few minutes. Charged $5.00 now, after $2.50 "
       "credit for the time already paid.",
       device, NotificationKind::info},
      {"upgrade with credit only", notice("subscription.upgraded", {{"to_plan_name", "Pro"}, {"credit_cents", 250}}),
       "Plan upgraded",
       "Your phone is moving to Pro and will be back online in a few minutes. $2.50 of the time already paid was "
       "credited.",
       device, NotificationKind::info},
      {"invoice paid",
       notice("invoice.paid", {{"amount_cents", 999}, {"description", "Pro"}, {"period_end", "2027-04-01T00:00:00Z"}}),
       "Payment received: $9.99 · Pro", "Covers you until Apr 1, 2027.", billing, NotificationKind::info},
      {"invoice paid, nothing known", notice("invoice.paid", json::object()), "Payment received",
       "Thanks, your receipt is in Billing.", billing, NotificationKind::info},
      {"refund with a reason, first letter raised per character",
       notice("invoice.refunded", {{"reason", "élan lost"}, {"device_name", "Work"}, {"amount_cents", 100}}),
       "Refund issued: $1.00", "Élan lost for Work.", billing, NotificationKind::info},
      {"refund without a reason", notice("invoice.refunded", {{"reason", ""}}), "Refund issued",
       "The refund is on its way back to your card.", billing, NotificationKind::info},
      {"owing with a deadline", notice("wallet.owing", {{"deadline", "2027-03-05T00:00:00Z"}}),
       "Your balance is not paid", "Load your wallet by Mar 5, 2027 to keep your phones running.", billing,
       NotificationKind::critical},
      {"owing suspended with an amount", notice("wallet.owing_suspended", {{"amount_cents", 300}}),
       "Phones stopped: balance not paid", "Add $3.00 and they start again on their own.", billing,
       NotificationKind::critical},
      {"a given body wins over the default", json{{"kind", "wallet.owing_cleared"}, {"payload", {{"body", "Paid."}}}},
       "Balance paid", "Paid.", billing, NotificationKind::info},
      {"the message serves when there is no body",
       json{{"kind", "wallet.topup_failed"}, {"payload", {{"message", "Card declined."}, {"amount_cents", 2000}}}},
       "Your $20.00 top-up did not go through", "Card declined.", billing, NotificationKind::caution},
      {"a name of another type is no name", notice("share.received", {{"device_name", 5}}),
       "A phone was shared with you", "Accept to add it to your phones.", devices, NotificationKind::deviceReady},
      {"share declined", notice("share.declined", json::object()), "Your invite was declined",
       "Your phone stays yours alone.", sharing, NotificationKind::appEvent},
      {"owner's share from a transfer ends soon",
       notice("share.expiring", {{"email", "a@b.c"}, {"from_transfer", true}, {"device_name", "Work"},
                                 {"expires_at", "2027-03-03T00:00:00Z"}}),
       "The previous owner's access to Work ends soon", "Until Mar 3, 2027. Change or end it from Sharing.", sharing,
       NotificationKind::caution},
      {"your access ends soon", notice("share.expiring", {{"from_transfer", true}, {"device_name", "Work"}}),
       "Your access to Work ends soon",
       "You kept it when you transferred the phone. Ask the new owner to extend it.", devices,
       NotificationKind::caution},
      {"your access ends soon with a date",
       notice("share.expiring", {{"device_name", "Work"}, {"expires_at", "2027-03-03T00:00:00Z"}}),
       "Your access to Work ends soon", "Until Mar 3, 2027. Ask the owner to extend it.", devices,
       NotificationKind::caution},
      {"a share by account number ended", notice("share.expired", {{"account_number", 0}}),
       "A share of a shared phone has ended", "You can share it again from Sharing.", sharing,
       NotificationKind::caution},
      {"an empty address is not the owner", notice("share.expired", {{"email", ""}, {"from_transfer", true}}),
       "Your access to a shared phone has ended",
       "The access you kept after transferring it is over. The new owner can share it again.", devices,
       NotificationKind::caution},
      {"transfer declined", notice("device.transfer.declined", json::object()),
       "Your transfer of your phone was declined", "The phone stays yours.", device, NotificationKind::appEvent},
      {"support replied", notice("ticket.replied", {{"subject", "Slow start"}, {"ticket_id", 7}}),
       "Support replied: Slow start", "Open the conversation to read it.", support, NotificationKind::info},
      {"solved without a subject", notice("ticket.solved", {{"subject", ""}}), "Your conversation was solved",
       "Tell us how it went.", support, NotificationKind::info},
      {"trial ends, the body given still yields",
       notice("payment.failed",
              {{"trial_ends_at", "2027-03-02T15:30:00Z"}, {"device_id", "ph_work"}, {"body", "Pay now."}}),
       "Free trial ends Mar 2, 3:30 PM", "Add $14.99 to keep Work.", billing, NotificationKind::critical},
      {"trial ends for a phone not listed",
       notice("payment.failed", {{"trial_ends_at", "2027-03-02T15:30:00Z"}, {"device_id", "gone"}}),
       "Free trial ends Mar 2, 3:30 PM", "Load your wallet to keep it.", billing, NotificationKind::critical},
      {"payment failed for want of balance", notice("payment.failed", {{"reason", "insufficient_balance"}}),
       "Payment failed", "Your balance did not cover the renewal for this phone. Load your wallet to renew it.",
       billing, NotificationKind::critical},
      {"payment failed otherwise", notice("payment.failed", {{"device_name", "Work"}, {"title", "Card refused"}}),
       "Card refused", "The renewal for Work could not be paid.", billing, NotificationKind::critical},
      {"passkey added from a browser",
       notice("security.passkey_added",
              {{"label", " Laptop "},
               {"device", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36"},
               {"ip", " 10.0.0.1 "}}),
       "A passkey was added",
       "\"Laptop\" added from Chrome on Linux (10.0.0.1). If this wasn't you, change your password now.", device,
       NotificationKind::caution},
      {"passkey removed, nothing known, the verb stays", notice("security.passkey_removed", {{"device", "  "}}),
       "A passkey was removed", "Removed. If this wasn't you, change your password now.", device,
       NotificationKind::caution},
      {"renewal reminder names the listed phone", notice("device.expiring", {{"device_id", "ph_work"}}),
       "Renewal for Work coming up", "", device, NotificationKind::caution},
      {"renewal reminder of an unknown phone", notice("device.expiring", {{"device_name", " "}}),
       "Renewal coming up", "", device, NotificationKind::caution},
      {"an unknown kind", json{{"kind", "galaxy.exploded"}, {"payload", {{"message", "Boom."}}}}, "Zelvo Cloud",
       "Boom.", device, NotificationKind::appEvent},
      {"an unknown kind titled by the service", notice("storage.low", {{"title", "Almost full"}}), "Almost full", "",
       device, NotificationKind::caution},
      {"no kind, a payload of another type", json{{"id", 3}, {"kind", 5}, {"payload", "text"}}, "Zelvo Cloud", "",
       device, NotificationKind::appEvent},
  };
  // Two cases guard text handling. In "élan lost" the first letter takes two bytes, so raising
  // only the first byte would not give "Élan". The passkey case has a browser text that names both
  // Chrome and Safari and must come out as "Chrome on Linux".
  for (const WordingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const models::AppNotification row = wordOf(c.notification);
    // These are EXPECT checks, so one wrong field does not hide the others of the same case.
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.body, c.body);
    EXPECT_EQ(row.target, c.target);
    EXPECT_EQ(row.severity, c.severity);
  }
}

// The missing amount is the price of 1999 less the balance. An unknown balance counts as nothing,
// giving $19.99; 1998 leaves one cent. At exactly 1999 nothing is missing, so the sentence names
// no amount instead of asking for $0.00.
TEST(NotificationWording, TrialShortfallReadsTheBalance) {
  const json trial = notice("payment.failed", {{"trial_ends_at", "2027-03-02T15:30:00Z"}, {"device_id", "ph_work"}});
  EXPECT_EQ(wordOf(trial, std::nullopt).body, "Add $19.99 to keep Work.");
  EXPECT_EQ(wordOf(trial, 1999).body, "Load your wallet to keep Work.");
  EXPECT_EQ(wordOf(trial, 1998).body, "Add $0.01 to keep Work.");
}

// The row's ids are texts whatever the payload holds: a share_id of 9 becomes "9", and an empty
// transfer_id becomes no id at all. device_id is stricter and drops a number.
TEST(NotificationWording, RowFieldsComeFromTheNotification) {
  const models::AppNotification row = wordOf(
      {{"id", 12},
       {"kind", "share.revoked"},
       {"read_at", "2027-03-01T11:30:00Z"},
       {"created_at", "2027-02-20T12:00:00Z"},
       {"payload", {{"device_id", "ph_work"}, {"share_id", 9}, {"transfer_id", ""}, {"ticket_id", "tk"}}}});
  EXPECT_EQ(row.id, "12");
  EXPECT_EQ(row.kind, "share.revoked");
  // A read_at time is what makes a row read; the second notification has none and stays unread.
  EXPECT_FALSE(row.unread);
  EXPECT_EQ(row.deviceId, "ph_work");
  EXPECT_EQ(row.shareId, "9");
  EXPECT_EQ(row.transferId, std::nullopt);
  EXPECT_EQ(row.ticketId, "tk");
  // Created on 20 February at noon, nine days before kWordingNow, which makes one whole week.
  EXPECT_EQ(row.when, "1 w ago");
  EXPECT_EQ(row.dayHeading, "EARLIER");

  const models::AppNotification fresh = wordOf({{"kind", "device.ready"}, {"payload", {{"device_id", 5}}}});
  EXPECT_TRUE(fresh.unread);
  EXPECT_EQ(fresh.when, "just now");  // no time: now
  EXPECT_EQ(fresh.deviceId, std::nullopt);  // a phone id is a text
  EXPECT_EQ(fresh.id, std::nullopt);
}

// Ages are cut down to whole units, never rounded up: 59 min 59 s stays "59 min ago", and 13 days
// 23 h stays "1 w ago". Headings go by age too, not by calendar day: 23 h 59 min before noon falls
// on the day before, yet is still under TODAY.
TEST(NotificationWording, AgesAndHeadingsAtTheirBoundaries) {
  using namespace std::chrono;
  struct Age {
    // Seconds, minutes and hours all convert to microseconds without loss, so each row can use the
    // unit that suits it. A negative age puts the creation time in the future.
    microseconds age;
    const char* when;
    const char* heading;
  };
  const Age ages[] = {
      {seconds(59), "just now", "TODAY"},
      {seconds(60), "1 min ago", "TODAY"},
      {minutes(59) + seconds(59), "59 min ago", "TODAY"},
      {hours(1), "1 h ago", "TODAY"},
      {hours(23) + minutes(59), "23 h ago", "TODAY"},
      {hours(24), "1 d ago", "THIS WEEK"},
      {hours(6 * 24 + 23), "6 d ago", "THIS WEEK"},
      {hours(7 * 24), "1 w ago", "EARLIER"},
      {hours(13 * 24 + 23), "1 w ago", "EARLIER"},
      {hours(14 * 24), "2 w ago", "EARLIER"},
      {-minutes(5), "just now", "TODAY"},  // a clock ahead of ours
  };
  for (const Age& a : ages) {
    SCOPED_TRACE(a.when);
    const Instant created = kWordingNow - a.age;
    // The time travels as text, as in a real notification, so parsing it is part of what is
    // tested.
    const std::string text = api::formatInstant(created);
    const models::AppNotification row = wordOf({{"kind", "device.ready"}, {"created_at", text}});
    EXPECT_EQ(row.when, a.when);
    EXPECT_EQ(row.dayHeading, a.heading);
  }
}

// The function takes pointers, with null meaning that the field is absent. No currency and "usd"
// both give a leading dollar sign; another code is raised to capitals and put behind the number.
TEST(NotificationWording, MoneyInDollarsAndOtherCurrencies) {
  const json usd = "usd", eur = "eur", number = 7;
  // Amounts are in cents. 5 needs a leading zero to become 0.05, -1250 keeps its sign in front,
  // and 1249.5 rounds to 1250. The checks below pick these by index, so their order matters.
  const json amounts[] = {1250, "1250", -1250, 5, 1249.5};
  EXPECT_EQ(notificationMoney(&amounts[0], nullptr), "$12.50");
  EXPECT_EQ(notificationMoney(&amounts[0], &usd), "$12.50");
  EXPECT_EQ(notificationMoney(&amounts[1], &eur), "12.50 EUR");
  EXPECT_EQ(notificationMoney(&amounts[2], &eur), "-12.50 EUR");
  EXPECT_EQ(notificationMoney(&amounts[3], &eur), "0.05 EUR");
  EXPECT_EQ(notificationMoney(&amounts[4], &number), "$12.50");  // a currency of another type is the default
  EXPECT_EQ(notificationMoney(nullptr, &eur), std::nullopt);
  // Text must be whole digits: "12.5" is refused although the number 1249.5 is accepted, and true
  // is not taken as 1.
  const json bad[] = {"12.5", true, json::object(), json::array()};
  for (const json& amount : bad) EXPECT_EQ(notificationMoney(&amount, &eur), std::nullopt) << amount.dump();
}

}  // namespace
}  // namespace zelvo
