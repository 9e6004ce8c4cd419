#pragma once

#include <optional>
#include <string>

#include "core/models/learn_records.h"
#include "core/theme/app_palette.h"
#include "ui/widgets/news_thumbnail/article_thumbnail.h"

namespace zelvo::ui {

// A news post's thumbnail: its picture for the theme over the scene its kind and words choose.
class NewsThumbnail : public ArticleThumbnail {
 public:
  NewsThumbnail(models::NewsPost post, double width, double aspect, std::optional<double> radius = std::nullopt);
  static Options optionsFor(const models::NewsPost& post, const theme::AppPalette& palette, double width,
                            double aspect, std::optional<double> radius);
};

// A guide's thumbnail: its picture for the theme over the scene its words or its category choose.
class GuideThumbnail : public ArticleThumbnail {
 public:
  GuideThumbnail(models::KbArticle article, std::string icon, double width, double aspect);
  static Options optionsFor(const models::KbArticle& article, const std::string& icon,
                            const theme::AppPalette& palette, double width, double aspect);
};

}  // namespace zelvo::ui
