/*
 * Chooses the drawn scene and its tint for a news post or guide, and the uploaded picture that
 * fits the theme. Scene choice runs from the most specific rule to a default, so the order of the
 * tests matters. Tints stay symbolic until sceneTintColor resolves them against a palette.
 */
#include "core/learn/thumbnail_rules.h"

#include "core/artwork/artwork_look.h"

namespace zelvo {

theme::Color sceneTintColor(SceneTint tint, const theme::AppPalette& palette) {
  switch (tint) {
    case SceneTint::gold: return artwork::kGold;
    case SceneTint::online: return palette.online;
    case SceneTint::warning: return palette.warning;
    case SceneTint::error: return palette.error;
    case SceneTint::textMuted: break;
  }
  return palette.textMuted;
}

std::optional<std::string> themedThumbnail(const std::optional<std::string>& light,
                                           const std::optional<std::string>& dark, bool darkTheme) {
  // With a light address but an empty dark one the result is none in both themes, so switching
  // theme cannot make the picture come and go.
  if (!light || !dark || light->empty() || dark->empty()) return std::nullopt;
  return darkTheme ? dark : light;
}

ArticleScene newsSceneFor(const models::NewsPost& post) {
  if (post.kind == "issue") return ArticleScene::issue;
  // The space keeps the end of the title and the start of the slug from forming a keyword
  // together.
  if (const auto scene = articleSceneForText(post.title + " " + post.slug)) return *scene;
  if (post.kind == "release") return ArticleScene::release;
  if (post.kind == "notice") return ArticleScene::notice;
  return ArticleScene::feature;
}

SceneTint newsColorFor(const models::NewsPost& post) {
  if (post.kind == "release" || post.kind == "feature") return SceneTint::gold;
  if (post.kind != "issue") return SceneTint::textMuted;
  if (post.state == "resolved") return SceneTint::online;
  if (post.state == "monitoring") return SceneTint::warning;
  // Any other state of an issue, including an unknown one, counts as an error.
  return SceneTint::error;
}

ArticleScene guideSceneFor(const models::KbArticle& article, std::string_view icon) {
  if (const auto scene = articleSceneForText(article.title + " " + article.slug)) return *scene;
  if (icon == "flag") return ArticleScene::firstPhone;
  if (icon == "phone") return ArticleScene::control;
  if (icon == "people") return ArticleScene::share;
  if (icon == "billing") return ArticleScene::wallet;
  if (icon == "account") return ArticleScene::account;
  // "wrench" has no scene of its own and ends here, though guideColorFor gives it a tint.
  return ArticleScene::guide;
}

SceneTint guideColorFor(std::string_view icon) {
  if (icon == "phone" || icon == "people") return SceneTint::online;
  if (icon == "billing" || icon == "account") return SceneTint::warning;
  if (icon == "wrench") return SceneTint::textMuted;
  return SceneTint::gold;
}

}  // namespace zelvo
