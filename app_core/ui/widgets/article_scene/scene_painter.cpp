/*
 * Fills the given box with the backdrop, then fits a SceneBoard over it and lets that draw the
 * scene.
 */
#include "ui/widgets/article_scene/scene_painter.h"

#include "ui/widgets/article_scene/scene_board.h"

namespace zelvo::ui {

void ScenePainter::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const {
  // Written as a negated test so that a NaN size is turned away along with zero and negative ones.
  if (!(width > 0 && height > 0)) return;
  const theme::Color backdrop = colors.backdrop(tint);
  canvas->save();
  canvas->set_source_rgba(backdrop.red, backdrop.green, backdrop.blue, backdrop.alpha);
  canvas->rectangle(0, 0, width, height);
  canvas->fill();
  const ScenePlacement place = placeScene(width, height);
  canvas->scale(place.scale, place.scale);
  // Coming after the scale, this shift is in board units, not in pixels.
  canvas->translate(0, place.shiftY);
  SceneBoard board(canvas, place.scale, tint, backdrop, colors.paper, colors.ink, colors.dark);
  board.draw(scene);
  // A cairo path is not part of the saved state, so restore() alone would leave the last one
  // behind for the caller.
  canvas->begin_new_path();
  canvas->restore();
}

bool ScenePainter::shouldRepaint(const ScenePainter& old) const {
  return scene != old.scene || tint != old.tint || colors != old.colors;
}

}  // namespace zelvo::ui
