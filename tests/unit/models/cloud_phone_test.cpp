/*
 * Checks the CloudPhone model and the small types it is built from: status, maintenance window,
 * suspension reason and stream preference. Most tests start from phone(), change the few fields a
 * rule depends on and read the derived value back. Rules that depend on time take the current
 * instant as an argument, so the tests pass the fixed kNow and never read the clock. Where a rule
 * has many branches, a table of cases drives one loop, and SCOPED_TRACE names the case that
 * failed.
 */
#include "core/models/cloud_phone.h"

#include <gtest/gtest.h>

#include "core/api/dto/json_view.h"
#include "core/theme/app_colors.h"

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Noon UTC on 7 March 2025. The cases place their times relative to it, so they sit exactly on,
// just before or just after a limit.
const Instant kNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + 12h;

// renews and daysLeft are separate fields that agree here at ten days. A test that moves one has
// to set the other itself if the rule reads both.
CloudPhone phone(DeviceStatus status = DeviceStatus::online) {
  return CloudPhone{.id = "p1", .name = "Phone", .status = status, .renews = kNow + 24h * 10, .daysLeft = 10};
}

// A one-byte picture whose only byte tells which picture was chosen. Use tags from 1 up, since 0
// stands for no picture in the expectations.
PictureBytes bytes(std::uint8_t tag) { return std::make_shared<const std::vector<std::uint8_t>>(1, tag); }

TEST(DeviceStatus, TenStatesWithLabelsTransitionsAndColours) {
  using theme::AppColors;
  struct Case {
    DeviceStatus status;
    const char* label;
    bool transitional;
    theme::Color color;
  };
  // One row for each state. A new state needs its own row, as the loop can only check what is
  // listed.
  const Case cases[] = {
      {DeviceStatus::provisioning, "Setting up", true, AppColors::accent()},
      {DeviceStatus::starting, "Starting", true, AppColors::accent()},
      {DeviceStatus::online, "Online", false, AppColors::online()},
      {DeviceStatus::reconnecting, "Reconnecting", true, AppColors::warning()},
      {DeviceStatus::suspended, "Suspended", false, AppColors::warning()},
      {DeviceStatus::stopping, "Stopping", true, AppColors::warning()},
      {DeviceStatus::offline, "Offline", false, AppColors::offline()},
      {DeviceStatus::expired, "Expired", false, AppColors::error()},
      {DeviceStatus::maintenance, "Maintenance", false, AppColors::maintenance()},
      {DeviceStatus::upgrading, "Upgrading\u2026", true, AppColors::accent()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.name());
    EXPECT_EQ(c.status.label(), c.label);
    EXPECT_EQ(c.status.isTransitional(), c.transitional);
    EXPECT_EQ(c.status.color(), c.color);
    // The name must read back to the same state, including "upgrading", which fromState does not
    // accept.
    EXPECT_EQ(DeviceStatus::named(c.status.name()), c.status);
  }
}

TEST(DeviceStatus, ServiceStatesFallBackToOffline) {
  // Only exact, known service states are taken over. "upgrading" is a state of the model, yet as a
  // service state it reads as offline, like a wrong case or an empty text.
  const std::pair<const char*, DeviceStatus> cases[] = {
      {"provisioning", DeviceStatus::provisioning}, {"reconnecting", DeviceStatus::reconnecting},
      {"expired", DeviceStatus::expired},           {"upgrading", DeviceStatus::offline},
      {"Online", DeviceStatus::offline},            {"", DeviceStatus::offline},
  };
  for (const auto& [state, status] : cases) {
    SCOPED_TRACE(state);
    EXPECT_EQ(DeviceStatus::fromState(state), status);
  }
  // named() gives nothing for an unknown name, where fromState gives offline.
  EXPECT_EQ(DeviceStatus::named("Online"), std::nullopt);
}

