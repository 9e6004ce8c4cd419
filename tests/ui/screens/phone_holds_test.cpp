/*
 * Checks the hold functions, which return true and show a toast when a phone can't be used yet,
 * and otherwise return false and show nothing. One test reads the toast options built from a
 * hold's tone; the other calls the functions in a real window with fixed phone data. The current
 * toast is shared state, so it is dismissed before its absence is checked again.
 */
#include "ui/screens/device_stage/phone_holds.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../widgets/modal_test_support.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"

namespace zelvo::ui {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using theme::AppColors;

// Answers from plain fields that a test flips between calls. onChange drops its callback, so a
// flipped field is noticed by the next call and not announced.
class FixedPhones final : public models::PhoneListSource {
 public:
  const std::vector<CloudPhone>& phones() const override { return list; }
  bool phoneSettled(const CloudPhone&) const override { return settled; }
  bool firstLoadFailed() const override { return failed; }
  ScopedConnection onChange(std::function<void()>) override { return {}; }

  std::vector<CloudPhone> list;
  bool settled = true;
  bool failed = false;
};

CloudPhone phoneIn(DeviceStatus status) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.status = status;
  return phone;
}

TEST(PhoneHoldsTest, HoldToastsCarryTheClockAndTheirColour) {
  const auto setup = holdToastOptions({"x", models::PhoneHold::Tone::accent});
  EXPECT_EQ(setup.icon, &icons::clock);
  EXPECT_EQ(setup.accent, AppColors::accent());
  EXPECT_FALSE(setup.actionLabel) << "opens nothing";
  // Compared with a default-built ToastOptions, so changing the shared default keeps this true
  // while a duration of the hold's own would fail.
  EXPECT_EQ(setup.duration, ToastOptions{}.duration);
  const auto maintenance = holdToastOptions({"x", models::PhoneHold::Tone::maintenance});
  EXPECT_EQ(maintenance.icon, &icons::clock);
  EXPECT_EQ(maintenance.accent, AppColors::maintenance());
}

TEST(PhoneHoldsTest, EachCheckShowsItsToastOnlyWhenItHolds) {
  test::VirtualTime time;
  test_support::ModalWindow w(640, 420);
  ClockScope clockScope(w.window, &time.clock);
  const CloudPhone settingUp = phoneIn(DeviceStatus::provisioning);
  const CloudPhone running = phoneIn(DeviceStatus::online);
  const CloudPhone inMaintenance = phoneIn(DeviceStatus::maintenance);

  EXPECT_FALSE(holdForSetup(w.navigator, &running));
  EXPECT_FALSE(holdForSetup(w.navigator, nullptr));
  // One look covers both calls above: neither the running phone nor the null one may leave a
  // toast.
  EXPECT_EQ(Toast::current(), nullptr);
  EXPECT_TRUE(holdForSetup(w.navigator, &settingUp));
  EXPECT_EQ(test::shownToastText(), "Your phone is still being set up. It opens when it's ready.");
  test::settle(w.window);
  test::saveScreenshot(w.window, "hold_for_setup");
  // Left up, the setup toast would fail the null check after the next refusal.
  Toast::dismiss();

  EXPECT_FALSE(holdForMaintenance(w.navigator, &running));
  EXPECT_EQ(Toast::current(), nullptr);
  EXPECT_TRUE(holdForMaintenance(w.navigator, &inMaintenance));
  EXPECT_EQ(test::shownToastText(), "Work phone is in maintenance. Back soon.");
  test::settle(w.window);
  test::saveScreenshot(w.window, "hold_for_maintenance");
  Toast::dismiss();

  FixedPhones phones;
  EXPECT_FALSE(holdForFresh(w.navigator, &running, phones)) << "a settled phone passes";
  EXPECT_FALSE(holdForFresh(w.navigator, nullptr, phones));
  EXPECT_EQ(Toast::current(), nullptr);
  phones.settled = false;
  EXPECT_TRUE(holdForFresh(w.navigator, &running, phones));
  EXPECT_EQ(test::shownToastText(), "Checking this phone. One moment.");
  // settled is still false, so this shows that a failed first load decides the wording. The
  // earlier toast is still up and has to give way.
  phones.failed = true;
  EXPECT_TRUE(holdForFresh(w.navigator, &running, phones));
  EXPECT_EQ(test::shownToastText(), "Couldn't reach your phones. Check the connection, then try again.");
  Toast::dismiss();
  EXPECT_FALSE(holdForFresh(w.navigator, &running)) << "no phone list above: nothing to check against";
  EXPECT_EQ(Toast::current(), nullptr);
}

}  // namespace
}  // namespace zelvo::ui
