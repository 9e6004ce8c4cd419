#pragma once

#include <gtkmm/drawingarea.h>

#include "core/learn/article_scene.h"
#include "core/theme/color.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/article_scene/scene_painter.h"

namespace zelvo::ui {

// A drawn article illustration filling whatever box its parent gives it. It reads the palette when built and
// again on a theme switch, repainting only when something it shows changed. Decorative:
// nothing for accessibility.
class ArticleSceneView : public Gtk::DrawingArea {
 public:
  ArticleSceneView(ArticleScene scene, theme::Color tint);

  void setScene(ArticleScene scene, theme::Color tint);
  const ScenePainter& painter() const { return painter_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;

 private:
  void update(ScenePainter next);
  void readPalette();

  ScenePainter painter_;
  ScopedConnection paletteWatch_;
};

}  // namespace zelvo::ui
