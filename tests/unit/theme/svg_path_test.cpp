#include "core/theme/icons/svg_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace zelvo {

void PrintTo(const PathCommand& c, std::ostream* os) {
  static constexpr const char* names[] = {"move", "line", "quad", "cubic", "close"};
  *os << names[static_cast<int>(c.verb)];
  for (const auto& p : c.points) *os << " (" << p.x << "," << p.y << ")";
}

namespace {

PathCommand move(double x, double y) { return {PathVerb::moveTo, {PathPoint{x, y}}}; }
PathCommand line(double x, double y) { return {PathVerb::lineTo, {PathPoint{x, y}}}; }
PathCommand quad(PathPoint c, PathPoint p) { return {PathVerb::quadTo, {c, p}}; }
PathCommand cubic(PathPoint c1, PathPoint c2, PathPoint p) { return {PathVerb::cubicTo, {c1, c2, p}}; }
PathCommand close() { return {PathVerb::close, {}}; }

struct ParseCase {
  const char* data;
  SvgPath expected;
};

TEST(ParseSvgPath, ReadsCommandsAsTheGrammarSays) {
  const ParseCase cases[] = {
      {"M12 5v9", {move(12, 5), line(12, 14)}},
      // Numbers after a move are lines, relative ones relative to the point each pair starts from.
      {"m5 12.5 5 5L19.5 8", {move(5, 12.5), line(10, 17.5), line(19.5, 8)}},
      {"M1 1 4 5 6 7", {move(1, 1), line(4, 5), line(6, 7)}},
      {"M0 0l1 2 3 4", {move(0, 0), line(1, 2), line(4, 6)}},
      // Minus signs, a second decimal point, a plus sign and exponents.
      {"M10-5", {move(10, -5)}},
      {"M1.5.5", {move(1.5, 0.5)}},
      {"M+3,4", {move(3, 4)}},
      {"M-.5-1e1L2E-1 .0", {move(-0.5, -10), line(0.2, 0)}},
      {"M0 0H5h2V3v-1Z", {move(0, 0), line(5, 0), line(7, 0), line(7, 3), line(7, 2), close()}},
      // After Z the point is back at the subpath's start, and drawing there opens a new subpath.
      {"M2 2l3 0zl0 3", {move(2, 2), line(5, 2), close(), move(2, 2), line(2, 5)}},
      {"M1 1c1 1 2 2 3 3 1 1 2 2 3 3", {move(1, 1), cubic({2, 2}, {3, 3}, {4, 4}), cubic({5, 5}, {6, 6}, {7, 7})}},
      // S reflects the last cubic control point, or starts at the current point after anything else.
      {"M0 0C0 5 10 10 10 0S20-5 20 0",
       {move(0, 0), cubic({0, 5}, {10, 10}, {10, 0}), cubic({10, -10}, {20, -5}, {20, 0})}},
      {"M0 0L10 0S20 5 20 0", {move(0, 0), line(10, 0), cubic({10, 0}, {20, 5}, {20, 0})}},
      {"M0 0Q5 0 5 5s5 5 5 5", {move(0, 0), quad({5, 0}, {5, 5}), cubic({5, 5}, {10, 10}, {10, 10})}},
      // T reflects the last quadratic control point, which then carries on to the next T.
      {"M0 0Q5 10 10 0T20 0T30 0",
       {move(0, 0), quad({5, 10}, {10, 0}), quad({15, -10}, {20, 0}), quad({25, 10}, {30, 0})}},
      {"M0 0t10 0", {move(0, 0), quad({0, 0}, {10, 0})}},
      {"M0 0C1 1 2 2 3 3T5 5", {move(0, 0), cubic({1, 1}, {2, 2}, {3, 3}), quad({3, 3}, {5, 5})}},
      // A drawing command with no move starts at the origin; arcs with a zero radius are lines.
      {"L3 4", {move(0, 0), line(3, 4)}},
      {"M0 0A0 5 0 0 1 10 0", {move(0, 0), line(10, 0)}},
      {"M0 0A5 5 0 0 1 0 0", {move(0, 0)}},
      {"", {}},
      {" ,\n ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(parseSvgPath(c.data), c.expected);
  }
}

TEST(ParseSvgPath, RefusesDataItCannotRead) {
  const struct {
    const char* data;
    std::size_t offset;
  } cases[] = {
      {"10 20", 0},                  // a number before any command
      {"M1 2Z3", 5},                 // a number after Z
      {"M1", 2},                     // too few numbers at the end
      {"M1 2L3 C1 2 3 4 5 6", 7},    // too few numbers before the next command
      {"M1 2L", 4},                  // a command without numbers
      {"M1 2 hello", 5},             // "h" and "l" are commands, the other letters separators
      {"M0 0A5 5 0 01 10 0", 18},    // flags written together read as one number
      {"M1e999 0", 1},               // not a finite number
      {"M1e308 0l1e308 0", 15},      // finite numbers, but their sum is not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    try {
      (void)parseSvgPath(c.data);
      ADD_FAILURE() << "accepted";
    } catch (const SvgPathError& error) {
      EXPECT_EQ(error.offset(), c.offset) << error.what();
    }
  }
}

// Extreme numbers give finite points or a clean refusal, never NaN for the painter to choke on.
TEST(ParseSvgPath, ExtremeArcsGiveFinitePointsOrFail) {
  const char* cases[] = {
      "M0 0A1e-300 1e-300 0 0 1 10 0", "M0 0A1e308 1e308 0 0 1 10 0", "M0 0A1e308 1e-308 45 1 0 10 0",
      "M1e308 1e308A1e308 1e308 0 1 1 -1e308 -1e308", "M0 0A5 5 1e308 0 1 10 0",
  };
  for (const char* data : cases) {
    SCOPED_TRACE(data);
    try {
      for (const PathCommand& c : parseSvgPath(data)) {
        for (const PathPoint& p : c.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      }
    } catch (const SvgPathError&) {
    }
  }
}

double distance(PathPoint a, PathPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

PathPoint cubicAt(PathPoint p0, const PathCommand& c, double t) {
  const double s = 1 - t;
  const auto& q = c.points;
  return {s * s * s * p0.x + 3 * s * s * t * q[0].x + 3 * s * t * t * q[1].x + t * t * t * q[2].x,
          s * s * s * p0.y + 3 * s * s * t * q[0].y + 3 * s * t * t * q[1].y + t * t * t * q[2].y};
}

// Walks the curves of an arc path and checks every sampled point.
template <typename Check>
void forEachArcPoint(const SvgPath& path, Check check) {
  PathPoint current = path.at(0).points[0];
  for (std::size_t i = 1; i < path.size(); ++i) {
    ASSERT_EQ(path[i].verb, PathVerb::cubicTo);
    for (double t = 0; t <= 1.0; t += 0.125) check(cubicAt(current, path[i], t));
    current = path[i].end();
  }
}

TEST(ParseSvgPath, ArcSweepFlagDrawsClockwiseOnScreen) {
  // The upper half of a circle of radius 6 around (12, 10), passing its top at (12, 4).
  const SvgPath upper = parseSvgPath("M6 10a6 6 0 0 1 12 0");
  ASSERT_EQ(upper.size(), 3u);
  EXPECT_NEAR(distance(upper[1].end(), {12, 4}), 0, 1e-9);
  EXPECT_EQ(upper.back().end(), (PathPoint{18, 10}));
  forEachArcPoint(upper, [](PathPoint p) {
    EXPECT_NEAR(distance(p, {12, 10}), 6, 0.01);
    EXPECT_LE(p.y, 10 + 1e-9);
  });
  // Without the sweep flag the same arc runs below.
  forEachArcPoint(parseSvgPath("M6 10a6 6 0 0 0 12 0"), [](PathPoint p) { EXPECT_GE(p.y, 10 - 1e-9); });
}

TEST(ParseSvgPath, ArcFlagsChooseAmongTheFourArcs) {
  const struct {
    const char* data;
    PathBounds bounds;
  } cases[] = {
      {"M6 10A6 6 0 0 1 12 4", {6, 4, 12, 10}},   // small, clockwise: a quarter around (12, 10)
      {"M6 10A6 6 0 1 1 12 4", {0, -2, 12, 10}},  // large, clockwise: three quarters around (6, 4)
      {"M6 10A6 6 0 0 0 12 4", {6, 4, 12, 10}},   // small, counter-clockwise: a quarter around (6, 4)
      {"M6 10A6 6 0 1 0 12 4", {6, 4, 18, 16}},   // large, counter-clockwise: around (12, 10)
      {"M0 0A1 1 0 0 1 10 0", {0, -5, 10, 0}},    // radii too small grow to reach the end point
      {"M0 0A10 5 90 0 1 0 20", {0, 0, 5, 20}},   // rotated a quarter turn: the long axis is vertical
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const auto box = pathBounds(parseSvgPath(c.data));
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->left, c.bounds.left, 1e-3);
    EXPECT_NEAR(box->top, c.bounds.top, 1e-3);
    EXPECT_NEAR(box->right, c.bounds.right, 1e-3);
    EXPECT_NEAR(box->bottom, c.bounds.bottom, 1e-3);
  }
}

TEST(PathBoundsTest, FollowsCurvesNotTheirControlPoints) {
  const struct {
    const char* data;
    std::optional<PathBounds> bounds;
  } cases[] = {
      {"M0 0C0 10 10 10 10 0", PathBounds{0, 0, 10, 7.5}},
      {"M0 0Q5 10 10 0", PathBounds{0, 0, 10, 5}},
      {"M2 3h4v5H2Z", PathBounds{2, 3, 6, 8}},
      {"M5 5", std::nullopt},  // a lone move draws nothing
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(pathBounds(parseSvgPath(c.data)), c.bounds);
  }
}

}  // namespace
}  // namespace zelvo
