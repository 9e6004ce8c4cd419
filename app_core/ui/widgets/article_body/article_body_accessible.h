#pragma once

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/widgets/article_body/article_document.h"

namespace zelvo::ui {

// What the body's accessible node asks of its view: the blocks in reading order, and what following a link does.
struct ArticleAccessibleHooks {
  std::function<std::vector<ArticleDocument::Item>()> blocks;
  std::function<void(const std::string& href)> follow;
};

// The accessible node of an article body drawn on one canvas: one child per block (a paragraph's text runs,
// headings with their level, links with a "click" action, pictures by their alt text), made when first asked for.
// The caller owns the returned reference and calls detachArticleBodyAccessible before the widget goes.
AtkObject* createArticleBodyAccessible(GtkWidget* widget, ArticleAccessibleHooks hooks);
// The blocks changed (a new layout, another theme, a picture arrived): the children are made anew when next asked.
void articleBodyAccessibleChanged(AtkObject* body);
void detachArticleBodyAccessible(AtkObject* body);

}  // namespace zelvo::ui