TEST(MaintenanceWindow, ReadsTheServiceObject) {
  struct Case {
    const char* map;
    bool window;
    const char* message;
    std::optional<bool> active;
  };
  // A window needs both a start and an end given as readable time texts; a missing end, "soon" or
  // a plain number yields no window. The message is trimmed and is empty when absent. active is
  // taken only from a real boolean, so "yes" leaves it unset and the period decides.
  const Case cases[] = {
      {R"({"starts_at": "2025-03-07T10:00:00Z", "ends_at": "2025-03-07T14:00:00Z", "message": "  Disk swap "})",
       true, "Disk swap", std::nullopt},
      {R"({"starts_at": "2025-03-07T10:00:00Z", "ends_at": "2025-03-07T14:00:00Z", "active": false})", true, "",
       false},
      {R"({"starts_at": "2025-03-07T10:00:00Z", "ends_at": "2025-03-07T14:00:00Z", "active": "yes"})", true, "",
       std::nullopt},
      {R"({"starts_at": "2025-03-07T10:00:00Z"})", false, "", std::nullopt},
      {R"({"starts_at": "soon", "ends_at": "2025-03-07T14:00:00Z"})", false, "", std::nullopt},
      {R"({"starts_at": 1741341600, "ends_at": "2025-03-07T14:00:00Z"})", false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    const json map = json::parse(c.map);
    const std::optional<MaintenanceWindow> window = MaintenanceWindow::fromJson(&map);
    // Asserted because the window is dereferenced below; the cases that expect none leave the loop
    // body first.
    ASSERT_EQ(window.has_value(), c.window);
    if (!window) continue;
    EXPECT_EQ(window->message, c.message);
    EXPECT_EQ(window->active, c.active);
  }
  EXPECT_EQ(MaintenanceWindow::fromJson(nullptr), std::nullopt);
  // A message of the wrong type throws, unlike a wrong type in starts_at or active, which is
  // tolerated. Callers have to be ready for the exception.
  const json badMessage = json::parse(R"({"starts_at": "2025-03-07", "ends_at": "2025-03-08", "message": 4})");
  EXPECT_THROW(MaintenanceWindow::fromJson(&badMessage), api::JsonTypeError);
}

TEST(MaintenanceWindow, ActiveByStatementElseByPeriod) {
  // The period includes its start and excludes its end: one microsecond before kNow is outside,
  // kNow is inside, and kNow + 1h is outside again.
  const MaintenanceWindow window{.startsAt = kNow, .endsAt = kNow + 1h};
  EXPECT_FALSE(window.activeAt(kNow - 1us));
  EXPECT_TRUE(window.activeAt(kNow));
  EXPECT_FALSE(window.activeAt(kNow + 1h));
  MaintenanceWindow stated = window;
  // A stated value wins over the period, so the window is inactive at a time that lies inside it.
  stated.active = false;
  EXPECT_FALSE(stated.activeAt(kNow));
}

TEST(SuspensionReason, ExactWireTextsOnly) {
  EXPECT_EQ(suspensionReasonFromApiId("dunning_exhausted"), SuspensionReason::dunningExhausted);
  EXPECT_EQ(suspensionReasonFromApiId("wallet_owing"), SuspensionReason::walletOwing);
  // Wire texts are compared with their case, and an unknown one gives no reason instead of a
  // default.
  EXPECT_EQ(suspensionReasonFromApiId("Wallet_Owing"), std::nullopt);
  EXPECT_EQ(wireOf(SuspensionReason::walletOwing), "wallet_owing");
}

TEST(StreamPreference, CopyWithKeepsGivesAndClears) {
  // In copyWith an empty argument means "keep", so it cannot clear a field. Two flags do that: the
  // fourth argument clears the quality, the fifth clears width and height together.
  const StreamPreference base{.quality = StreamQualityChoice::high, .width = 1080, .height = 1920};
  EXPECT_EQ(base.copyWith(), base);
  EXPECT_EQ(base.copyWith(StreamQualityChoice::dataSaver).quality, StreamQualityChoice::dataSaver);
  EXPECT_EQ(base.copyWith({}, 720), (StreamPreference{StreamQualityChoice::high, 720, 1920}));
  // A clear flag beats a value passed in the same call: balanced is dropped here, and so is 720 by
  // 1280 below.
  EXPECT_EQ(base.copyWith(StreamQualityChoice::balanced, {}, {}, true), (StreamPreference{std::nullopt, 1080, 1920}));
  EXPECT_EQ(base.copyWith({}, 720, 1280, false, true), (StreamPreference{StreamQualityChoice::high}));
  // Equal preferences must hash alike, or lookups in hashed containers would miss them.
  EXPECT_EQ(std::hash<StreamPreference>{}(base), std::hash<StreamPreference>{}(base.copyWith()));
  EXPECT_NE(base, StreamPreference{});
}

TEST(CloudPhone, PriceFromRenewalCentsElsePlan) {
  CloudPhone p = phone();
  p.plan = Plan{.id = "pro", .monthlyPrice = 10};
  // Zero is a real price, and only a negative amount counts as not given and falls back to the
  // plan's price.
  p.renewalCents = 0;
  EXPECT_EQ(p.termPrice(), 0);  // a free renewal is not the list price
  p.renewalCents = 1250;
  EXPECT_EQ(p.priceLine(), "$12.50/mo");
  p.renewalCents = -1;
  EXPECT_EQ(p.termPrice(), BillingTerm(BillingTerm::month).priceIn(p.plan));
}

TEST(CloudPhone, ExpiringSoon) {
  struct Case {
    DeviceStatus status;
    std::int64_t daysLeft;
    Instant renews;
    bool soon;
  };
  // Three conditions must hold: the phone is not expired, renews lies after now, and at most 3
  // days are left. With 0 days left, one hour ahead still counts, but the exact instant of renewal
  // does not.
  const Case cases[] = {
      {DeviceStatus::online, 0, kNow + 1h, true},     {DeviceStatus::online, 0, kNow, false},
      {DeviceStatus::online, 0, kNow - 1h, false},    {DeviceStatus::online, 3, kNow + 72h, true},
      {DeviceStatus::online, 4, kNow + 96h, false},   {DeviceStatus::expired, 0, kNow + 1h, false},
      {DeviceStatus::expired, 2, kNow + 48h, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status.name()) + " " + std::to_string(c.daysLeft));
    CloudPhone p = phone(c.status);
    p.daysLeft = c.daysLeft;
    p.renews = c.renews;
    EXPECT_EQ(p.expiringSoon(kNow), c.soon);
  }
}

