/*
 * Table-driven checks of the free functions that decide what the phone list shows and what a tap
 * in it does. Phones start from plPhone, each test changes the fields it cares about, and the
 * function under test is called directly with plain values. The first tests follow the list from
 * its recency order through search, group, filters and sort to the grid and the rows in view. The
 * later ones cover taps, the body that stands in for an empty or loading list, the alerts and the
 * words in a row. Functions that depend on time take kPlNow as an argument, so the results do not
 * move with the clock.
 */
#include <gtest/gtest.h>

#include "core/devices/list_body.h"
#include "core/devices/list_layout.h"
#include "core/devices/phone_cells.h"
#include "core/devices/phone_taps.h"
#include "core/devices/visible_phones.h"

namespace zelvo::devices {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using namespace std::chrono_literals;

// 09:00 on 1 January 2026. Dates in the cases are offsets from this instant, which keeps "past",
// "future" and "inside the window" fixed on whatever day the tests run.
const Instant kPlNow = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1} + 9h;

// An online phone of the user's own on plan "Lite" in "us-east". The search and region cases lean
// on these defaults: a default plan name containing "lab" or "pix" would make extra phones match.
CloudPhone plPhone(std::string id, std::string name, DeviceStatus status = DeviceStatus::online) {
  CloudPhone phone{.id = std::move(id), .name = std::move(name), .status = status};
  phone.plan.name = "Lite";
  phone.region.code = "us-east";
  return phone;
}

// Reduces the result to ids in their order, so one comparison checks both which phones were kept
// and how they were sorted.
std::vector<std::string> plIds(const std::vector<const CloudPhone*>& phones) {
  std::vector<std::string> ids;
  for (const CloudPhone* phone : phones) ids.push_back(phone->id);
  return ids;
}

