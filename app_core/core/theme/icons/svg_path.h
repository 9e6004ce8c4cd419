#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

struct PathPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PathPoint&) const = default;
};

// The few drawing verbs every path is reduced to; coordinates are absolute.
enum class PathVerb { moveTo, lineTo, quadTo, cubicTo, close };

struct PathCommand {
  PathVerb verb = PathVerb::moveTo;
  // moveTo/lineTo: [0] is the point; quadTo: control, end; cubicTo: control 1, control 2, end; close: unused.
  std::array<PathPoint, 3> points{};

  PathPoint end() const;
  bool operator==(const PathCommand&) const = default;
};

using SvgPath = std::vector<PathCommand>;

// Path data the reader cannot use; `offset` is where in the text the fault was noticed.
class SvgPathError : public std::runtime_error {
 public:
  SvgPathError(const std::string& what, std::size_t offset);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Reads SVG path data (M L H V C S Q T A Z in both cases). Elliptical arcs become cubic curves of at most a
// quarter turn each. Throws SvgPathError for data it cannot read: a number before any command or after Z, a
// command short of arguments, a number that is not finite.
SvgPath parseSvgPath(std::string_view data);

struct PathBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const PathBounds&) const = default;
};

// The tight box around the drawn outline (curve extremes, not control points); none for a path without points.
std::optional<PathBounds> pathBounds(const SvgPath& path);

}  // namespace zelvo
