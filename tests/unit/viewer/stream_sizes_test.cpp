// The stream-size rules: presets at the phones' shape, even heights, which stored sizes count as chosen, when a
// viewer sets the default size first, and when a session may be asked for before the phone is opened.

#include "core/viewer/stream_sizes.h"

#include <gtest/gtest.h>

namespace zelvo::viewer {
namespace {

TEST(StreamSizes, PresetsAtTheHostAspectWithEvenHeights) {
  EXPECT_DOUBLE_EQ(hostAspect(), 2.2222222222222223);
  // Heights are rounded by halves and then doubled, which keeps them even. At 20 / 9, 240 gives
  // 533.33, whose half 266.67 becomes 267 and so 534; 480 gives 1066.67, whose half 533.33 becomes
  // 533 and so 1066.
  EXPECT_EQ(quickStreamSizes(), (std::array<StreamSizePreset, 4>{{{"240p", {240, 534}},
                                                                  {"480p", {480, 1066}},
                                                                  {"720p", {720, 1600}},
                                                                  {"1080p", {1080, 2400}}}}));
  struct Case {
    std::int64_t width;
    double aspect;
    std::int64_t height;
  };
  // 100 x 1.25 / 2 = 62.5 and 1 x 1 / 2 = 0.5 round away from zero; 3 x 1.5 / 2 = 2.25 rounds down.
  const Case cases[] = {{480, hostAspect(), 1066}, {240, hostAspect(), 534}, {100, 1.25, 126}, {3, 1.5, 4},
                        {1, 1.0, 2}, {0, hostAspect(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(streamSizeFor(c.width, c.aspect), (StreamSize{c.width, c.height}));
  }
}

TEST(StreamSizes, AllowedSizesAndTheDefaultSetBeforeASession) {
  // Takes the two sides separately so that a phone with only one of them stored can be built.
  auto phoneSized = [](std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
    models::CloudPhone phone{.id = "p", .name = "Phone"};
    phone.stream.width = width;
    phone.stream.height = height;
    return phone;
  };
  struct Case {
    const char* what;
    models::CloudPhone phone;
    bool allowed;
  };
  // A size counts as chosen when both sides are stored and the smaller one is a preset's width.
  // The other side is free, so 480 x 640 passes, while 600 x 1334 has the phones' shape and still
  // fails.
  const Case cases[] = {
      {"nothing stored", phoneSized(std::nullopt, std::nullopt), false},
      {"width only", phoneSized(480, std::nullopt), false},
      {"a preset", phoneSized(720, 1600), true},
      {"a preset turned (smaller side counts)", phoneSized(1600, 720), true},
      {"any shape at a preset width", phoneSized(480, 640), true},
      {"not a preset", phoneSized(600, 1334), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(streamSizeAllowed(c.phone), c.allowed);
    // For the user's own phone the two rules are opposites: a default is set exactly when the
    // stored size does not count.
    EXPECT_EQ(defaultResolutionFor(&c.phone, true).has_value(), !c.allowed);
    EXPECT_FALSE(defaultResolutionFor(&c.phone, false)) << "the service takes no stream settings";
  }
  // The default is the 480p preset, also for a phone with nothing stored.
  EXPECT_EQ(defaultResolutionFor(&cases[0].phone, true), (StreamSize{480, 1066}));
  // Unsized like the first case, so the sharing alone is what turns the default off.
  models::CloudPhone shared = phoneSized(std::nullopt, std::nullopt);
  shared.sharedFrom = models::SharedFrom{};
  EXPECT_FALSE(defaultResolutionFor(&shared, true)) << "the owner sets a shared phone's size";
  EXPECT_FALSE(defaultResolutionFor(nullptr, true));
}

TEST(StreamSizes, ASessionIsAskedEarlyOnlyForAPhoneThatCanStreamAtAChosenSize) {
  // A fixed moment, so the windows below lie before or around it whatever day the test runs.
  const Instant now = Instant(std::chrono::hours(24 * 365 * 50));
  auto phoneWith = [](models::DeviceStatus status, bool sized) {
    models::CloudPhone phone{.id = "p", .name = "Phone", .status = status};
    if (sized) {
      phone.stream.width = 720;
      phone.stream.height = 1600;
    }
    return phone;
  };
  // The status says online while the window spans now, so the refusal has to come from the window
  // alone.
  models::CloudPhone inWindow = phoneWith(models::DeviceStatus::online, true);
  inWindow.maintenance = models::MaintenanceWindow{now - std::chrono::minutes(5), now + std::chrono::minutes(5), "", {}};
  // The same phone with a window that ended an hour ago; an old window left on the phone must not
  // block it.
  models::CloudPhone windowOver = inWindow;
  windowOver.maintenance = models::MaintenanceWindow{now - std::chrono::hours(2), now - std::chrono::hours(1), "", {}};
  models::CloudPhone sharedUnsized = phoneWith(models::DeviceStatus::online, false);
  sharedUnsized.sharedFrom = models::SharedFrom{"s1", "owner@example.test"};
  struct Case {
    const char* what;
    models::CloudPhone phone;
    bool withSettings;     // the service carries per-phone stream settings
    bool withoutSettings;  // it does not
  };
  // Status and window decide first, and reconnecting counts as able to stream. The size matters in
  // one row only: where the service takes settings, an own phone without a size gets its default
  // before a session is asked for. A shared phone gets no default, so it has nothing to wait for.
  const Case cases[] = {
      {"online at a chosen size", phoneWith(models::DeviceStatus::online, true), true, true},
      {"reconnecting", phoneWith(models::DeviceStatus::reconnecting, true), true, true},
      {"starting", phoneWith(models::DeviceStatus::starting, true), false, false},
      {"stopping", phoneWith(models::DeviceStatus::stopping, true), false, false},
      {"offline", phoneWith(models::DeviceStatus::offline, true), false, false},
      {"in maintenance", phoneWith(models::DeviceStatus::maintenance, true), false, false},
      {"online inside a maintenance window", inWindow, false, false},
      {"online after a maintenance window", windowOver, true, true},
      {"own, no size chosen", phoneWith(models::DeviceStatus::online, false), false, true},
      {"shared, no size chosen", sharedUnsized, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mayAskSessionEarly(c.phone, true, now), c.withSettings);
    EXPECT_EQ(mayAskSessionEarly(c.phone, false, now), c.withoutSettings);
  }
}

}  // namespace
}  // namespace zelvo::viewer
