/*
 * Checks the stored copy of an account's device list: what save() keeps, when it touches the
 * store, and what read() accepts or throws away. The tests run over a map that counts writes, at a
 * fixed moment, so renewal dates are exact. Most go through the fixture's save() and read(), then
 * look at the returned phones or at the raw JSON. The last test turns single rows into phones
 * without a store.
 */
#include "core/state/device_list_store.h"

#include <gtest/gtest.h>

#include <map>

#include "core/api/dto/instant_text.h"
#include "core/api/local_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// The local store's backing, counting what reaches it.
class CountingStore final : public api::KeyValueStore {
 public:
  // Not owned: the map and the counter belong to the fixture, which lets two stores share them and
  // must outlive both.
  std::map<std::string, std::string>* values;
  int* writes;
  CountingStore(std::map<std::string, std::string>* v, int* w) : values(v), writes(w) {}
  Task<std::optional<std::string>> read(std::string key) override {
    auto it = values->find(key);
    // The explicit optional type gives both branches of the conditional a common type.
    co_return it == values->end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  Task<void> write(std::string key, std::string value) override {
    ++*writes;
    (*values)[key] = value;
    co_return;
  }
  Task<void> remove(std::string key) override {
    // Counted even when the key is absent, so a needless removal shows up in the tests.
    ++*writes;
    values->erase(key);
    co_return;
  }
};

const Instant kNow = *api::parseInstant("2026-05-01T12:00:00Z");

// An online phone that is valid for thirty days unless told otherwise. The number goes into id,
// name, code and lastUsed, so a phone can be recognised after a round trip.
CloudPhone phoneNumbered(int n, Instant renews = kNow + std::chrono::days(30)) {
  CloudPhone phone;
  phone.id = "p" + std::to_string(n);
  phone.name = "Phone " + std::to_string(n);
  phone.code = "EU-" + std::to_string(n);
  phone.android = "Android 15";
  phone.androidRaw = "15";
  phone.status = DeviceStatus::online;
  phone.renews = renews;
  phone.lastUsed = 1000 + n;
  phone.region.code = "EU";
  phone.region.name = "Frankfurt";
  phone.plan.id = "pro";
  phone.plan.name = "Pro";
  phone.plan.vcpu = 4;
  phone.plan.ramGb = 8;
  phone.plan.storageGb = 64;
  phone.plan.monthlyPrice = 19.5;
  return phone;
}

class DeviceListStoreTest : public ::testing::Test {
 protected:
  void save(const std::vector<CloudPhone>& phones) { settle(store.save("acc", phones, kNow)); }
  std::vector<CloudPhone> read(Instant at = kNow) { return test::runTask(store.read("acc", at)); }
  static void settle(Future<void> done) {
    // Wraps a future in a task so that runTask can drive it. The future is a parameter and the
    // lambda captures nothing, so the coroutine doesn't depend on the lambda object staying alive.
    auto wait = [](Future<void> future) -> Task<void> { co_await future; };
    test::runTask(wait(std::move(done)));
  }
  Json stored() { return Json::parse(values.at("device_list_acc")); }

