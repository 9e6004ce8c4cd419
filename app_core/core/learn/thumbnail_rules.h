#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/learn/article_scene.h"
#include "core/models/learn_records.h"
#include "core/theme/app_palette.h"
#include "core/theme/color.h"

namespace zelvo {

// The colour a thumbnail's scene is drawn in: a role of the current palette, or the fixed gold.
enum class SceneTint { gold, online, warning, error, textMuted };

// Gold stays gold in both themes; the roles take the palette's value.
theme::Color sceneTintColor(SceneTint tint, const theme::AppPalette& palette);

// The picture for the theme: none unless the record has both a light and a dark address.
std::optional<std::string> themedThumbnail(const std::optional<std::string>& light,
                                           const std::optional<std::string>& dark, bool darkTheme);

// Incidents show the issue scene whatever they say; other posts are chosen by their words, then by their kind.
ArticleScene newsSceneFor(const models::NewsPost& post);
SceneTint newsColorFor(const models::NewsPost& post);

// Guides are chosen by their words, then by their category's icon name.
ArticleScene guideSceneFor(const models::KbArticle& article, std::string_view icon);
SceneTint guideColorFor(std::string_view icon);

}  // namespace zelvo
