/*
 * Chooses the scene that illustrates an article from words in its text, and works out the scene's
 * name, placement and colours. The text is lower-cased and searched for each keyword in table
 * order, and the first hit decides. Scene values also serve as indexes: allArticleScenes counts
 * through them and toString looks names up by them, so the enum, its count and kNames must stay in
 * step.
 */
#include "core/learn/article_scene.h"

#include <initializer_list>

#include "core/artwork/artwork_look.h"
#include "core/util/ascii_text.h"

namespace zelvo {
namespace {

// Keywords must be written in lower case, as the text is lowered before a case-sensitive search.
// They match inside words too, which lets "expir" cover both "expired" and "expiry".
struct KeywordGroup {
  std::initializer_list<std::string_view> keywords;
  ArticleScene scene;
};

// The order breaks ties: "auto-renew" before "renew", "setup" before "mac".
const KeywordGroup kGroups[] = {
    {{"region", "server", "location", "country"}, ArticleScene::region},
    {{"install", "apk", "own apps"}, ArticleScene::install},
    {{"first phone", "create", "new phone", "set up", "setup", "getting started"}, ArticleScene::firstPhone},
    {{"open and control", "control", "touch", "gesture"}, ArticleScene::control},
    {{"balance", "top-up", "top up", "topup", "wallet", "add money"}, ArticleScene::wallet},
    {{"auto-renew", "auto renew"}, ArticleScene::autoRenew},
    {{"renew", "expir", "subscription"}, ArticleScene::renew},
    {{"share", "sharing", "invite", "guest"}, ArticleScene::share},
    {{"transfer"}, ArticleScene::transfer},
    {{"password", "passkey", "sign-in", "sign in", "security", "two-factor"}, ArticleScene::security},
    {{"proxy", "proxies", "vpn"}, ArticleScene::proxy},
    {{"file", "upload", "download"}, ArticleScene::files},
    {{"keyboard", "typing", "clipboard", "copy"}, ArticleScene::keyboard},
    {{"screenshot", "camera", "photo"}, ArticleScene::screenshot},
    {{"speed", "latency", "lag", "smooth", "fps", "quality"}, ArticleScene::speed},
    {{"game", "gaming"}, ArticleScene::game},
    {{"android"}, ArticleScene::android},
    {{"windows", "desktop", "linux", "mac", "browser", "web"}, ArticleScene::desktop},
    {{"notification", "alert"}, ArticleScene::notification},
    {{"refund", "payment", "card", "invoice", "price"}, ArticleScene::card},
    {{"account", "profile"}, ArticleScene::account},
    {{"scan", "qr"}, ArticleScene::scan},
    {{"gift", "offer", "free", "trial", "sale"}, ArticleScene::gift},
    {{"network", "connection", "outage"}, ArticleScene::network},
    {{"storage", "space"}, ArticleScene::storage},
};

// Listed in the order of the enum's values, not by topic. A list that is too short still compiles
// and leaves empty names at its end, so a new scene needs its name added at the matching place.
constexpr std::array<std::string_view, kArticleSceneCount> kNames = {
    "firstPhone", "region",   "control", "install", "wallet",   "card",         "renew",   "autoRenew",
    "share",      "transfer", "security", "proxy",  "files",    "keyboard",     "screenshot", "speed",
    "game",       "android",  "desktop", "notification", "account", "scan",     "gift",    "network",
    "storage",    "release",  "feature", "notice",  "issue",    "guide",
};

}  // namespace

const std::array<ArticleScene, kArticleSceneCount>& allArticleScenes() {
  static const auto scenes = [] {
    std::array<ArticleScene, kArticleSceneCount> all{};
    // The cast relies on scene values running from 0 without gaps up to the count.
    for (int i = 0; i < kArticleSceneCount; ++i) all[i] = static_cast<ArticleScene>(i);
    return all;
  }();
  return scenes;
}

std::string toString(ArticleScene scene) {
  const auto index = static_cast<std::size_t>(scene);
  // The range check guards the array access: a value outside the enum, including a negative one
  // that turns huge as an unsigned index, reads as "guide".
  return "ArticleScene." + std::string(index < kNames.size() ? kNames[index] : "guide");
}

std::optional<ArticleScene> articleSceneForText(std::string_view text) {
  const std::string lower = asciiLower(text);
  for (const KeywordGroup& group : kGroups) {
    for (std::string_view keyword : group.keywords) {
      // Neither the number of hits nor their position in the text matters. "Share a new phone"
      // gives firstPhone, because that group stands before the one with "share".
      if (lower.find(keyword) != std::string::npos) return group.scene;
    }
  }
  return std::nullopt;
}

ScenePlacement placeScene(double width, double height) {
  // Written as a negation so that NaN is refused along with zero and negative widths, none of
  // which would give a usable scale to divide by below.
  if (!(width > 0)) return {};
  const double scale = width / kSceneBoardWidth;
  // The width alone sets the scale, and the offset is in board units, before scaling. At scale 2,
  // a box 40 higher than the scaled board gives an offset of 10, which is 20 once drawn. A lower
  // box gives a negative offset, so the board overhangs equally above and below.
  return {scale, (height / scale - kSceneBoardHeight) / 2};
}

SceneColors SceneColors::of(const theme::AppPalette& palette) {
  // The theme is stored with the colours because backdrop needs it later, when no palette is
  // passed in.
  const bool dark = palette.brightness == theme::Brightness::dark;
  const theme::Color paper = dark ? artwork::mix(palette.surface3, palette.textPrimary, 0.08) : palette.bg;
  return {dark, palette.surface1, paper, palette.textPrimary};
}

theme::Color SceneColors::backdrop(theme::Color tint) const {
  return artwork::mix(surface, tint, dark ? 0.16 : 0.13);
}

}  // namespace zelvo