  // Declared before store, which holds pointers to both.
  std::map<std::string, std::string> values;
  int writes = 0;
  DeviceListStore store{api::LocalStore(std::make_shared<CountingStore>(&values, &writes))};
};

TEST_F(DeviceListStoreTest, KeepsTwentyLivePhonesInTheGivenOrder) {
  std::vector<CloudPhone> phones;
  for (int i = 0; i < 25; ++i) {
    // Three phones that must be dropped are mixed in early, making 28 in all. Filtering has to
    // come before the cut to twenty: cutting first would leave 17.
    if (i == 1 || i == 5) phones.push_back(phoneNumbered(100 + i, kNow - 1h));  // lapsed by date
    if (i == 3) {
      CloudPhone expired = phoneNumbered(200);
      expired.status = DeviceStatus::expired;
      phones.push_back(expired);
    }
    phones.push_back(phoneNumbered(i));
  }
  save(phones);
  Json document = stored();
  EXPECT_EQ(document["v"], 1);
  EXPECT_EQ(document["account"], "acc");
  ASSERT_EQ(document["phones"].size(), 20u);
  EXPECT_EQ(document["phones"][0]["id"], "p0");
  EXPECT_EQ(document["phones"][19]["id"], "p19");

  std::vector<CloudPhone> back = read();
  ASSERT_EQ(back.size(), 20u);
  EXPECT_TRUE(back[0].fromSnapshot);
  EXPECT_EQ(back[0].plan.specLine(), phones[0].plan.specLine());
  EXPECT_EQ(back[0].region.code, "EU");
  // Worked out from the renewal date when the copy is read.
  EXPECT_EQ(back[0].daysLeft, 30);
  EXPECT_EQ(back[0].lastUsed, 1000);
}

TEST_F(DeviceListStoreTest, WritesOnlyWhatChanges) {
  save({phoneNumbered(1)});
  save({phoneNumbered(1)});
  EXPECT_EQ(writes, 1);
  // Saving an empty list removes the key, which is the second write. The next save has nothing to
  // keep and nothing left to remove, so the count stands still.
  save({});
  EXPECT_EQ(writes, 2);
  EXPECT_FALSE(values.count("device_list_acc"));
  save({phoneNumbered(2, kNow - 1s)});  // all lapsed: still nothing to keep
  EXPECT_EQ(writes, 2);

  // A copy read back is not written again unchanged.
  save({phoneNumbered(3)});
  // A new store hasn't written anything itself, so it must learn the stored text from read()
  // before it can recognise an unchanged save.
  DeviceListStore fresh{api::LocalStore(std::make_shared<CountingStore>(&values, &writes))};
  auto wait = [](Future<void> future) -> Task<void> { co_await future; };
  test::runTask(fresh.read("acc", kNow));
  const int before = writes;
  test::runTask(wait(fresh.save("acc", {phoneNumbered(3)}, kNow)));
  EXPECT_EQ(writes, before);
}

TEST_F(DeviceListStoreTest, UnreadableCopiesAreRemoved) {
  save({phoneNumbered(1)});
  const std::string good = values.at("device_list_acc");
  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
  };
  const Case cases[] = {
      {"schema 2", [](Json& d) { d["v"] = 2; }},
      {"another account", [](Json& d) { d["account"] = "other"; }},
      {"unknown status", [](Json& d) { d["phones"][0]["status"] = "flying"; }},
      {"name of the wrong kind", [](Json& d) { d["phones"][0]["name"] = 7; }},
      {"not JSON", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts again from the good copy, so each case has exactly one thing wrong.
    Json document = Json::parse(good);
    if (c.spoil) c.spoil(document);
    // A case without a spoil function plants text that doesn't parse at all.
    values["device_list_acc"] = c.spoil ? document.dump() : "{oops";
    // One bad row condemns the whole copy: nothing is returned and the key is removed.
    EXPECT_TRUE(read().empty());
    EXPECT_FALSE(values.count("device_list_acc"));
  }
}

TEST_F(DeviceListStoreTest, PassingStatesAreStoredOffline) {
  CloudPhone upgrading = phoneNumbered(1);
  upgrading.status = DeviceStatus::upgrading;
  CloudPhone starting = phoneNumbered(2);
  starting.status = DeviceStatus::starting;
  CloudPhone maintenance = phoneNumbered(3);
  maintenance.status = DeviceStatus::maintenance;
  save({upgrading, starting, maintenance});
  Json rows = stored()["phones"];
  // Upgrading and starting are passing states that may be over by the next reading, so they are
  // stored as offline; maintenance is kept as it is.
  EXPECT_EQ(rows[0]["status"], "offline");
  EXPECT_EQ(rows[1]["status"], "offline");
  EXPECT_EQ(rows[2]["status"], "maintenance");
}

TEST_F(DeviceListStoreTest, RenewalDateDecidesAtReadingTime) {
  save({phoneNumbered(1, kNow + 5h), phoneNumbered(2, kNow + 50h)});
  // The first phone lapsed an hour earlier and is left out. The second has 44 hours left, which
  // counts as one whole day.
  std::vector<CloudPhone> later = read(kNow + 6h);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].id, "p2");
  EXPECT_EQ(later[0].daysLeft, 1);
  // Leaving a lapsed phone out of one reading doesn't delete it from the copy: at the original
  // time both are back, the first with five hours and so zero days left.
  std::vector<CloudPhone> now = read();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0].daysLeft, 0);
}

TEST_F(DeviceListStoreTest, SharedPhonesKeepOnlyTheirMark) {
  CloudPhone shared = phoneNumbered(1);
  shared.sharedFrom = models::SharedFrom{.id = "sh-9", .owner = "owner@zelvo.test"};
  CloudPhone handed = phoneNumbered(2);
  handed.sharedFrom = models::SharedFrom{.id = "sh-8", .owner = "x@zelvo.test", .fromTransfer = true};
  handed.shareCount = 3;
  handed.aspect = 0.5;
  save({shared, handed});
  std::vector<CloudPhone> back = read();
  ASSERT_EQ(back.size(), 2u);
  ASSERT_TRUE(back[0].sharedFrom);
  // The mark says that the phone is shared, but the share's id and the owner's address don't come
  // back; whether it came by transfer does.
  EXPECT_EQ(back[0].sharedFrom->id, "");
  EXPECT_EQ(back[0].sharedFrom->owner, "");
  EXPECT_FALSE(back[0].sharedFrom->fromTransfer);
  EXPECT_TRUE(back[1].sharedFrom->fromTransfer);
  EXPECT_EQ(back[1].shareCount, 3);
  EXPECT_EQ(back[1].aspect, 0.5);
}

TEST(PhoneFromSnapshot, RequiredKeysAndKinds) {
  Json row = DeviceListStore::row(phoneNumbered(1));
  EXPECT_EQ(phoneFromSnapshot(row).name, "Phone 1");
  for (const char* key : {"id", "name", "status", "renews", "region", "plan"}) {
    SCOPED_TRACE(key);
    // A fresh copy for each key, so exactly one required key is missing at a time.
    Json broken = row;
    broken.erase(key);
    EXPECT_THROW(phoneFromSnapshot(broken), SnapshotRowError);
  }
  Json viewer = row;
  // These keys are optional: the unchanged row above was read without a quality or a size being
  // set.
  viewer["quality"] = "data_saver";
  viewer["width"] = 720;
  viewer["height"] = 1280;
  CloudPhone phone = phoneFromSnapshot(viewer);
  EXPECT_TRUE(phone.stream.quality.has_value());
  EXPECT_EQ(phone.stream.width, 720);
  // phoneNumbered() never fills this list, so it doesn't come from the phone that was turned into
  // the row.
  EXPECT_EQ(phone.plan.androidVersions, (std::vector<std::string>{"Android 15", "Android 14"}));
}

}  // namespace
}  // namespace zelvo
