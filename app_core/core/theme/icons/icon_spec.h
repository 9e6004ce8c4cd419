#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/theme/icons/svg_path.h"

namespace zelvo {

// How one shape of an icon is painted.
enum class IconPaint {
  stroke,    // outline in the icon colour, round caps and joins
  fill,      // filled with the icon colour
  knockout,  // filled with the colour the icon stands on, hiding what lies under it
  tint,      // filled with the tint colour at 0.18 of its alpha
  shade,     // filled with the tint colour at 0.34 of its alpha
};

// "IconPaint.stroke" and so on.
std::string_view toString(IconPaint paint);

// A path given as SVG path data; read once, when the shape is made, and never changed.
class IconPathShape {
 public:
  IconPathShape(IconPaint paint, std::string data);

  IconPaint paint() const { return paint_; }
  const std::string& data() const { return data_; }
  // Empty when the data could not be read; then `error` says why and the shape draws nothing.
  const SvgPath& path() const { return path_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  IconPaint paint_;
  std::string data_;
  SvgPath path_;
  std::optional<std::string> error_;
};

// A rectangle with all four corners rounded by `radius`.
struct IconRectShape {
  IconPaint paint;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double radius = 0;
};

struct IconCircleShape {
  IconPaint paint;
  double cx = 0;
  double cy = 0;
  double radius = 0;
};

using IconShape = std::variant<IconPathShape, IconRectShape, IconCircleShape>;

IconPaint paintOf(const IconShape& shape);

// An icon as data: shapes painted first to last on a `size`-unit grid (x right, y down, origin top left).
// The app's icons are constants; where an icon's identity matters (two-tone variants) it is the constant's address.
struct IconSpec {
  std::vector<IconShape> shapes;
  double size = 24;
  double strokeWidth = 1.7;
};

// Short forms for writing icon data.
inline IconShape iconPath(IconPaint paint, std::string data) { return IconPathShape(paint, std::move(data)); }
inline IconShape iconRect(IconPaint paint, double x, double y, double width, double height, double radius = 0) {
  return IconRectShape{paint, x, y, width, height, radius};
}
inline IconShape iconCircle(IconPaint paint, double cx, double cy, double radius) {
  return IconCircleShape{paint, cx, cy, radius};
}

// Factor from grid units to pixels when the icon is drawn `pixels` wide.
inline double iconScale(const IconSpec& spec, double pixels) { return spec.size > 0 ? pixels / spec.size : 0; }

// The box around every shape's geometry in grid units (strokes not widened); none for an icon without shapes.
std::optional<PathBounds> iconBounds(const IconSpec& spec);

}  // namespace zelvo
