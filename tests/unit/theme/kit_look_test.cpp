/*
 * Pins the drawing rules of small controls and of phone status marks to exact numbers, colours and
 * icons. Most inputs are plain values, so a test states a size, a flag or a palette and reads back
 * a measure or a colour without drawing anything. The phone tests build a `CloudPhone` or a `Plan`
 * and change one field at a time, which shows which condition wins when several hold. Colours are
 * compared with roles of the palette passed in, so a retuned palette does not break them, while
 * the literal measures must be changed together with the code.
 */
#include "core/theme/kit_look.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/phone_signs.h"

namespace zelvo::theme {
namespace {

using models::CloudPhone;
using models::DeviceStatus;

TEST(KitLook, CheckBoxMarkAndMeasures) {
  struct Case {
    bool value, partial;
    CheckMark mark;
  };
  const Case cases[] = {
      {false, false, CheckMark::none},
      {true, false, CheckMark::check},
      {false, true, CheckMark::bar},
      {true, true, CheckMark::check},  // ticked wins over partial
  };
  // A box counts as marked when either flag is set, whichever mark is drawn. With both set the
  // tick is shown, so the partial flag has no visible effect until the value is cleared.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << c.partial);
    EXPECT_EQ(checkMarkOf(c.value, c.partial), c.mark);
    EXPECT_EQ(isCheckBoxMarked(c.value, c.partial), c.value || c.partial);
  }
  // For a side of 16, 4.48 is 0.28 of the side and 11.52 is 0.72 of it. The tap area of 30 is
  // larger than the drawn box, so layout has to leave room around the box.
  EXPECT_DOUBLE_EQ(checkBoxRadius(16), 4.48);
  EXPECT_DOUBLE_EQ(checkMarkSize(16), 11.52);
  EXPECT_EQ(checkBoxTapSize(16), 30);
}

TEST(KitLook, CircleActionWashPerPaletteAndHover) {
  // Hovering adds 0.05 in both palettes: 0.06 becomes 0.11 and 0.075 becomes 0.125. The dark wash
  // is 0.015 stronger than the light one in either state.
  EXPECT_DOUBLE_EQ(circleActionWash(Brightness::light, false), 0.06);
  EXPECT_DOUBLE_EQ(circleActionWash(Brightness::light, true), 0.11);
  EXPECT_DOUBLE_EQ(circleActionWash(Brightness::dark, false), 0.075);
  EXPECT_DOUBLE_EQ(circleActionWash(Brightness::dark, true), 0.125);
}

TEST(KitLook, DividerInsetFollowsTheRowsIcons) {
  using enum GroupChild;
  struct Case {
    std::vector<GroupChild> children;
    double inset;
  };
  // The wide inset of 44 needs at least one row with an icon and no row or other child without
  // one. A single plain row among icon rows brings the divider back to 16, and so does an empty
  // group.
  const Case cases[] = {
      {{rowWithIcon, rowWithIcon}, 44},
      {{rowWithIcon, rowWithIcon, viewAll}, 44},  // the footer does not count
      {{rowWithIcon, rowWithoutIcon}, 16},
      {{rowWithIcon, other}, 16},
      {{viewAll}, 16},  // no row with an icon at all
      {{}, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children.size());
    EXPECT_DOUBLE_EQ(dividerInset(c.children), c.inset);
  }
}

TEST(KitLook, RowsAndHeaderMeasures) {
  EXPECT_DOUBLE_EQ(settingsRowMinHeight(true), 58);
  EXPECT_DOUBLE_EQ(settingsRowMinHeight(false), 48);
  EXPECT_DOUBLE_EQ(backChipOverhang(), 0);
  const auto& palette = AppPalette::light();
  // The accent is treated like no colour at all, so both give the primary text colour. The error
  // colour passes through, which keeps a destructive row recognisable.
  EXPECT_EQ(rowLabelColor(palette.accent, palette), palette.textPrimary);
  EXPECT_EQ(rowLabelColor(std::nullopt, palette), palette.textPrimary);
  EXPECT_EQ(rowLabelColor(palette.error, palette), palette.error);
}

TEST(KitLook, MeterSignalShimmerAndGlow) {
  // Values outside 0..1 are clamped, 1.4 to 1 and -0.2 to 0, while values inside pass unchanged.
  const std::pair<double, double> meter[] = {{1.4, 1}, {-0.2, 0}, {0.35, 0.35}, {1, 1}};
  for (const auto& [value, fraction] : meter) EXPECT_DOUBLE_EQ(meterFraction(value), fraction) << value;
  // The bars grow by 3 from 5, so bar i is 5 + 3 * i high: bar 3 gives 14.
  const double heights[] = {5, 8, 11, 14};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(signalBarHeight(i), heights[i]);
    EXPECT_FALSE(signalBarLit(i, 0));
    EXPECT_TRUE(signalBarLit(i, 4));
  }
  // Bars count from 0 and the level from 1, so bar i is lit when i is below the level. At level 2,
  // bar 1 is lit and bar 2 is not.
  EXPECT_TRUE(signalBarLit(1, 2));
  EXPECT_FALSE(signalBarLit(2, 2));
  // At both ends the centre lies outside 0..1, at -1.5 and 1.5.
  EXPECT_DOUBLE_EQ(shimmerCentre(0), -1.5);
  EXPECT_DOUBLE_EQ(shimmerCentre(1), 1.5);
  const auto& palette = AppPalette::dark();
  EXPECT_FALSE(statusDotGlows(palette.offline, palette));
  EXPECT_TRUE(statusDotGlows(palette.online, palette));
}

