#include "ui/screens/support/article_screen.h"

#include "core/platform/site.h"
#include "core/theme/app_text.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

ArticleScreen::ArticleScreen(ArticleKind kind, std::string slug)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), kind_(kind), slug_(std::move(slug)) {
  title_.set_text(kind_ == ArticleKind::guide ? Site::kbArticle(slug_) : Site::newsPost(slug_));
  title_.set_selectable(true);
  title_.set_line_wrap(true);
  applyTextStyle(title_, theme::AppText::body());
  title_.set_margin_start(24);
  title_.set_margin_top(24);
  title_.set_margin_end(24);
  title_.set_xalign(0);
  pack_start(title_, false, false);
  show_all();
}

std::optional<std::pair<ArticleKind, std::string>> ArticleScreen::fromUrl(const std::string& address) {
  auto article = articleFromAddress(address);
  if (!article) return std::nullopt;
  return std::pair{article->kind, article->slug};
}

}  // namespace zelvo::ui
