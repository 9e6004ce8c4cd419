/*
 * Filters sort phones by status, renewal and sharing. The status filters must split the listed
 * statuses with no gap and no overlap, while the renewal filters leave shared phones out
 * altogether. Each check calls the matching function directly on a status or on a phone built in
 * place.
 */
#include "core/models/phone_filters.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

TEST(DeviceFilter, EveryStatusBelongsToExactlyOneFilter) {
  const std::pair<DeviceStatus, DeviceFilter> cases[] = {
      {DeviceStatus::provisioning, DeviceFilter::starting}, {DeviceStatus::starting, DeviceFilter::starting},
      {DeviceStatus::online, DeviceFilter::running},        {DeviceStatus::reconnecting, DeviceFilter::running},
      {DeviceStatus::suspended, DeviceFilter::stopped},     {DeviceStatus::stopping, DeviceFilter::stopped},
      {DeviceStatus::offline, DeviceFilter::stopped},       {DeviceStatus::expired, DeviceFilter::expired},
      {DeviceStatus::maintenance, DeviceFilter::maintenance}, {DeviceStatus::upgrading, DeviceFilter::maintenance},
  };
  for (const auto& [status, filter] : cases) {
    SCOPED_TRACE(status.name());
    EXPECT_EQ(deviceFilterOf(status), filter);
    int matching = 0;
    // Counting over the whole filter table catches both mistakes: a status no filter takes gives
    // 0, and one taken twice gives 2.
    for (const auto& entry : kDeviceFilters.values) matching += matches(entry.value, status) ? 1 : 0;
    EXPECT_EQ(matching, 1);
  }
}

TEST(RenewFilter, OwnPhonesOnly) {
  CloudPhone own{.id = "p"};
  // Auto-renew is on by default, so an untouched phone already matches.
  EXPECT_TRUE(matches(RenewFilter::on, own));
  EXPECT_FALSE(matches(RenewFilter::off, own));
  own.autoRenew = false;
  EXPECT_TRUE(matches(RenewFilter::off, own));

  CloudPhone shared = own;
  shared.sharedFrom = SharedFrom{.id = "s"};
  // Neither value may match, so "off" is not simply the opposite of "on" for a shared phone.
  for (bool autoRenew : {true, false}) {
    shared.autoRenew = autoRenew;
    EXPECT_FALSE(matches(RenewFilter::on, shared));
    EXPECT_FALSE(matches(RenewFilter::off, shared));
  }
  EXPECT_TRUE(matches(ShareFilter::sharedWithMe, shared));
  own.shareCount = 2;
  EXPECT_TRUE(matches(ShareFilter::sharedByMe, own));
  EXPECT_FALSE(matches(ShareFilter::sharedWithMe, own));
}

}  // namespace
}  // namespace zelvo::models
