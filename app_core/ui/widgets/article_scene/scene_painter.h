#pragma once

#include <cairomm/context.h>

#include "core/learn/article_scene.h"
#include "core/theme/color.h"

namespace zelvo::ui {

// Paints one scene into a box of any shape: the backdrop fills it, the board spans its width, centred vertically.
// Holds only plain values, so a new painter with the same inputs asks for no repaint.
struct ScenePainter {
  ArticleScene scene = ArticleScene::guide;
  theme::Color tint;
  SceneColors colors;

  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const;
  bool shouldRepaint(const ScenePainter& old) const;
};

}  // namespace zelvo::ui
