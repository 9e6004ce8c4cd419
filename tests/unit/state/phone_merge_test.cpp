/*
 * Merges a service answer about one phone with what the client already knew of it, and checks
 * which side wins for each field. The fixture's merge wraps device JSON and an optional
 * subscription into an answer, adds a small catalogue and a fixed time, and calls mergePhone. Many
 * tests feed one result back in as the old phone of the next merge. What the caller still has to
 * do arrives in notes, which each merge resets, so it must be read before the next one.
 */
#include "core/state/phone_merge.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"

namespace zelvo {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using Json = nlohmann::json;

const Instant kNow = *api::parseInstant("2026-05-01T12:00:00Z");

class PhoneMerge : public ::testing::Test {
 protected:
  PhoneMerge() {
    plans.push_back(models::Plan{.id = "pro", .name = "Pro", .vcpu = 4, .ramGb = 8, .storageGb = 64, .monthlyPrice = 20});
    regions.push_back(models::Region{.code = "eu", .name = "Frankfurt", .zone = "Europe", .available = true});
  }

  // By default this is a detail answer about a phone not seen before. listed makes it a list
  // answer, which may leave fields out without meaning that they are gone.
  CloudPhone merge(Json device, const CloudPhone* old = nullptr, bool listed = false,
                   std::optional<Json> subscription = std::nullopt) {
    // emplace keeps an id the test has given and adds p1 only when there is none.
    device.emplace("id", "p1");
    PhoneAnswer answer{api::ApiDevice(device), std::nullopt, !listed, listed};
    if (subscription) answer.subscription = api::ApiSubscription(*subscription);
    notes = {};
    return mergePhone(old, answer, catalogue(), false, kNow, notes);
  }
  // Built anew for each merge, so a test can clear plans or flip loaded between two merges. The
  // last flag is the opposite of loaded.
  CatalogueLookup catalogue() const { return {plans, regions, loaded, !loaded}; }