TEST(PhoneSigns, PlanIconTakesTheFirstMatchingWord) {
  struct Case {
    const char* id;
    const char* name;
    const IconSpec* icon;
  };
  // The id and the name are both searched, and letter case does not matter: "l1" says nothing, yet
  // "LITE" finds the sparkles. A plan that matches no word falls back to the cloud.
  const Case cases[] = {
      {"gaming-pro", "Gaming Pro", &icons::planGamepad},  // both: the gamepad comes first
      {"p2", "Pro", &icons::planBolt},
      {"l1", "LITE", &icons::planSparkles},
      {"standard", "Standard", &icons::planCloud},
      {"x", "Game", &icons::planGamepad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    models::Plan plan;
    plan.id = c.id;
    plan.name = c.name;
    // Addresses are compared, so `planIcon` must return a reference to the shared icon object; an
    // equal copy would fail here.
    EXPECT_EQ(&planIcon(plan), c.icon);
  }
}

TEST(PhoneSigns, ShareAndRenewSigns) {
  const auto& palette = AppPalette::dark();
  CloudPhone own;
  own.autoRenew = true;
  EXPECT_EQ(shareSignColor(own, palette), palette.online);
  EXPECT_EQ(&shareSignIcon(own), &icons::shareOut);
  EXPECT_TRUE(showsRenewSign(own));
  // The copy keeps `autoRenew` on, so only the listing can be what hides the renew sign. The
  // shared phone below is built the same way.
  CloudPhone listed = own;
  listed.listed = true;
  EXPECT_FALSE(showsRenewSign(listed));
  CloudPhone shared = own;
  // A default `SharedFrom` with no details filled in is enough to make the phone count as shared.
  shared.sharedFrom = models::SharedFrom{};
  EXPECT_EQ(shareSignColor(shared, palette), kSharedGold);
  EXPECT_EQ(&shareSignIcon(shared), &icons::shareIn);
  EXPECT_FALSE(showsRenewSign(shared)) << "automatic renewal on, but not the user's phone";
}

TEST(PhoneSigns, ConditionMarkOrder) {
  AppColors::setPalette(AppPalette::dark());
  const auto& palette = AppPalette::dark();
  const Instant now{};
  CloudPhone setting;
  setting.status = DeviceStatus::provisioning;
  setting.provisionProgress = 0;  // percent unknown
  auto mark = conditionMarkOf(setting, palette, now);
  EXPECT_EQ(mark.kind, ConditionMark::Kind::progressRing);
  EXPECT_DOUBLE_EQ(mark.fraction, 0);
  EXPECT_FALSE(mark.spins) << "an unknown percent shows an empty ring, not a spinning one";

  CloudPhone settling = setting;
  settling.settling = true;
  EXPECT_TRUE(conditionMarkOf(settling, palette, now).spins);

  // Being from a snapshot outranks provisioning: the same status and progress now give a muted dot
  // instead of a ring.
  CloudPhone snapshot = setting;
  snapshot.fromSnapshot = true;
  mark = conditionMarkOf(snapshot, palette, now);
  EXPECT_EQ(mark.kind, ConditionMark::Kind::dot);
  EXPECT_EQ(mark.color, palette.textMuted);

  CloudPhone starting;
  starting.status = DeviceStatus::starting;
  mark = conditionMarkOf(starting, palette, now);
  EXPECT_EQ(mark.kind, ConditionMark::Kind::spinningRing);
  EXPECT_DOUBLE_EQ(mark.strokeWidth, 1.6);

  CloudPhone offline;
  offline.status = DeviceStatus::offline;
  mark = conditionMarkOf(offline, palette, now);
  EXPECT_EQ(mark.kind, ConditionMark::Kind::dot);
  EXPECT_EQ(mark.color, palette.offline);
}

TEST(PhoneSigns, DotColoursFollowTheConditionsRoleInEitherPalette) {
  const Instant now{};
  struct Case {
    const char* what;
    DeviceStatus status;
    // A pointer to member names the role without a palette, so one table row can be read from the
    // dark and the light palette alike.
    Color AppPalette::*role;
  } const cases[] = {
      {"online", DeviceStatus::online, &AppPalette::online},
      {"reconnecting", DeviceStatus::reconnecting, &AppPalette::maintenance},
      {"maintenance", DeviceStatus::maintenance, &AppPalette::maintenance},
      {"offline", DeviceStatus::offline, &AppPalette::offline},
      {"suspended", DeviceStatus::suspended, &AppPalette::warning},
      {"expired", DeviceStatus::expired, &AppPalette::error},
  };
  for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (palette == &AppPalette::dark() ? " dark" : " light"));
      CloudPhone phone;
      phone.status = c.status;
      const ConditionMark mark = conditionMarkOf(phone, *palette, now);
      EXPECT_EQ(mark.kind, ConditionMark::Kind::dot);
      EXPECT_EQ(mark.color, (*palette).*c.role);
    }
    // If these two colours were equal, a reconnecting phone would look like an online one and the
    // table above would still pass.
    EXPECT_NE(palette->maintenance, palette->online);
  }
}

}  // namespace
}  // namespace zelvo::theme
