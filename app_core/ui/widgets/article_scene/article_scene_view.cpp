/*
 * Draws a scene through a stored painter, which scene, palette and style changes rebuild and
 * replace only when the new one would paint differently, the replacement then queueing a redraw.
 */
#include "ui/widgets/article_scene/article_scene_view.h"

#include <atk/atk.h>

#include "core/theme/app_colors.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {

ArticleSceneView::ArticleSceneView(ArticleScene scene, theme::Color tint)
    : painter_{scene, tint, SceneColors::of(theme::AppColors::palette())} {
  set_hexpand(true);
  set_vexpand(true);
  // Decorative: nothing for assistive technology.
  if (auto accessible = get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
  paletteWatch_ = onPaletteChanged([this] { readPalette(); });
}

void ArticleSceneView::setScene(ArticleScene scene, theme::Color tint) {
  update({scene, tint, SceneColors::of(theme::AppColors::palette())});
}

void ArticleSceneView::update(ScenePainter next) {
  // The new painter is compared with the old before it is stored; the other way round nothing
  // would differ.
  if (!next.shouldRepaint(painter_)) return;
  painter_ = next;
  queue_draw();
}

void ArticleSceneView::readPalette() {
  update({painter_.scene, painter_.tint, SceneColors::of(theme::AppColors::palette())});
}

void ArticleSceneView::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  readPalette();
}

bool ArticleSceneView::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  painter_.paint(canvas, get_allocated_width(), get_allocated_height());
  // True stops further handlers from drawing after this one.
  return true;
}

}  // namespace zelvo::ui
