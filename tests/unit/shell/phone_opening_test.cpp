/*
 * Checks where opening a phone leads: to its stage, its detail page, its renewal, or nowhere
 * because a hold took over. The fake app writes each hold asked and each step taken into one list,
 * calls, so comparing that list checks the order as well as the outcome. openDevice chooses by the
 * phone's state and by whether it came from the stored list; openPhone asks the setup and
 * maintenance holds before it goes on to the stage.
 */
#include "core/shell/phone_opening.h"

#include <gtest/gtest.h>

#include <map>

namespace zelvo::shell {
namespace {

// The app as the shell's opening rules see it; the holds answer as the case says and record being asked.
struct OpeningFakeApp : PhoneOpening {
  bool setupHolds = false;
  bool maintenanceHolds = false;
  bool freshHolds = false;
  std::map<std::string, models::CloudPhone> list;
  std::vector<std::string> calls;

  bool holdForSetup(const models::CloudPhone*) override {
    calls.push_back("holdForSetup");
    return setupHolds;
  }
  bool holdForMaintenance(const models::CloudPhone*) override {
    calls.push_back("holdForMaintenance");
    return maintenanceHolds;
  }
  bool holdForFresh(const models::CloudPhone*) override {
    calls.push_back("holdForFresh");
    return freshHolds;
  }
  // Unlike the other holds, this one answers from the phone itself, so a case needs no flag for
  // it. A null phone is let through.
  bool holdForSuspension(const models::CloudPhone* phone) override {
    calls.push_back("holdForSuspension");
    return phone && phone->status == models::DeviceStatus::suspended;
  }
  // Lookups are not recorded in calls, so the expected lists say nothing of them. The pointer aims
  // into list and lasts as long as that entry.
  const models::CloudPhone* phone(const std::string& id) const override {
    auto found = list.find(id);
    return found == list.end() ? nullptr : &found->second;
  }
  void markUsed(const std::string& id) override { calls.push_back("markUsed " + id); }
  void warmOpening(const std::string& id) override { calls.push_back("warm " + id); }
  void pushStage(const std::string& id) override { calls.push_back("stage " + id); }
  void pushDetail(const std::string& id) override { calls.push_back("detail " + id); }
  void pushRenew(const std::string& id) override { calls.push_back("renew " + id); }
};

const Instant kOpeningNow = Instant(std::chrono::seconds(1'800'000'000));

// The renewal time passed a day ago but the data is kept for another day, so an expired phone
// built here can still be renewed if renewable allows it.
models::CloudPhone openingPhone(models::DeviceStatus status, bool stored = false, bool renewable = false) {
  models::CloudPhone phone;
  phone.id = "ph_1";
  phone.status = status;
  phone.fromSnapshot = stored;
  // A phone shared by another account offers renewal only when its owner allows it.
  if (!renewable) phone.sharedFrom = models::SharedFrom{};
  phone.canRenew = renewable;
  phone.renews = kOpeningNow - std::chrono::hours(24);
  phone.retainedUntil = kOpeningNow + std::chrono::hours(24);  // its data is still kept
  return phone;
}

TEST(PhoneOpeningTest, OpenDeviceByState) {
  using S = models::DeviceStatus;
  // The full way to the stage when no hold steps in; the online, stored and offline lists below
  // are built from it.
  const std::vector<std::string> toStage{"holdForSetup", "holdForMaintenance", "markUsed ph_1", "warm ph_1",
                                             "stage ph_1"};
  struct Case {
    std::string name;
    models::CloudPhone phone;
    bool setupHolds = false;
    bool freshHolds = false;
    std::vector<std::string> calls;
  };
  auto withMarkUsed = [&](std::vector<std::string> tail) {
    tail.insert(tail.begin(), "markUsed ph_1");
    return tail;
  };
  std::vector<std::string> onlineCalls{"holdForSetup"};
  // A live phone is asked about setup twice: once when its state is looked at and once more on the
  // way to the stage.
  onlineCalls.insert(onlineCalls.end(), toStage.begin(), toStage.end());
  std::vector<std::string> storedCalls = toStage;
  std::vector<std::string> offlineCalls{"holdForSetup", "holdForSuspension"};
  // An offline phone is marked used before the way to the stage starts and again within it, so
  // markUsed ph_1 appears twice.
  for (auto& call : withMarkUsed(toStage)) offlineCalls.push_back(call);
  const std::vector<Case> cases{
      {"online", openingPhone(S::online), false, false, onlineCalls},
      {"reconnecting", openingPhone(S::reconnecting), false, false, onlineCalls},
      {"being set up", openingPhone(S::provisioning), true, false, {"holdForSetup"}},
      {"maintenance", openingPhone(S::maintenance), false, false, {"holdForSetup", "holdForFresh", "detail ph_1"}},
      {"maintenance, unsettled", openingPhone(S::maintenance), false, true, {"holdForSetup", "holdForFresh"}},
      {"expired, no renewal", openingPhone(S::expired), false, false, {"holdForSetup", "holdForFresh", "detail ph_1"}},
      {"expired, renewal",
       openingPhone(S::expired, false, true),
       false,
       false,
       {"holdForSetup", "holdForFresh", "renew ph_1"}},
      {"offline", openingPhone(S::offline), false, false, offlineCalls},
      // No viewer can run a suspended phone: the hold says why and nothing opens.
      {"suspended", openingPhone(S::suspended), false, false, {"holdForSetup", "holdForSuspension"}},
      // A stored-list phone in maintenance only gets the fresh hold's notice.
      {"stored, maintenance", openingPhone(S::maintenance, true), false, false, {"holdForFresh"}},
      {"stored, online", openingPhone(S::online, true), false, false, storedCalls},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpeningFakeApp app;
    app.setupHolds = c.setupHolds;
    app.freshHolds = c.freshHolds;
    // Listed under its id, so a lookup by id finds the same phone that openDevice is handed.
    app.list[c.phone.id] = c.phone;
    openDevice(app, c.phone, kOpeningNow);
    EXPECT_EQ(app.calls, c.calls);
  }
}

TEST(PhoneOpeningTest, OpenPhoneStopsAtAHoldAndOpensAnUnknownPhone) {
  OpeningFakeApp held;
  held.maintenanceHolds = true;
  openPhone(held, "ph_1");
  EXPECT_EQ(held.calls, (std::vector<std::string>{"holdForSetup", "holdForMaintenance"}));

  OpeningFakeApp unknown;
  // The list is empty, so a lookup gives null, and the stage must still be pushed.
  openPhone(unknown, "ph_gone");
  EXPECT_EQ(unknown.calls.back(), "stage ph_gone") << "its stage shows its own empty state";
}

}  // namespace
}  // namespace zelvo::shell
