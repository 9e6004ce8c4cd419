/*
 * Checks which tool rows a phone offers, why a row can't be used, what starting a phone leads to,
 * and the widths at which the phone page changes its layout. Most tests take a healthy phone from
 * a helper, change a field or two and pass it with the facts and a fixed time to the rules. The
 * rows come back in two groups, one for tools on the phone and one for managing it, and helpers
 * read them by label or by key.
 */
#include "core/devices/phone_tools.h"

#include <gtest/gtest.h>

#include "core/devices/phone_page_layout.h"

namespace zelvo::devices {
namespace {

using namespace std::chrono_literals;
using models::CloudPhone;
using models::DeviceStatus;

// A fixed time that is handed to each rule, so no result depends on the clock of the machine.
const Instant kToolsNow = Instant{} + 24h * 20000;

// Renewal is ten days off and the data is kept for two more, so an expired phone from here can
// still be renewed unless a test clears `retainedUntil`.
CloudPhone toolsPhone(DeviceStatus status) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.status = status;
  phone.renews = kToolsNow + 24h * 10;
  phone.daysLeft = 10;
  phone.retainedUntil = kToolsNow + 48h;
  return phone;
}

std::vector<std::string> labels(const std::vector<ToolRow>& rows) {
  std::vector<std::string> out;
  for (const ToolRow& row : rows) out.push_back(row.label);
  return out;
}

// Returns a reference into the groups passed in, so they must outlive it. That is why tests that
// keep a row first store the groups in a variable. A missing row throws, which fails the test at
// once instead of handing back an empty row.
const ToolRow& rowOf(const ToolGroups& groups, ToolKey key) {
  for (const auto* list : {&groups.onPhone, &groups.manage}) {
    for (const ToolRow& row : *list) {
      if (row.key == key) return row;
    }
  }
  throw std::out_of_range("no such row");
}

TEST(PhoneToolRows, RowsPerOwnershipAndOffer) {
  models::Plan bigger;
  bigger.name = "Pro";
  // These two facts bring in rows of their own: the next plan gives Upgrade, and the sharing offer
  // gives Sharing.
  const ToolFacts facts{.nextPlan = bigger, .sharingOffered = true};
  const auto own = toolRows(toolsPhone(DeviceStatus::online), facts, kToolsNow);
  EXPECT_EQ(labels(own.onPhone), (std::vector<std::string>{"Install APK", "Files", "Proxy"}));
  EXPECT_EQ(labels(own.manage), (std::vector<std::string>{"Renew", "Upgrade", "Sharing", "Transfer", "Settings"}));
  EXPECT_EQ(rowOf(own, ToolKey::upgrade).value, "Pro");
  EXPECT_EQ(rowOf(own, ToolKey::sharing).value, "Only you");

  CloudPhone shared = toolsPhone(DeviceStatus::online);
  shared.sharedFrom = models::SharedFrom{.id = "s"};
  // A guest gets Renew only through a right like this one. The facts are the same as for the
  // owner, yet Proxy, Upgrade, Sharing and Transfer are gone.
  shared.canRenew = true;
  const auto guest = toolRows(shared, facts, kToolsNow);
  EXPECT_EQ(labels(guest.onPhone), (std::vector<std::string>{"Install APK", "Files"}));
  EXPECT_EQ(labels(guest.manage), (std::vector<std::string>{"Renew", "Settings"}));

  // Without a next plan or a sharing offer those rows are left out, not shown as unusable.
  const auto noExtras = toolRows(toolsPhone(DeviceStatus::online), ToolFacts{.transferOffered = true}, kToolsNow);
  EXPECT_EQ(labels(noExtras.manage), (std::vector<std::string>{"Renew", "Transfer", "Settings"}));
  EXPECT_EQ(rowOf(noExtras, ToolKey::transfer).value, "Offered");
  EXPECT_EQ(rowOf(noExtras, ToolKey::transfer).valueTone, PhoneTone::warning);
}

TEST(PhoneToolRows, ReasonsAndTheBusyFlag) {
  CloudPhone offline = toolsPhone(DeviceStatus::offline);
  const auto stopped = toolRows(offline, {}, kToolsNow);
  // The row explains itself here, while in maintenance below the reason is still set but not
  // shown.
  EXPECT_EQ(rowOf(stopped, ToolKey::files).shownReason(), "Start the phone first");
  EXPECT_EQ(rowOf(stopped, ToolKey::files).offerWhat, "Seeing its files");
  EXPECT_TRUE(rowOf(stopped, ToolKey::proxy).usable()) << "a proxy is set while the phone is off";

  const auto maintenance = toolRows(toolsPhone(DeviceStatus::maintenance), {}, kToolsNow);
  const ToolRow& files = rowOf(maintenance, ToolKey::files);
  EXPECT_FALSE(files.usable());
  EXPECT_EQ(files.reason, "In maintenance");
  EXPECT_EQ(files.shownReason(), std::nullopt) << "the banner explains";

  // A bigger plan is passed so that the Upgrade row exists at all; the trial then makes it
  // unusable, and a tap says why.
  CloudPhone trial = toolsPhone(DeviceStatus::online);
  trial.trial = true;
  models::Plan bigger;
  bigger.name = "Pro";
  const auto trialRows = toolRows(trial, {.nextPlan = bigger}, kToolsNow);
  for (ToolKey key : {ToolKey::upgrade, ToolKey::transfer}) {
    EXPECT_EQ(rowOf(trialRows, key).reason, "Not during the free trial");
    EXPECT_EQ(rowOf(trialRows, key).unusable, UnusableTap::toastReason);
  }

  CloudPhone owingPhone = toolsPhone(DeviceStatus::suspended);
  owingPhone.suspensionReason = models::SuspensionReason::walletOwing;
  EXPECT_EQ(rowOf(toolRows(owingPhone, {}, kToolsNow), ToolKey::renew).reason, "Load wallet first");
  CloudPhone ending = toolsPhone(DeviceStatus::online);
  ending.autoRenew = false;
  ending.daysLeft = 2;
  // 50 hours is two days and two hours, in line with `daysLeft`. With automatic renewal off this
  // only colours the value; the row stays usable.
  ending.renews = kToolsNow + 50h;
  const auto endingRows = toolRows(ending, {}, kToolsNow);
  const ToolRow& renew = rowOf(endingRows, ToolKey::renew);
  EXPECT_TRUE(renew.usable());
  EXPECT_EQ(renew.valueTone, PhoneTone::warning);
}

TEST(PhoneToolRows, WhyOutOfUseAndNotRunning) {
  CloudPhone restarting = toolsPhone(DeviceStatus::online);
  // The status stays online, so it is the running operation that makes the phone count as not
  // running.
  restarting.operation = "restarting";
  CloudPhone expiredGone = toolsPhone(DeviceStatus::expired);
  // With no retention date there is nothing left to renew, so the words change from "Renew it
  // first" to "Expired".
  expiredGone.retainedUntil.reset();
  CloudPhone sharedRenewal = toolsPhone(DeviceStatus::suspended);
  sharedRenewal.suspensionReason = models::SuspensionReason::dunningExhausted;
  sharedRenewal.sharedFrom = models::SharedFrom{.id = "s"};
  // `out` is the reason a phone can't be used at all, and `running` the reason it isn't running.
  // An offline, starting or restarting phone has only the second. Once a phone is out of use, both
  // functions give the same words.
  const struct {
    const char* what;
    CloudPhone phone;
    std::optional<std::string> out;
    std::optional<std::string> running;
  } cases[] = {
      {"online", toolsPhone(DeviceStatus::online), std::nullopt, std::nullopt},
      {"offline", toolsPhone(DeviceStatus::offline), std::nullopt, "Start the phone first"},
      {"starting", toolsPhone(DeviceStatus::starting), std::nullopt, "Starting"},
      {"restarting", restarting, std::nullopt, "Restarting"},
      {"setting up", toolsPhone(DeviceStatus::provisioning), "Still being set up", "Still being set up"},
      {"expired", toolsPhone(DeviceStatus::expired), "Renew it first", "Renew it first"},
      {"expired, gone", expiredGone, "Expired", "Expired"},
      {"shared renewal unpaid", sharedRenewal, "Not paid", "Not paid"},
      {"suspended", toolsPhone(DeviceStatus::suspended), "Suspended", "Suspended"},
      {"upgrading", toolsPhone(DeviceStatus::upgrading), "Upgrading", "Upgrading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(whyOutOfUse(c.phone, kToolsNow), c.out);
    EXPECT_EQ(whyNotRunning(c.phone, kToolsNow), c.running);
  }
}

TEST(PhoneToolRows, OfferStartStepsAndProxyValues) {
  CloudPhone owingPhone = toolsPhone(DeviceStatus::suspended);
  owingPhone.suspensionReason = models::SuspensionReason::walletOwing;
  // Both phones are suspended and differ only in the reason: an owing wallet leads to an
  // explanation, an unpaid renewal to renewing.
  CloudPhone dunning = owingPhone;
  dunning.suspensionReason = models::SuspensionReason::dunningExhausted;
  EXPECT_EQ(offerStartStep(toolsPhone(DeviceStatus::offline), kToolsNow), OfferStep::askStart);
  EXPECT_EQ(offerStartStep(toolsPhone(DeviceStatus::maintenance), kToolsNow), OfferStep::holdMaintenance);
  EXPECT_EQ(offerStartStep(owingPhone, kToolsNow), OfferStep::explainNotPaid);
  EXPECT_EQ(offerStartStep(dunning, kToolsNow), OfferStep::renew);
  EXPECT_EQ(offerStartStep(toolsPhone(DeviceStatus::starting), kToolsNow), OfferStep::holdBusy);
  EXPECT_EQ(offerStartStep(toolsPhone(DeviceStatus::stopping), kToolsNow), OfferStep::holdBusy) << "not a start";
  EXPECT_EQ(offerStartStep(toolsPhone(DeviceStatus::suspended), kToolsNow), OfferStep::sayHeld);
  EXPECT_EQ(offerStartStep(toolsPhone(DeviceStatus::expired), kToolsNow), OfferStep::renew);

  // The default state counts as loading and gives no value, and neither does a hidden proxy.
  EXPECT_EQ(proxyRowValue({}), std::nullopt) << "loading";
  EXPECT_EQ(proxyRowValue({.loading = false, .hidden = true}), std::nullopt);
  EXPECT_EQ(proxyRowValue({.loading = false, .failed = true})->first, "Not loaded");
  // Loaded without a proxy reads "Direct", and so does a disabled proxy at the end of this test.
  EXPECT_EQ(proxyRowValue({.loading = false})->first, "Direct");
  models::DeviceProxy proxy{.host = "proxy.example.net"};
  EXPECT_EQ(proxyRowValue({.loading = false, .proxy = proxy})->first, "proxy.example.net");
  EXPECT_EQ(proxyRowValue({.loading = false, .proxy = proxy})->second, PhoneTone::accent);
  // The host is still set, so only the switch turns the value back.
  proxy.enabled = false;
  EXPECT_EQ(proxyRowValue({.loading = false, .proxy = proxy})->first, "Direct");
}

TEST(PhonePageLayout, BodyAndBarBreakpoints) {
  const double k = 2.0;
  // One pixel below the first breakpoint the layout equals a default one.
  EXPECT_EQ(phoneBodyLayout(759, 900, k), PhoneBodyLayout{});
  EXPECT_EQ(phoneBodyLayout(760, 900, k).pictureWidth, 270) << "clamped above";
  // At the same width a lower window gives a narrower picture, so the height sets its size; 169
  // lies between the limits of 150 and 270 and is not clamped.
  EXPECT_EQ(phoneBodyLayout(760, 500, k).pictureWidth, 169);
  EXPECT_EQ(phoneBodyLayout(900, 300, k).pictureWidth, 150) << "clamped below";
  EXPECT_FALSE(phoneBodyLayout(900, 900, k).factsBesidePicture);
  EXPECT_TRUE(toolsSideBySide(560));
  EXPECT_FALSE(toolsSideBySide(559));

  // The name gets what the rest of the bar leaves. At 619 that rest is 88 px (619 - 531). At 620
  // the back label appears and it grows by 40 to 128, so the name gets narrower although the bar
  // got wider. At 760 the facts join in and take it to 378.
  EXPECT_EQ(phoneBarLayout(619, 80, 40), (PhoneBarLayout{.backLabel = false, .nameWidth = 531, .facts = false}));
  EXPECT_EQ(phoneBarLayout(620, 80, 40), (PhoneBarLayout{.backLabel = true, .nameWidth = 492, .facts = false}));
  EXPECT_EQ(phoneBarLayout(760, 80, 40), (PhoneBarLayout{.backLabel = true, .nameWidth = 382, .facts = true}));
  // Taking the same 88 px from 150 would leave 62, which is under the floor.
  EXPECT_EQ(phoneBarLayout(150, 80, 40).nameWidth, 80) << "the name's floor";
}

}  // namespace
}  // namespace zelvo::devices
