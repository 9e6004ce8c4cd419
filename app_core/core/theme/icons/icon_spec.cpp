/*
 * Turns icon data into things a painter can use: parsed paths, the paint of a shape and the box
 * around an icon. Paths are parsed once at construction, and bad data is kept as an error text
 * beside an empty path, so later calls work on the parsed result.
 */
#include "core/theme/icons/icon_spec.h"

#include <algorithm>

namespace zelvo {

std::string_view toString(IconPaint paint) {
  switch (paint) {
    case IconPaint::stroke: return "IconPaint.stroke";
    case IconPaint::fill: return "IconPaint.fill";
    case IconPaint::knockout: return "IconPaint.knockout";
    case IconPaint::tint: return "IconPaint.tint";
    case IconPaint::shade: return "IconPaint.shade";
  }
  // Reached only by a value outside the enum, which is then reported as stroke.
  return "IconPaint.stroke";
}

IconPathShape::IconPathShape(IconPaint paint, std::string data) : paint_(paint), data_(std::move(data)) {
  try {
    // Parses the member, because the parameter has already been moved from. Only SvgPathError is
    // caught; other exceptions leave the constructor.
    path_ = parseSvgPath(data_);
  } catch (const SvgPathError& error) {
    error_ = error.what();
  }
}

IconPaint paintOf(const IconShape& shape) {
  if (const auto* path = std::get_if<IconPathShape>(&shape)) return path->paint();
  if (const auto* rect = std::get_if<IconRectShape>(&shape)) return rect->paint;
  return std::get<IconCircleShape>(shape).paint;
}

std::optional<PathBounds> iconBounds(const IconSpec& spec) {
  std::optional<PathBounds> box;
  auto unite = [&box](const std::optional<PathBounds>& other) {
    if (!other) return;
    // The first box is copied rather than merged with a zero box, which would pull the origin into
    // the result.
    if (!box) {
      box = other;
      return;
    }
    box->left = std::min(box->left, other->left);
    box->top = std::min(box->top, other->top);
    box->right = std::max(box->right, other->right);
    box->bottom = std::max(box->bottom, other->bottom);
  };
  for (const IconShape& shape : spec.shapes) {
    if (const auto* path = std::get_if<IconPathShape>(&shape)) {
      unite(pathBounds(path->path()));
    } else if (const auto* rect = std::get_if<IconRectShape>(&shape)) {
      unite(PathBounds{rect->x, rect->y, rect->x + rect->width, rect->y + rect->height});
    } else if (const auto* circle = std::get_if<IconCircleShape>(&shape)) {
      unite(PathBounds{circle->cx - circle->radius, circle->cy - circle->radius, circle->cx + circle->radius,
                       circle->cy + circle->radius});
    }
  }
  return box;
}

}  // namespace zelvo
