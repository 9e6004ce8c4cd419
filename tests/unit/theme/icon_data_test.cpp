#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/duo_icons.h"

namespace zelvo {
namespace {

struct Named {
  const char* name;
  const IconSpec* icon;
};

// The row keys in the order rows list them, then the drawer's own keys.
const std::vector<Named>& rowKeys() {
  static const std::vector<Named> keys = {
      {"shield", &icons::shield},   {"phone", &icons::phone},       {"scanFrame", &icons::scanFrame},
      {"sparkles", &icons::sparkles}, {"sliders", &icons::sliders}, {"bell", &icons::bell},
      {"headset", &icons::headset}, {"book", &icons::book},         {"signal", &icons::signal},
      {"link", &icons::link},       {"trash", &icons::trash},       {"wallet", &icons::wallet},
      {"clock", &icons::clock},     {"document", &icons::document}, {"lock", &icons::lock},
      {"chat", &icons::chat},       {"pencil", &icons::pencil},     {"flag", &icons::flag},
      {"tag", &icons::tag},         {"picture", &icons::picture},   {"key", &icons::key},
      {"card", &icons::card},       {"download", &icons::download}, {"folder", &icons::folder},
      {"calendar", &icons::calendar}, {"people", &icons::people},   {"send", &icons::send},
  };
  return keys;
}

const std::vector<Named>& drawerKeys() {
  static const std::vector<Named> keys = {
      {"shield", &icons::shield},       {"screenshot", &icons::screenshot}, {"keyboard", &icons::keyboard},
      {"soundOn", &icons::soundOn},     {"soundOff", &icons::soundOff},     {"volumeUp", &icons::volumeUp},
      {"volumeDown", &icons::volumeDown}, {"disconnect", &icons::disconnect},
  };
  return keys;
}

// Every shared icon and every variant: the path data reads, and the drawing stays on the 24 grid.
TEST(AppIcons, EveryIconAndVariantReadsAndFitsTheGrid) {
  std::vector<std::pair<std::string, const IconSpec*>> all;
  for (const auto& [name, icon] : rowKeys()) {
    all.emplace_back(name, icon);
    all.emplace_back(std::string(name) + " (row variant)", DuoIcons::forRow(*icon));
  }
  for (const auto& [name, icon] : drawerKeys()) {
    all.emplace_back(name, icon);
    all.emplace_back(std::string(name) + " (drawer variant)", DuoIcons::forDrawer(*icon));
  }
  for (const auto& [name, icon] : all) {
    SCOPED_TRACE(name);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size, 24);
    EXPECT_EQ(icon->strokeWidth, 1.7);
    ASSERT_FALSE(icon->shapes.empty());
    for (const IconShape& shape : icon->shapes) {
      if (const auto* path = std::get_if<IconPathShape>(&shape)) {
        EXPECT_FALSE(path->error()) << path->data() << ": " << path->error().value_or("");
        EXPECT_FALSE(path->path().empty()) << path->data();
      }
    }
    const auto box = iconBounds(*icon);
    ASSERT_TRUE(box);
    const double margin = icon->strokeWidth / 2;
    EXPECT_GE(box->left - margin, 0);
    EXPECT_GE(box->top - margin, 0);
    EXPECT_LE(box->right + margin, 24);
    EXPECT_LE(box->bottom + margin, 24);
  }
}

TEST(DuoIcons, EveryKeyHasItsOwnVariant) {
  std::set<const IconSpec*> rowVariants;
  for (const auto& [name, icon] : rowKeys()) {
    SCOPED_TRACE(name);
    const IconSpec* variant = DuoIcons::forRow(*icon);
    ASSERT_NE(variant, nullptr);
    EXPECT_NE(variant, icon);
    rowVariants.insert(variant);
  }
  EXPECT_EQ(rowVariants.size(), 27u);
  std::set<const IconSpec*> drawerVariants;
  for (const auto& [name, icon] : drawerKeys()) {
    SCOPED_TRACE(name);
    const IconSpec* variant = DuoIcons::forDrawer(*icon);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(rowVariants.count(variant), 0u);
    drawerVariants.insert(variant);
  }
  EXPECT_EQ(drawerVariants.size(), 8u);
}

TEST(DuoIcons, LookupIsByIdentity) {
  // Equal content, another object: no variant.
  const IconSpec copyOfBell = icons::bell;
  EXPECT_EQ(DuoIcons::forRow(copyOfBell), nullptr);
  EXPECT_EQ(DuoIcons::forDrawer(copyOfBell), nullptr);
  // The drawer has its own shield; the row keeps the half-shaded one.
  EXPECT_NE(DuoIcons::forDrawer(icons::shield), DuoIcons::forRow(icons::shield));
  EXPECT_EQ(DuoIcons::forRow(icons::shield)->shapes.size(), 3u);
  // Not a drawer key: the drawer falls back to the row variant.
  EXPECT_EQ(DuoIcons::forDrawer(icons::bell), DuoIcons::forRow(icons::bell));
  // Drawer-only keys have no row variant.
  EXPECT_EQ(DuoIcons::forRow(icons::keyboard), nullptr);
  // Variants are not keys.
  for (const auto& [name, icon] : rowKeys()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DuoIcons::forRow(*DuoIcons::forRow(*icon)), nullptr);
    EXPECT_EQ(DuoIcons::forDrawer(*DuoIcons::forRow(*icon)), nullptr);
  }
}

TEST(DuoIcons, VariantsAddSoftAreasUnderTheKeysStrokes) {
  // The sliders' variant keeps the key's order and puts a shade between each knockout and its ring.
  const IconSpec& variant = *DuoIcons::forRow(icons::sliders);
  std::vector<IconPaint> paints;
  for (const IconShape& shape : variant.shapes) {
    paints.push_back(paintOf(shape));
  }
  using enum IconPaint;
  EXPECT_EQ(paints, (std::vector<IconPaint>{stroke, knockout, shade, stroke, stroke, knockout, shade, stroke}));
}

TEST(IconSpecTest, PaintNamesAndScale) {
  EXPECT_EQ(toString(IconPaint::stroke), "IconPaint.stroke");
  EXPECT_EQ(toString(IconPaint::shade), "IconPaint.shade");
  EXPECT_EQ(iconScale(icons::bell, 48), 2);
  EXPECT_EQ(iconScale(icons::bell, 18), 0.75);
  // A shape whose data cannot be read keeps the reason and draws nothing.
  const IconPathShape bad(IconPaint::stroke, "M1 2L3");
  EXPECT_TRUE(bad.path().empty());
  ASSERT_TRUE(bad.error());
  EXPECT_NE(bad.error()->find("too few numbers"), std::string::npos);
  // Boxes cover rectangles and circles as well as paths.
  const IconSpec mixed{{iconRect(IconPaint::fill, 2, 3, 4, 5), iconCircle(IconPaint::fill, 20, 20, 2),
                        iconPath(IconPaint::stroke, "M1 10h2")}};
  EXPECT_EQ(iconBounds(mixed), (PathBounds{1, 3, 22, 22}));
  EXPECT_EQ(iconBounds(IconSpec{}), std::nullopt);
}

}  // namespace
}  // namespace zelvo
