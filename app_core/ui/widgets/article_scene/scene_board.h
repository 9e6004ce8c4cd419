#pragma once

#include <cairomm/context.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/learn/article_scene.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"

namespace zelvo::ui {

struct BoardPoint {
  double x = 0;
  double y = 0;
};

// left..right x top..bottom in board units.
struct BoardRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  BoardPoint centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
  BoardRect inset(double by) const { return {left + by, top + by, right - by, bottom - by}; }
  bool operator==(const BoardRect&) const = default;
};

// A colour and width to stroke with; caps and joins are always round.
struct StrokePaint {
  theme::Color color;
  double width = 1;
};

// The drawing kit of the article illustrations, over one paint call's context already scaled to board units
// (160 x 90). Flat style: tint halos, paper bodies with a thin ink outline, a flat shadow under each object.
// Every primitive leaves the context's state as it found it.
class SceneBoard {
 public:
  using Trace = std::function<void(const Cairo::RefPtr<Cairo::Context>&)>;

  SceneBoard(Cairo::RefPtr<Cairo::Context> canvas, double scale, theme::Color tint, theme::Color backdrop,
             theme::Color paper, theme::Color ink, bool dark);

  double scale() const { return scale_; }
  theme::Color tint() const { return tint_; }
  theme::Color backdrop() const { return backdrop_; }
  theme::Color paper() const { return paper_; }
  theme::Color ink() const { return ink_; }
  bool dark() const { return dark_; }

  // No stroke is drawn thinner than 0.9 logical pixels, however small the picture.
  StrokePaint stroke(theme::Color color, double width) const;
  StrokePaint line() const;  // the outline of every body
  theme::Color wash() const;
  theme::Color onColor() const;  // marks drawn on tint

  void blob(BoardPoint centre, double r);
  void shadow(const BoardRect& rect);
  void box(const BoardRect& rect, double radius, std::optional<theme::Color> paint = std::nullopt);
  void dot(BoardPoint centre, double r, std::optional<theme::Color> color = std::nullopt);
  void sparkle(BoardPoint centre, double r, std::optional<theme::Color> color = std::nullopt);
  void coin(BoardPoint centre);
  void lines(BoardPoint origin, const std::vector<double>& lengths, double gap = 4.2,
             std::optional<theme::Color> paint = std::nullopt);
  // The path `trace` adds, drawn as dashes measured along each of its contours.
  void dashed(const Trace& trace, const StrokePaint& paint, double on = 3, double off = 2.6);
  void arrowHead(BoardPoint tip, const StrokePaint& paint, double angle, double length);
  void corners(const BoardRect& rect, const StrokePaint& paint, double arm);
  void icon(const IconSpec& spec, BoardPoint centre, theme::Color color, double size, double width = 1.9);
  void badge(BoardPoint centre, const IconSpec& spec, double r);
  void card(BoardPoint centre, double size, double degrees, std::optional<theme::Color> paint = std::nullopt);
  void globe(BoardPoint centre, double r);
  BoardRect phone(const BoardRect& rect, const std::function<void(const BoardRect& screen)>& screen = {});
  void appGrid(const BoardRect& screen, int lit = -1, bool hole = false);
  // Adds (does not draw) a closed shield outline inside the rect.
  void shieldPath(const BoardRect& rect);
  void laptop();
  void calendar();
  void tap();
  void pin();

  // One composition per scene; a value without one draws the guide's open book.
  void draw(ArticleScene scene);

  // Plain shape helpers the compositions share.
  void fillCurrent(theme::Color color);
  void strokeCurrent(const StrokePaint& paint);
  void fillAndOutline(const Trace& trace, theme::Color color);
  void strokeLine(BoardPoint from, BoardPoint to, const StrokePaint& paint);
  void roundedRect(const BoardRect& rect, double radius);
  void oval(BoardPoint centre, double width, double height);
  void upperHalfOval(BoardPoint centre, double width, double height);
  // Quadratic curves, drawn as the cubic ones Cairo has: from the current point, or from `from`.
  void quadTo(BoardPoint control, BoardPoint to);
  void quadCurve(BoardPoint from, BoardPoint control, BoardPoint to);

 private:
  void drawRenew(const IconSpec& glyph);
  // Part of the oval's outline from angle `from` to `to`, clockwise, added to the path.
  void ovalArc(BoardPoint centre, double width, double height, double from, double to);

  Cairo::RefPtr<Cairo::Context> canvas_;
  double scale_;
  theme::Color tint_;
  theme::Color backdrop_;
  theme::Color paper_;
  theme::Color ink_;
  bool dark_;
};

}  // namespace zelvo::ui