TEST(PhoneListPipeline, SearchGroupsFiltersAndSorts) {
  // The vector is filled completely before pointers into it are taken below. Adding a phone after
  // that could reallocate the storage and leave those pointers dangling.
  std::vector<CloudPhone> phones{plPhone("a", "Work LAB", DeviceStatus::online), plPhone("b", "home"),
                                 plPhone("c", "zed", DeviceStatus::offline), plPhone("d", "Alpha", DeviceStatus::expired)};
  // Each of three phones matches "lab" through a different field: a by its name "Work LAB", b by
  // this code, c by its plan. Phone d matches in none of them, and is the one found by "PIX"
  // through its model.
  phones[1].code = "xlab-7";
  phones[2].plan.name = "Lab";
  phones[3].model = "Pixel";
  // Days left are 9, 2, 2 and 0, so sorting by expiry gives d, then b and c, then a. The tie
  // between b and c is deliberate: b must stay first because it comes first in recency order.
  phones[0].daysLeft = 9;
  phones[1].daysLeft = 2;
  phones[2].daysLeft = 2;
  phones[3].daysLeft = 0;
  phones[3].region.code = "eu-west";
  // The order of these pointers is the recency order a, b, c, d. The cases that sort by recent
  // expect it back unchanged, minus the phones left out.
  std::vector<const CloudPhone*> recent;
  for (const CloudPhone& phone : phones) recent.push_back(&phone);
  const std::vector<models::DeviceGroup> groups{{.id = "g1", .name = "One", .devices = {"b", "d"}}};

  // No group value means all phones, kUngrouped means those in no group, and another string is a
  // group id. The groups themselves are the same for each case.
  struct Case {
    const char* what;
    DeviceListView view;
    std::optional<std::string> group;
    DeviceSort sort;
    std::vector<std::string> expected;
  };
  // The name case tells a case-blind sort from a byte sort: alpha, home, work lab, zed gives d, b,
  // a, c, while comparing bytes would put "Work LAB" before "home". In the untrimmed case, "lab "
  // finds nothing because no field has a space after "lab".
  const Case cases[] = {
      {"every phone in recency order", {}, std::nullopt, DeviceSort::recent, {"a", "b", "c", "d"}},
      {"search over name, code and plan, case-blind", DeviceListView{}.copyWith({.query = "lab"}), std::nullopt,
       DeviceSort::recent, {"a", "b", "c"}},
      {"search over the model", DeviceListView{}.copyWith({.query = "PIX"}), std::nullopt, DeviceSort::recent, {"d"}},
      {"the query is used untrimmed", DeviceListView{}.copyWith({.query = "lab "}), std::nullopt, DeviceSort::recent,
       {}},
      {"status filter", DeviceListView{}.copyWith({.status = DeviceListView::Change<models::DeviceFilter>::to(
                                                       models::DeviceFilter::stopped)}),
       std::nullopt, DeviceSort::recent, {"c"}},
      {"region filter is exact",
       DeviceListView{}.copyWith({.region = DeviceListView::Change<std::string>::to("eu-west")}), std::nullopt,
       DeviceSort::recent, {"d"}},
      {"a group", {}, "g1", DeviceSort::recent, {"b", "d"}},
      {"the phones in no group", {}, kUngrouped, DeviceSort::recent, {"a", "c"}},
      {"a group that is gone shows none", {}, "gone", DeviceSort::recent, {}},
      {"by name, case-blind", {}, std::nullopt, DeviceSort::name, {"d", "b", "a", "c"}},
      {"expiring first, ties keep recency", {}, std::nullopt, DeviceSort::expiring, {"d", "b", "c", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plIds(visiblePhones(recent, {c.view, c.group, groups, c.sort})), c.expected);
  }
}

TEST(PhoneListPipeline, CountsSortAndFilteredFlag) {
  EXPECT_EQ(countedSuffix(false, 3), " (3)");
  EXPECT_EQ(countedSuffix(true, 3), "");
  // The sort chosen in the view wins over the second argument, which in turn wins over the
  // fallback, recent. The three checks take these from the bottom up.
  EXPECT_EQ(sortInForce({}, std::nullopt), DeviceSort::recent);
  EXPECT_EQ(sortInForce({}, DeviceSort::expiring), DeviceSort::expiring);
  EXPECT_EQ(sortInForce(DeviceListView{}.copyWith({.sort = DeviceListView::Change<DeviceSort>::to(DeviceSort::name)}),
                        DeviceSort::expiring),
            DeviceSort::name);
  // A query and a group together do not count as filtering, but a renew filter alone does.
  EXPECT_FALSE(isFiltered(DeviceListView{}.copyWith({.query = "x", .group = DeviceListView::Change<std::string>::to("g")})));
  EXPECT_TRUE(isFiltered(DeviceListView{}.copyWith({.renew = DeviceListView::Change<models::RenewFilter>::to(
                                                         models::RenewFilter::on)})));
}

TEST(PhoneListLayout, GridAcrossWidths) {
  struct Case {
    double width;
    int columns;
    double tile;
  };
  // The widths follow from 40 of side padding and gaps of 24 between tiles. At 640 the inner width
  // is 600, two gaps take 48, and 552 / 3 is 184. At 480 the same sum gives (440 - 24) / 2 = 208,
  // which is held at 200. At 200 a single column takes the whole inner 160.
  const Case cases[] = {
      {300, 2, 118},  // one column would fit, but 260 inner is room for two
      {480, 2, 200},  // capped
      {640, 3, 184},
      {800, 4, 172},
      {1100, 5, 192.8},
      {1140, 6, (1100 - 5 * 24) / 6.0},
      {200, 1, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const GridLayout layout = GridLayout::forWidth(c.width);
    EXPECT_EQ(layout.columns, c.columns);
    // Compared with a tolerance because widths such as 192.8 and 980 / 6 have no exact binary
    // form.
    EXPECT_NEAR(layout.tileWidth, c.tile, 1e-9);
  }
  // The list needs both the flag and a width of at least 640; the width alone, even at 1000, is
  // not enough.
  EXPECT_FALSE(listShown(true, 639));
  EXPECT_TRUE(listShown(true, 640));
  EXPECT_FALSE(listShown(false, 1000));
  // A row's menu opens 300 left of the point it reports, never left of 8.
  EXPECT_EQ(menuLeftOf(250), 8);
  EXPECT_EQ(menuLeftOf(900), 600);
}

TEST(PhoneListLayout, TileSizeSteps) {
  // 109 and 110 sit on either side of the compact limit, so the four values of a compact tile must
  // all switch together at 110.
  const TileMetrics compact = TileMetrics::forWidth(109);
  EXPECT_TRUE(compact.compact);
  EXPECT_EQ(compact.signSize, 22);
  EXPECT_EQ(compact.cornerInset, 5);
  EXPECT_EQ(compact.signGap, 3);
  const TileMetrics full = TileMetrics::forWidth(110);
  EXPECT_FALSE(full.compact);
  EXPECT_EQ(full.signSize, 30);
  EXPECT_EQ(full.cornerInset, 8);
  EXPECT_EQ(full.signGap, 5);
  // Both sides of each remaining threshold: the long strip starts at exactly 160 and the larger
  // name at exactly 200. These steps are independent of the compact one.
  EXPECT_FALSE(TileMetrics::forWidth(159).longStrip);
  EXPECT_TRUE(TileMetrics::forWidth(160).longStrip);
  EXPECT_EQ(TileMetrics::forWidth(199).nameSize, 11.5);
  EXPECT_EQ(TileMetrics::forWidth(200).nameSize, 13.5);
  EXPECT_NEAR(TileMetrics::forWidth(20).frameInset, 2.2, 1e-9);   // 0.034 × 20 held at 1.2, plus 1
  EXPECT_NEAR(TileMetrics::forWidth(200).frameInset, 3.6, 1e-9);  // held at 2.6, plus 1
  // With a strip the zone is 24 plus the frame inset of 3.6 at this width; without one it takes no
  // room at all.
  EXPECT_EQ(TileMetrics::forWidth(200).stripZone(true), 24 + 3.6);
  EXPECT_EQ(TileMetrics::forWidth(120).stripZone(false), 0);
}

TEST(PhoneListLayout, OnlyRowsInViewAreLaidOut) {
  // 10,000 rows of 100 with 6 between: a band of 500 at 50,000 with a margin of one row.
  const RowSpan span = rowsInBand(10000, 4, 100, 6, 50000, 50500, 100);
  // A row and its gap take 106. The band with its margins runs from 49,900 to 50,600, and 700 can
  // touch at most 8 such rows, counting partial ones at both ends. The bound shows that the work
  // does not grow with the 10,000 rows.
  EXPECT_LE(span.last - span.first, 8u);
  // The first row may start no lower than 50,006. The row before it then ends at 50,000 or higher
  // up, so nothing inside the band itself is skipped at the top.
  EXPECT_LE(span.first * 106 + 4, 50000u - 100u + 106u);
  // The end of the span is exclusive and is held at the number of rows, even when the band reaches
  // far below the last one.
  EXPECT_EQ(rowsInBand(3, 4, 100, 6, 0, 10000, 100).last, 3u);
  EXPECT_EQ(rowsInBand(0, 4, 100, 6, 0, 500, 100).last, 0u);
  // Rounds up: 7 phones in 3 columns need a third row for the last one, while no phones need no
  // row.
  EXPECT_EQ(rowCount(7, 3), 3u);
  EXPECT_EQ(rowCount(0, 3), 0u);
}

// Several phones here meet more than one condition at once, which is what pins down the order in
// which the conditions are tried.
TEST(PhoneTaps, StepsInTheirOrder) {
  CloudPhone online = plPhone("p", "P");
  CloudPhone setUp = plPhone("p", "P", DeviceStatus::provisioning);
  CloudPhone maintenance = plPhone("p", "P", DeviceStatus::maintenance);
  CloudPhone checkedMaintenance = plPhone("p", "P", DeviceStatus::maintenance);
  // A phone marked fromSnapshot is tried with settled false in both of its cases. Stored
  // maintenance still holds the tap, while stored provisioning opens.
  checkedMaintenance.fromSnapshot = true;
  CloudPhone checkedProvisioning = plPhone("p", "P", DeviceStatus::provisioning);
  checkedProvisioning.fromSnapshot = true;
  CloudPhone expired = plPhone("p", "P", DeviceStatus::expired);
  // These two dates are set before the copies below are made, so each variant inherits them and
  // differs from the renewable phone in one respect only.
  expired.renews = kPlNow - 24h;
  expired.retainedUntil = kPlNow + 24h * 20;
  CloudPhone expiredDataGone = expired;
  // A retention date in the past means the data is gone, which turns the renew page into the
  // phone's own page.
  expiredDataGone.retainedUntil = kPlNow - 1h;
  CloudPhone expiredShared = expired;
  // The right to renew is left at its default. The case expects the phone page, so it depends on
  // that default being no.
  expiredShared.sharedFrom = models::SharedFrom{.id = "s", .owner = "o@x.test"};
  CloudPhone expiredInWindow = expired;
  // The window surrounds the current instant, so this phone is both expired and in maintenance.
  // Expiry is expected to decide.
  expiredInWindow.maintenance = models::MaintenanceWindow{.startsAt = kPlNow - 1h, .endsAt = kPlNow + 1h};
  CloudPhone suspended = plPhone("p", "P", DeviceStatus::suspended);
  CloudPhone unpaid = suspended;
  unpaid.suspensionReason = models::SuspensionReason::walletOwing;
  CloudPhone stopped = plPhone("p", "P", DeviceStatus::offline);
  struct Case {
    const char* what;
    const CloudPhone* phone;
    bool settled;
    TapStep step;
  };
  const Case cases[] = {
      {"unknown", nullptr, true, TapStep::nothing},
      {"checked and in maintenance", &checkedMaintenance, false, TapStep::holdFresh},
      {"checked opens whatever its stored status", &checkedProvisioning, false, TapStep::open},
      {"set up", &setUp, true, TapStep::holdSetup},
      {"expired, unsettled", &expired, false, TapStep::holdFresh},
      {"expired, own", &expired, true, TapStep::renewPage},
      {"expired, its data removed", &expiredDataGone, true, TapStep::phonePage},
      {"expired, shared without the right to renew", &expiredShared, true, TapStep::phonePage},
      {"expired comes before maintenance", &expiredInWindow, true, TapStep::renewPage},
      {"maintenance", &maintenance, true, TapStep::phonePage},
      {"online", &online, true, TapStep::open},
      // No viewer can run these: the tap says why instead.
      {"suspended", &suspended, true, TapStep::sayWhy},
      {"unpaid", &unpaid, true, TapStep::sayWhy},
      {"stopped opens, the viewer starts it", &stopped, true, TapStep::open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tapStepFor(c.phone, c.settled, kPlNow), c.step);
  }
}

TEST(PhoneTaps, WhyNotUpAndWhyNotOpen) {
  CloudPhone restoring = plPhone("p", "P");
  // The status stays online, so only the running operation can produce the "restoring" words.
  restoring.operation = "restoring";
  struct Case {
    CloudPhone phone;
    std::optional<std::string> notUp;
    std::optional<std::string> cannotOpen;
  };
  // The two answers differ only for a stopped phone: it is not up, so it has to be started first,
  // yet nothing prevents opening it.
  const Case cases[] = {
      {plPhone("p", "P", DeviceStatus::provisioning), "Available when setup finishes", "Available when setup finishes"},
      {restoring, "Available when restoring finishes", "Available when restoring finishes"},
      {plPhone("p", "P", DeviceStatus::starting), "Available when starting finishes",
       "Available when starting finishes"},
      {plPhone("p", "P", DeviceStatus::maintenance), "Back after maintenance", "Back after maintenance"},
      {plPhone("p", "P", DeviceStatus::suspended), "The phone is on hold", "The phone is on hold"},
      {plPhone("p", "P", DeviceStatus::offline), "Start the phone first", std::nullopt},
      {plPhone("p", "P", DeviceStatus::stopping), "Available when stopping finishes",
       "Available when stopping finishes"},
      {plPhone("p", "P", DeviceStatus::online), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The trace shows the status only, so a failure in the restoring row reads as online, just
    // like one in the last row.
    SCOPED_TRACE(c.phone.status.name());
    EXPECT_EQ(whyPhoneNotUp(c.phone, kPlNow), c.notUp);
    EXPECT_EQ(whyPhoneCannotOpen(c.phone, kPlNow), c.cannotOpen);
  }
}

TEST(PhoneListBody, FirstMatchWins) {
  struct Case {
    BodyFacts facts;
    ListBody body;
  };
  // Loading and a failed first load matter only while there are no phones; phones already held
  // stay on show. Likewise pending answers give the waiting body with 0 phones, but 4 phones with
  // none visible are a finished search without results.
  const Case cases[] = {
      {{.loading = true, .phones = 0}, ListBody::skeletons},
      {{.loading = true, .phones = 3, .visible = 3}, ListBody::phones},
      {{.firstLoadFailed = true, .phones = 0}, ListBody::loadFailed},
      {{.firstLoadFailed = true, .phones = 2, .visible = 2}, ListBody::phones},
      {{.phones = 0, .answersPending = true}, ListBody::waitingForAnswers},
      {{.phones = 4, .answersPending = true, .visible = 0}, ListBody::noResults},
      {{.phones = 0}, ListBody::noResults},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseBody(c.facts), c.body);

  // One accepted combination first, then one argument changed at a time, so each of the four
  // conditions is shown to be enough to hide the cell.
  EXPECT_TRUE(addCellShown(3, false, false, false));
  EXPECT_FALSE(addCellShown(0, false, false, false));
  EXPECT_FALSE(addCellShown(3, true, false, false));
  EXPECT_FALSE(addCellShown(3, false, true, false));
  EXPECT_FALSE(addCellShown(3, false, false, true));

  CloudPhone stopped = plPhone("p", "P", DeviceStatus::offline);
  // The same pattern: a start is offered for this stopped phone, and changing either flag or using
  // an online phone withdraws it.
  EXPECT_TRUE(startOffered(false, stopped, true));
  EXPECT_FALSE(startOffered(true, stopped, true));
  EXPECT_FALSE(startOffered(false, stopped, false));
  EXPECT_FALSE(startOffered(false, plPhone("p", "P"), true));

  // Being stopped is a resting state. A running operation or a passing status such as starting is
  // each enough to count as changing.
  std::vector<CloudPhone> calm{plPhone("a", "A"), plPhone("b", "B", DeviceStatus::offline)};
  EXPECT_FALSE(anyPhoneChanging(calm));
  calm[1].operation = "restoring";
  EXPECT_TRUE(anyPhoneChanging(calm));
  EXPECT_TRUE(anyPhoneChanging({plPhone("c", "C", DeviceStatus::starting)}));

  EXPECT_EQ(phoneCountWords(0), "No phones yet");
  EXPECT_EQ(phoneCountWords(1), "1 phone");
  EXPECT_EQ(phoneCountWords(12), "12 phones");
  EXPECT_EQ(noResultsWords(true).action, "Clear filters");
  EXPECT_EQ(noResultsWords(false).action, "Create your first phone");
  EXPECT_EQ(loadFailedWords().title, "Couldn't load your phones");
}

TEST(PhoneListBody, StorageAlertNamesTheFirstFullPhone) {
  std::vector<CloudPhone> phones{plPhone("a", "A"), plPhone("b", "Lab"), plPhone("c", "C")};
  // Set for all three phones, so that known storage is not what singles out b and c.
  for (CloudPhone& phone : phones) phone.storageKnown = true;
  phones[1].plan.storageGb = 64;
  // 60 of 64 GB is about 94 percent and 63 of 64 about 98. The alert still names b, since list
  // order decides and not how full a phone is.
  phones[1].storageUsedGb = 60;
  phones[2].plan.storageGb = 64;
  phones[2].storageUsedGb = 63;
  const std::optional<StorageAlert> alert = storageAlertFor(phones);
  // Stops the test here when there is no alert, before the optional is dereferenced below.
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->phoneId, "b");
  EXPECT_EQ(alert->title, "Lab is low on storage");
  EXPECT_EQ(alert->message, "60 / 64 GB used; free up space");
  EXPECT_FALSE(storageAlertFor({plPhone("a", "A")}));
}

TEST(IncidentWords, MessageToneAndTarget) {
  // The slug holds slashes, dots and a query on purpose, to show below that it cannot turn into
  // further path parts or parameters.
  models::NewsPost first{.slug = "api/../../admin?x=1", .title = "Slow starts", .severity = "major",
                         .state = "investigating", .startedAt = kPlNow - 2h};
  models::NewsPost minor{.slug = "b", .title = "B", .severity = "minor", .state = "investigating"};
  models::NewsPost other{.slug = "c", .title = "C", .severity = "major", .state = "investigating"};

  // The first post supplies the title and the message, and the other two are only counted. With
  // more than one post the address is the news page and not an article.
  const auto three = incidentWords({first, minor, other}, kPlNow);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->title, "Slow starts");
  // A result of 0 from rfind with start 0 means the message begins with this text. The time that
  // follows is left unchecked.
  EXPECT_EQ(three->message.rfind("Looking into it · Started ", 0), 0u);
  EXPECT_NE(three->message.find(" · 2 more issues"), std::string::npos);
  EXPECT_TRUE(three->severe);
  EXPECT_EQ(three->address, "https://zelvo.cloud/news");

  // One post: its own article, its slug one encoded path segment.
  const auto one = incidentWords({first}, kPlNow);
  // Slashes, the question mark and the equals signs are percent-encoded while the dots remain, so
  // the whole slug stays within one segment.
  EXPECT_EQ(one->address, "https://zelvo.cloud/news/api%2F..%2F..%2Fadmin%3Fx%3D1");

  // A summary replaces the words for the state and is trimmed first. The post has no start time,
  // and the message accordingly has no "Started" part.
  models::NewsPost watched{.slug = "w", .title = "W", .summary = "  Fixed the gateway  ", .state = "monitoring"};
  const auto calm = incidentWords({watched, minor}, kPlNow);
  EXPECT_FALSE(calm->severe);
  EXPECT_EQ(calm->message, "Fixed the gateway · 1 more issue");
  // A summary of spaces alone counts as none, so the words for the state come back.
  models::NewsPost identified{.slug = "i", .title = "I", .summary = "   ", .state = "identified"};
  EXPECT_EQ(incidentWords({identified}, kPlNow)->message, "Cause found, fix on the way");
  EXPECT_FALSE(incidentWords({}, kPlNow));
}

TEST(PhoneListRow, BusyCellLabelAndSigns) {
  CloudPhone starting = plPhone("p", "Work", DeviceStatus::starting);
  EXPECT_EQ(busyCellOf(starting, kPlNow), "Starting");
  CloudPhone settingUp = plPhone("p", "Work", DeviceStatus::provisioning);
  settingUp.provisionProgress = 0.42;
  EXPECT_EQ(busyCellOf(settingUp, kPlNow), "Setting up, 42%");
  EXPECT_FALSE(busyCellOf(plPhone("p", "Work", DeviceStatus::expired), kPlNow));

  // The "Time left" cell: the busy state first, then the time left; an expired phone's cell stays empty.
  struct Case {
    const char* what;
    DeviceStatus status;
    double progress;
    std::optional<std::string> text;
    std::string tooltip;
  } const cases[] = {
      {"running", DeviceStatus::online, 0, "33 days left", "Renews automatically in 33 days"},
      {"starting", DeviceStatus::starting, 0, "Starting", "Renews automatically in 33 days"},
      {"setting up", DeviceStatus::provisioning, 0.42, "Setting up, 42%", ""},
      {"stopped", DeviceStatus::offline, 0, "33 days left", "Renews automatically in 33 days"},
      {"expired", DeviceStatus::expired, 0, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloudPhone phone = plPhone("p", "Work", c.status);
    phone.daysLeft = 33;
    // The renewal is 33 days and 5 hours away while the tooltip says 33 days, so a part of a day
    // is not rounded up.
    phone.renews = kPlNow + std::chrono::hours(24 * 33 + 5);
    if (c.status == DeviceStatus::provisioning) phone.provisionProgress = c.progress;
    const std::optional<TimeCell> cell = timeCellOf(phone, kPlNow);
    // A failed assertion here leaves the whole test, not just this case, which keeps the lines
    // below from reading an absent cell or text.
    ASSERT_EQ(cell.has_value(), c.text.has_value());
    if (!cell) continue;
    EXPECT_EQ(cell->text, *c.text);
    EXPECT_EQ(cell->tooltip, c.tooltip);
  }

  CloudPhone shared = plPhone("p", "Work");
  shared.sharedFrom = models::SharedFrom{.id = "s", .owner = "o@x.test"};
  const std::vector<PhoneSign> signs = phoneSigns(shared, true);
  ASSERT_EQ(signs.size(), 2u);
  EXPECT_EQ(signs[0].kind, SignKind::sharing);
  EXPECT_EQ(signs[1].label, "Transfer offered");
  // The row label puts the sign's "Transfer offered" in lower case within its sentence, hence the
  // different spelling looked for below.
  const std::string label = rowLabel(shared, signs, kPlNow);
  EXPECT_NE(label.find("Work, Running"), std::string::npos);
  EXPECT_NE(label.find("transfer offered"), std::string::npos);
  EXPECT_EQ(sharedLabelOf(shared), "shared with you");
  EXPECT_FALSE(sharedLabelOf(plPhone("p", "Own")));
}

}  // namespace
}  // namespace zelvo::devices
