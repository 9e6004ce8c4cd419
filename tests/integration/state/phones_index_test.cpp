#include <gtest/gtest.h>

#include "core/api/realtime/realtime_event.h"
#include "integration/state/app_state_fixture.h"

namespace zelvo::test {
namespace {

// The list finds phones by id through an index; removals shift positions, and every lookup must still be right.
class PhonesIndexTest : public AppStateFixture {
 protected:
  void expectEveryPhoneFound() {
    for (const models::CloudPhone& phone : state->phones().devices()) {
      const models::CloudPhone* found = state->phones().deviceOrNull(phone.id);
      ASSERT_NE(found, nullptr) << phone.id;
      EXPECT_EQ(found, &phone);
    }
  }
};

TEST_F(PhonesIndexTest, LookupsStayRightThroughRemovalsAndReloads) {
  signInDemo();
  ASSERT_EQ(state->phones().devices().size(), 12u);
  expectEveryPhoneFound();

  state->phones().forget("ph_work");  // the first phone: every other position shifts
  EXPECT_EQ(state->phones().deviceOrNull("ph_work"), nullptr);
  expectEveryPhoneFound();

  // A phone the service has no more leaves on the next load; a new one joins at the end.
  cloud.phones().remove("ph_tablet");
  runTask(state->phones().loadDevices());
  EXPECT_EQ(state->phones().deviceOrNull("ph_tablet"), nullptr);
  ASSERT_NE(state->phones().deviceOrNull("ph_work"), nullptr);
  expectEveryPhoneFound();
  EXPECT_EQ(state->phones().devices().size(), 11u);

  // Realtime events reach the right record.
  state->handleRealtimeEvent(api::parseRealtimeEvent(
      {{"type", "device.state"}, {"device_id", "ph_test"}, {"state", "starting"}}));
  EXPECT_EQ(state->phones().deviceOrNull("ph_test")->status, models::DeviceStatus::starting);
}

TEST_F(PhonesIndexTest, AThousandPhonesLoadPageByPage) {
  cloud.phones().setPageSize(100);
  fakecloud::seedMorePhones(cloud.phones(), 1000);
  signInDemo();
  EXPECT_EQ(state->phones().devices().size(), 1012u);
  expectEveryPhoneFound();
  // The extra phones' list rows carry their subscriptions: no detail read per phone.
  EXPECT_LT(cloud.requestsTo("GET", "/v1/devices/{phone}").size(), 20u);
  const models::CloudPhone* last = state->phones().deviceOrNull("ph_more_1000");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "Farm phone 1000");
}

}  // namespace
}  // namespace zelvo::test
