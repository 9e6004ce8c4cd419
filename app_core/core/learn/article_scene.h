#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"

namespace zelvo {

// The drawn illustrations of news posts and guides, in the order they are declared.
enum class ArticleScene {
  firstPhone,
  region,
  control,
  install,
  wallet,
  card,
  renew,
  autoRenew,
  share,
  transfer,
  security,
  proxy,
  files,
  keyboard,
  screenshot,
  speed,
  game,
  android,
  desktop,
  notification,
  account,
  scan,
  gift,
  network,
  storage,
  release,
  feature,
  notice,
  issue,
  guide,
};

inline constexpr int kArticleSceneCount = 30;

// Every scene, in declaration order.
const std::array<ArticleScene, kArticleSceneCount>& allArticleScenes();

// "ArticleScene.firstPhone" and so on.
std::string toString(ArticleScene scene);

// The scene whose keywords occur first in the text, by group order; plain substrings of the lower-cased text, so
// "discard" picks the card scene. None when nothing matches: callers have fallbacks of their own.
std::optional<ArticleScene> articleSceneForText(std::string_view text);

// The scene's 160 x 90 board laid into a box: scaled to the box's width and centred vertically.
struct ScenePlacement {
  double scale = 1;  // logical pixels per board unit
  double shiftY = 0;  // board units the board moves down; negative when the box is wider than 16:9
};
inline constexpr double kSceneBoardWidth = 160;
inline constexpr double kSceneBoardHeight = 90;
ScenePlacement placeScene(double width, double height);

// The plain colours a scene is painted with, read from a palette when its view is built.
struct SceneColors {
  bool dark = false;
  theme::Color surface;  // the palette's surface1
  theme::Color paper;    // body colour of drawn objects
  theme::Color ink;      // line and detail colour

  static SceneColors of(const theme::AppPalette& palette);
  // The picture's background: the surface drawn a little toward the tint.
  theme::Color backdrop(theme::Color tint) const;

  bool operator==(const SceneColors&) const = default;
};

}  // namespace zelvo