TEST(CloudPhone, RetentionFromDaysBought) {
  // The days bought win over the term: 30 days on a yearly term keep data for a day, not a week.
  // Without them the term's length decides. The limits lie between 1 and 2 days (none to day) and
  // between 30 and 31 days (day to week).
  const std::tuple<std::optional<std::int64_t>, BillingTerm, Retention> cases[] = {
      {std::nullopt, BillingTerm::month, Retention::day}, {31, BillingTerm::month, Retention::week},
      {30, BillingTerm::year, Retention::day},            {2, BillingTerm::month, Retention::day},
      {1, BillingTerm::month, Retention::none},           {std::nullopt, BillingTerm::year, Retention::week},
  };
  for (const auto& [days, term, retention] : cases) {
    SCOPED_TRACE(days ? std::to_string(*days) : term.logName());
    CloudPhone p = phone();
    p.purchasedDays = days;
    p.term = term;
    EXPECT_EQ(p.retention(), retention);
  }
}

TEST(CloudPhone, DataRemovedAndRenewOffer) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kNow is at namespace
    // scope.
    void (*shape)(CloudPhone&);
    bool removed;
    bool offersRenew;
  };
  // Every shape starts from an expired phone with no retention time, which by itself means the
  // data is gone. Retention ending exactly at kNow is already over. A snapshot or a listed phone
  // keeps its data without any retention time.
  const Case cases[] = {
      {"online", [](CloudPhone& p) { p.status = DeviceStatus::online; }, false, true},
      {"expired, nothing retained", [](CloudPhone&) {}, true, false},
      {"expired, retained ahead", [](CloudPhone& p) { p.retainedUntil = kNow + 1h; }, false, true},
      {"expired, retention over", [](CloudPhone& p) { p.retainedUntil = kNow; }, true, false},
      {"from snapshot", [](CloudPhone& p) { p.fromSnapshot = true; }, false, true},
      {"listed", [](CloudPhone& p) { p.listed = true; }, false, true},
      {"shared, options unread", [](CloudPhone& p) { p.sharedFrom = SharedFrom{.id = "s"}; }, false, false},
      {"shared, may renew",
       [](CloudPhone& p) {
         // A shared phone offers renewal only once renewOptions is filled, canRenew is set and the
         // data is still there. Before the options are filled it reports neither removed data nor
         // a renewal.
         p.sharedFrom = SharedFrom{.id = "s"};
         p.renewOptions.emplace();
         p.canRenew = true;
         p.retainedUntil = kNow + 1h;
       },
       false, true},
      {"shared, removed",
       [](CloudPhone& p) {
         // The same rights without a retention time: the data is gone, so canRenew no longer
         // helps.
         p.sharedFrom = SharedFrom{.id = "s"};
         p.renewOptions.emplace();
         p.canRenew = true;
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloudPhone p = phone(DeviceStatus::expired);
    c.shape(p);
    EXPECT_EQ(p.dataRemoved(kNow), c.removed);
    EXPECT_EQ(p.offersRenew(kNow), c.offersRenew);
  }
}

TEST(CloudPhone, MaintenanceStorageAndCycle) {
  CloudPhone p = phone();
  EXPECT_FALSE(p.underMaintenance(kNow));
  p.maintenance = MaintenanceWindow{.startsAt = kNow - 1h, .endsAt = kNow + 1h};
  EXPECT_TRUE(p.underMaintenance(kNow));
  EXPECT_FALSE(p.underMaintenance(kNow + 2h));
  // An upgrading phone counts as under maintenance even without a window.
  EXPECT_TRUE(phone(DeviceStatus::upgrading).underMaintenance(kNow));

  p.plan.storageGb = 0;
  p.storageKnown = true;
  p.storageUsedGb = 5;
  EXPECT_EQ(p.storageFraction(), 0);  // no plan size: no fraction rather than infinity
  p.plan.storageGb = 100;
  // 85 of 100 GB is enough for the caution.
  p.storageUsedGb = 85;
  EXPECT_TRUE(p.storageCaution());
  // The used and total sizes stay set; an unknown storage reading alone brings the fraction back
  // to 0.
  p.storageKnown = false;
  EXPECT_EQ(p.storageFraction(), 0);

  // 45 days left is more than one monthly cycle, so the fraction is capped at 1.
  p.daysLeft = 45;
  EXPECT_EQ(p.cycleFraction(), 1);
  p.daysLeft = 15;
  EXPECT_DOUBLE_EQ(p.cycleFraction(), 15.0 / static_cast<double>(p.term.days()));
}

TEST(CloudPhone, ProgressAndOperationLabels) {
  CloudPhone p = phone(DeviceStatus::provisioning);
  // 0.425 is 42.5 %, which rounding half to even would turn into 42.
  p.provisionProgress = 0.425;
  EXPECT_EQ(p.setUpPercent(), 43);  // half away from zero
  // Zero progress gives no percentage at all, not "0 %".
  p.provisionProgress = 0;
  EXPECT_EQ(p.setUpPercent(), std::nullopt);
  // Progress beyond 1 is capped: 1.7 would otherwise read as 170.
  p.provisionProgress = 1.7;
  EXPECT_EQ(p.fillPercent(), 100);
  // Settling hides the percentage although the progress of 1.7 is still set.
  p.settling = true;
  EXPECT_EQ(p.setUpPercent(), std::nullopt);
  // A running operation's own percentage takes precedence, even while settling, and is capped from
  // 140 to 100.
  p.operation = "restoring";
  p.operationPercent = 140;
  EXPECT_EQ(p.setUpPercent(), 100);
  EXPECT_EQ(phone().setUpPercent(), std::nullopt);
  CloudPhone running = phone();
  running.operation = "restarting";
  // The lower limit: -3 becomes 0.
  running.operationPercent = -3;
  EXPECT_EQ(running.fillPercent(), 0);

  // Without an operation there is no label, and an unknown operation reads as "Working". The mode
  // changes the label of a reset. The loop reuses one phone, so it sets both fields in each round
  // to leave nothing behind from the round before.
  const std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>> labels[] = {
      {std::nullopt, std::nullopt, std::nullopt},         {"provisioning", std::nullopt, "Setting up"},
      {"resetting", "factory", "Factory resetting"},      {"resetting", std::nullopt, "Resetting"},
      {"migrating", std::nullopt, "Moving"},              {"upgrading", std::nullopt, "Upgrading"},
      {"defragmenting", std::nullopt, "Working"},
  };
  for (const auto& [operation, mode, label] : labels) {
    SCOPED_TRACE(operation.value_or("none"));
    p.operation = operation;
    p.operationMode = mode;
    EXPECT_EQ(p.operationLabel(), label);
  }
}

TEST(CloudPhone, ShareDescription) {
  CloudPhone p = phone();
  EXPECT_EQ(p.shareDescription(), std::nullopt);
  p.shareCount = 1;
  EXPECT_EQ(p.shareDescription(), "You share this phone with 1 person");
  p.shareCount = 3;
  EXPECT_EQ(p.shareDescription(), "You share this phone with 3 people");
  // shareCount is still 3 here, so this also shows that being the receiver wins over having shared
  // the phone.
  p.sharedFrom = SharedFrom{.id = "s"};
  EXPECT_EQ(p.shareDescription(), "Shared with you");
  p.sharedFrom->fromTransfer = true;
  EXPECT_EQ(p.shareDescription(), "You kept access after transferring it");
}

TEST(CloudPhone, DetailPictureTakesTheFittingThumbnailOrANewerScreen) {
  // The expected numbers in the cases are these tags: 1 for the list picture, 2 for the detail
  // thumbnail, 3 for the last screen.
  const PictureBytes list = bytes(1), detail = bytes(2), screen = bytes(3);
  struct Case {
    const char* name;
    // The pictures are passed in because lambdas without captures cannot reach the test's local
    // variables.
    void (*shape)(CloudPhone&, const PictureBytes&, const PictureBytes&, const PictureBytes&);
    std::uint8_t expected;  // 0: none
  };
  const Case cases[] = {
      {"nothing", [](CloudPhone&, const PictureBytes&, const PictureBytes&, const PictureBytes&) {}, 0},
      {"current detail thumbnail",
       [](CloudPhone& p, const PictureBytes& l, const PictureBytes& d, const PictureBytes&) {
         // Equal etags mark the detail thumbnail as current, so it is preferred to the list
         // picture.
         p.listPicture = l;
         p.detailThumbnail = d;
         p.detailThumbnailEtag = p.thumbnailEtag = "e1";
       },
       2},
      {"stale detail thumbnail",
       [](CloudPhone& p, const PictureBytes& l, const PictureBytes& d, const PictureBytes&) {
         // The etags differ, so the detail thumbnail is out of date and the list picture replaces
         // it.
         p.listPicture = l;
         p.detailThumbnail = d;
         p.detailThumbnailEtag = "e0";
         p.thumbnailEtag = "e1";
       },
       1},
      {"stale detail, no list picture",
       [](CloudPhone& p, const PictureBytes&, const PictureBytes& d, const PictureBytes&) {
         // With nothing better to show, even an out-of-date detail thumbnail is used.
         p.detailThumbnail = d;
         p.detailThumbnailEtag = "e0";
         p.thumbnailEtag = "e1";
       },
       2},
      {"screen, times unknown",
       [](CloudPhone& p, const PictureBytes& l, const PictureBytes&, const PictureBytes& s) {
         // pictureTakenAt is unset, so the ages cannot be compared and the screen wins.
         p.listPicture = l;
         p.lastScreen = s;
         p.lastScreenAt = kNow;
       },
       3},
      {"thumbnail newer than screen",
       [](CloudPhone& p, const PictureBytes& l, const PictureBytes&, const PictureBytes& s) {
         // The thumbnail is one second newer than the screen and is kept.
         p.listPicture = l;
         p.pictureTakenAt = kNow;
         p.lastScreen = s;
         p.lastScreenAt = kNow - 1s;
       },
       1},
      {"screen as new as thumbnail",
       [](CloudPhone& p, const PictureBytes& l, const PictureBytes&, const PictureBytes& s) {
         // On equal times the screen wins, so the comparison must not require it to be strictly
         // newer.
         p.listPicture = l;
         p.pictureTakenAt = kNow;
         p.lastScreen = s;
         p.lastScreenAt = kNow;
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloudPhone p = phone();
    c.shape(p, list, detail, screen);
    const PictureBytes picture = p.detailPicture();
    // detailPicture() may return null, which is mapped to 0 before the first byte is read.
    EXPECT_EQ(picture ? picture->front() : 0, c.expected);
  }
}

}  // namespace
}  // namespace zelvo::models
