/*
 * Works out what a learn article's thumbnail shows: the picture for the light or dark theme, the
 * scene and its tint, and the size. Both classes hand their base a function instead of finished
 * options, so the palette is looked up whenever that function runs. The optionsFor methods take
 * the palette as an argument, so they can also be called without a widget.
 */
#include "ui/widgets/news_thumbnail/news_thumbnail.h"

#include <utility>

#include "core/learn/thumbnail_rules.h"
#include "core/theme/app_colors.h"

namespace zelvo::ui {

NewsThumbnail::NewsThumbnail(models::NewsPost post, double width, double aspect, std::optional<double> radius)
    : ArticleThumbnail([post = std::move(post), width, aspect, radius] {
        // The function owns the moved post, because the constructor's argument is gone by the time
        // a later call needs it.
        return optionsFor(post, theme::AppColors::palette(), width, aspect, radius);
      }) {}

ArticleThumbnail::Options NewsThumbnail::optionsFor(const models::NewsPost& post, const theme::AppPalette& palette,
                                                    double width, double aspect, std::optional<double> radius) {
  const bool dark = palette.brightness == theme::Brightness::dark;
  return {themedThumbnail(post.thumbnailLight, post.thumbnailDark, dark), newsSceneFor(post),
          sceneTintColor(newsColorFor(post), palette), width, aspect, radius};
}

GuideThumbnail::GuideThumbnail(models::KbArticle article, std::string icon, double width, double aspect)
    : ArticleThumbnail([article = std::move(article), icon = std::move(icon), width, aspect] {
        return optionsFor(article, icon, theme::AppColors::palette(), width, aspect);
      }) {}

ArticleThumbnail::Options GuideThumbnail::optionsFor(const models::KbArticle& article, const std::string& icon,
                                                     const theme::AppPalette& palette, double width, double aspect) {
  const bool dark = palette.brightness == theme::Brightness::dark;
  // No corner radius is passed for a guide.
  return {themedThumbnail(article.thumbnailLight, article.thumbnailDark, dark), guideSceneFor(article, icon),
          sceneTintColor(guideColorFor(icon), palette), width, aspect, std::nullopt};
}

}  // namespace zelvo::ui