  std::vector<models::Plan> plans;
  std::vector<models::Region> regions;
  bool loaded = true;
  MergeNotes notes;
};

// Without a device_code the region in capitals serves as the code. "Android " is put in front of a
// bare version only, and androidRaw keeps the text as it was sent.
TEST_F(PhoneMerge, NamesCodesAndLabels) {
  CloudPhone phone = merge({{"name", ""}, {"region", "eu"}, {"android_version", "15"}, {"plan", "pro"}});
  EXPECT_EQ(phone.name, "Cloud Phone");
  EXPECT_EQ(phone.code, "EU");
  EXPECT_EQ(phone.android, "Android 15");
  EXPECT_EQ(phone.androidRaw, "15");
  EXPECT_EQ(phone.region.name, "Frankfurt");
  EXPECT_EQ(phone.plan.vcpu, 4);
  EXPECT_EQ(phone.status, DeviceStatus::offline);  // no state

  phone = merge({{"name", "Work"}, {"device_code", "X-7"}, {"region", "eu"}, {"android_version", "Android 14"}});
  EXPECT_EQ(phone.code, "X-7");
  EXPECT_EQ(phone.android, "Android 14");
}

// Taking another catalogue entry would show a wrong price or size. The placeholder keeps the id,
// makes a name from it ("gaming" to "Gaming", "sg" to "SG"), costs 0 and is not available.
TEST_F(PhoneMerge, UnknownPlanOrRegionGetsAPlaceholderNotAnotherRecord) {
  CloudPhone phone = merge({{"plan", "gaming"}, {"region", "sg"}});
  EXPECT_EQ(phone.plan.id, "gaming");
  EXPECT_EQ(phone.plan.name, "Gaming");
  EXPECT_EQ(phone.plan.monthlyPrice, 0);
  EXPECT_EQ(phone.region.code, "sg");
  EXPECT_EQ(phone.region.name, "SG");
  EXPECT_FALSE(phone.region.available);

  plans.clear();
  EXPECT_EQ(merge({{"plan", ""}}).plan.name, "Plan");
}

TEST_F(PhoneMerge, CatalogueStillLoadingKeepsTheOldRecordsOfTheSameKey) {
  CloudPhone old = merge({{"plan", "pro"}, {"region", "eu"}});
  loaded = false;
  EXPECT_EQ(merge({{"plan", "pro"}, {"region", "eu"}}, &old).plan.vcpu, 4);
  // The old record is for another plan, so it must not be reused: the name comes from the new id.
  EXPECT_EQ(merge({{"plan", "lite"}, {"region", "eu"}}, &old).plan.name, "Lite");
}

TEST_F(PhoneMerge, ProvisioningAndOperationProgress) {
  struct Case {
    const char* what;
    Json device;
    bool oldSettling;
    std::optional<std::string> oldOperation;
    std::int64_t oldPercent;
    bool settling;
    std::int64_t percent;
  };
  // 95 is the first percentage that settles; below it the old flag stays. For the same operation
  // the higher figure wins, so 40 after 60 stays 60, while another operation starts at its own 40.
  const Case cases[] = {
      {"94 % keeps the old settling (off)", {{"state", "provisioning"}, {"state_progress", 94}}, false, {}, 0, false, 0},
      {"94 % keeps the old settling (on)", {{"state", "provisioning"}, {"state_progress", 94}}, true, {}, 0, true, 0},
      {"95 % settles", {{"state", "provisioning"}, {"state_progress", 95}}, false, {}, 0, true, 0},
      {"not provisioning never settles", {{"state", "online"}, {"state_progress", 99}}, true, {}, 0, false, 0},
      {"same operation never goes back",
       {{"state", "starting"}, {"operation", "restoring"}, {"state_progress", 40}}, false, "restoring", 60, false, 60},
      {"another operation starts afresh",
       {{"state", "starting"}, {"operation", "resetting"}, {"state_progress", 40}}, false, "restoring", 60, false, 40},
      {"no operation, no percent", {{"state", "online"}, {"state_progress", 40}}, false, "restoring", 60, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloudPhone old = merge({});
    old.settling = c.oldSettling;
    old.operation = c.oldOperation;
    old.operationPercent = c.oldPercent;
    CloudPhone phone = merge(c.device, &old);
    EXPECT_EQ(phone.settling, c.settling);
    EXPECT_EQ(phone.operationPercent, c.percent);
  }
  // While provisioning, 30 percent becomes 0.3; in another state the phone counts as fully
  // provisioned whatever state_progress says.
  EXPECT_DOUBLE_EQ(merge({{"state", "provisioning"}, {"state_progress", 30}}).provisionProgress, 0.3);
  EXPECT_DOUBLE_EQ(merge({{"state", "online"}, {"state_progress", 30}}).provisionProgress, 1.0);
}

// Without a subscription the renewal falls on the current time, and a date in the past gives 0
// days, never a negative number.
TEST_F(PhoneMerge, RenewalDates) {
  CloudPhone none = merge({});
  EXPECT_EQ(none.renews, kNow);
  EXPECT_EQ(none.daysLeft, 0);
  CloudPhone past = merge({}, nullptr, false, Json{{"renews_on", "2026-04-01T00:00:00Z"}, {"term", "month"}});
  EXPECT_EQ(past.daysLeft, 0);
  CloudPhone ahead =
      merge({}, nullptr, false, Json{{"renews_on", "2026-05-11T13:00:00Z"}, {"price_cents", 999}, {"auto_renew", false}});
  // From 1 May 12:00 to 11 May 13:00 is ten days and one hour; the odd hour adds no day.
  EXPECT_EQ(ahead.daysLeft, 10);
  EXPECT_EQ(ahead.renewalCents, 999);
  EXPECT_FALSE(ahead.autoRenew);
  EXPECT_FALSE(ahead.listed);

  // A list answer without a subscription keeps what the detail said.
  CloudPhone listed = merge({}, &ahead, true);
  EXPECT_EQ(listed.renews, ahead.renews);
  EXPECT_EQ(listed.renewalCents, 999);
  EXPECT_FALSE(listed.autoRenew);
  // listed means known from a list answer alone, so it stays false once a detail answer has been
  // seen.
  EXPECT_FALSE(listed.listed);
  EXPECT_TRUE(merge({}, nullptr, true).listed);
}

// Only a detail answer can lack something. carriesSchedule has three states: true when the key is
// present, even with null as here, false when a detail omits it, and no value for a list answer.
TEST_F(PhoneMerge, ModelAndServiceSwitches) {
  CloudPhone detail = merge({{"model", "Pixel 8"}, {"stream", {{"quality", "high"}}}, {"restart_schedule", nullptr}});
  EXPECT_FALSE(notes.lacksModel);
  EXPECT_FALSE(notes.lacksStream);
  EXPECT_EQ(notes.carriesSchedule, true);

  CloudPhone listed = merge({}, &detail, true);
  EXPECT_EQ(listed.model, "Pixel 8");
  EXPECT_FALSE(notes.lacksModel);
  EXPECT_FALSE(notes.carriesSchedule.has_value());

  merge({}, &detail);
  EXPECT_TRUE(notes.lacksModel);
  EXPECT_TRUE(notes.lacksStream);
  EXPECT_EQ(notes.carriesSchedule, false);
}

TEST_F(PhoneMerge, OrderOfUseAndLiveFigures) {
  CloudPhone fresh = merge({{"last_used_at", "2026-04-30T12:00:00Z"}});
  // The time of last use in milliseconds since 1970.
  EXPECT_EQ(fresh.lastUsed, 1777550400000);

  CloudPhone old = fresh;
  old.lastUsed = 5;
  old.cpuPercent = 46;
  old.networkHistory = {1, 2, 3};
  CloudPhone again = merge({{"last_used_at", "2026-04-30T12:00:00Z"}}, &old);
  EXPECT_EQ(again.lastUsed, 5);  // this client's order wins over the service's
  EXPECT_EQ(again.cpuPercent, 46);
  EXPECT_EQ(again.networkHistory.size(), 3u);

  // An old phone from a snapshot has no order of its own worth keeping, so the service's time is
  // used again.
  old.fromSnapshot = true;
  EXPECT_EQ(merge({{"last_used_at", "2026-04-30T12:00:00Z"}}, &old).lastUsed, 1777550400000);
}

// The mark turns maintenance into upgrading and outlasts a restart. Being online ends it, unless
// the answer itself still says upgrading.
TEST_F(PhoneMerge, UpgradeMark) {
  CloudPhone old = merge({});
  old.upgrading = true;
  EXPECT_EQ(merge({{"state", "maintenance"}}, &old).status, DeviceStatus::upgrading);
  CloudPhone online = merge({{"state", "online"}}, &old);
  EXPECT_FALSE(online.upgrading);
  EXPECT_TRUE(merge({{"state", "starting"}}, &old).upgrading);
  EXPECT_TRUE(merge({{"state", "online"}, {"upgrading", true}}, &old).upgrading);
}

TEST_F(PhoneMerge, Thumbnails) {
  CloudPhone first = merge({{"thumbnail", {{"etag", "e1"}, {"width", 400}, {"height", 800}}}});
  EXPECT_TRUE(notes.fetchPreview);
  EXPECT_EQ(notes.previewEtag, "e1");
  EXPECT_DOUBLE_EQ(*first.aspect, 0.5);

  // Gives the phone a picture under the etag the next answer repeats, so there is nothing new to
  // fetch.
  first.listPicture = std::make_shared<const std::vector<std::uint8_t>>(3, 1);
  first.listPictureEtag = "e1";
  merge({{"thumbnail", {{"etag", "e1"}}}}, &first);
  EXPECT_FALSE(notes.fetchPreview);

  // An answer without a thumbnail removes the picture and its etag and asks for the stored copy to
  // be dropped. The aspect of 0.5, from 400 by 800, is kept.
  CloudPhone gone = merge({}, &first);
  EXPECT_TRUE(notes.dropStoredListPicture);
  EXPECT_FALSE(gone.listPicture);
  EXPECT_FALSE(gone.thumbnailEtag);
  EXPECT_DOUBLE_EQ(*gone.aspect, 0.5);
}

// A null pointer and an empty text both mean no id, while a number is written out as digits. The
// label check ignores case but leaves the given spelling alone.
TEST(PhoneMergeHelpers, IdInAndAndroidLabel) {
  Json empty = "";
  Json number = 42;
  Json text = "t-1";
  EXPECT_FALSE(idIn(nullptr));
  EXPECT_FALSE(idIn(&empty));
  EXPECT_EQ(idIn(&number), "42");
  EXPECT_EQ(idIn(&text), "t-1");
  EXPECT_EQ(androidLabel("ANDROID 13"), "ANDROID 13");
  EXPECT_EQ(androidLabel(""), "Android ");
}

}  // namespace
}  // namespace zelvo
