/*
 * Turns SVG path text into absolute move, line, curve and close commands, and measures the tight
 * box round the result. The parser pulls tokens one by one, gathers numbers until the current
 * command has a full set, then hands them to the builder. The builder carries the current point,
 * the subpath start and the last control point from one command to the next, so commands must be
 * run in text order. Unreadable text throws with a byte offset, and no partial path is returned.
 */
#include "core/theme/icons/svg_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace zelvo {
namespace {

constexpr std::string_view kCommandLetters = "MmLlHhVvCcSsQqTtAaZz";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only a letter token fills `command` and only a number token fills `value`; `offset` is the byte
// where the token starts, or the text length for the end token.
struct Token {
  enum Kind { letter, number, end };
  Kind kind = end;
  char command = 0;
  double value = 0;
  std::size_t offset = 0;
};

// Tokens follow the pattern [MmLl…Zz]|-?\d*\.?\d+(?:[eE][-+]?\d+)?; any other character only separates.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view data) : data_(data) {}

  // Packed numbers split without separators: "1.5.5" gives 1.5 and .5, and "10-5" gives 10 and -5.
  // Once the text is used up, further calls keep returning the end token.
  Token next() {
    while (pos_ < data_.size()) {
      const std::size_t start = pos_;
      const char c = data_[pos_];
      if (kCommandLetters.find(c) != std::string_view::npos) {
        ++pos_;
        return {Token::letter, c, 0, start};
      }
      if (std::size_t length = numberLength(start)) {
        pos_ = start + length;
        return {Token::number, 0, toNumber(start, length), start};
      }
      ++pos_;
    }
    return {Token::end, 0, 0, data_.size()};
  }

 private:
  std::size_t digitsFrom(std::size_t i) const {
    std::size_t n = 0;
    while (i + n < data_.size() && isDigit(data_[i + n])) ++n;
    return n;
  }

  // Length of the number starting at `start`, 0 when none does.
  std::size_t numberLength(std::size_t start) const {
    std::size_t i = start;
    if (i < data_.size() && data_[i] == '-') ++i;
    const std::size_t whole = digitsFrom(i);
    i += whole;
    // A dot belongs to the number only when a digit follows: "5." reads as 5, and the dot is then
    // skipped as a separator.
    if (i < data_.size() && data_[i] == '.' && digitsFrom(i + 1) > 0) {
      i += 1 + digitsFrom(i + 1);
    } else if (whole == 0) {
      return 0;
    }
    if (i < data_.size() && (data_[i] == 'e' || data_[i] == 'E')) {
      // An exponent counts only when it has digits, so `i` moves past the e only then; in "2em"
      // the number is 2, the e is skipped and m is read as a command.
      std::size_t j = i + 1;
      if (j < data_.size() && (data_[j] == '-' || data_[j] == '+')) ++j;
      if (const std::size_t exponent = digitsFrom(j)) i = j + exponent;
    }
    return i - start;
  }

  double toNumber(std::size_t start, std::size_t length) const {
    double value = 0;
    const char* first = data_.data() + start;
    // from_chars ignores the locale, so the dot is the decimal point on every system. A value such
    // as 1e999 matches the pattern but does not fit a double, and is rejected here.
    const auto [ptr, ec] = std::from_chars(first, first + length, value);
    if (ec != std::errc() || ptr != first + length || !std::isfinite(value)) {
      throw SvgPathError("number out of range", start);
    }
    return value;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

char upper(char command) { return command >= 'a' ? static_cast<char>(command - 'a' + 'A') : command; }

// Expects the upper-case letter. A lower-case one would fall through to the default and be taken
// for Z, so callers pass it through upper() first.
std::size_t argumentCount(char command) {
  switch (command) {
    case 'M': case 'L': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'C': return 6;
    case 'S': case 'Q': return 4;
    case 'A': return 7;
    default: return 0;  // Z
  }
}

PathPoint operator+(PathPoint a, PathPoint b) { return {a.x + b.x, a.y + b.y}; }
PathPoint operator-(PathPoint a, PathPoint b) { return {a.x - b.x, a.y - b.y}; }
PathPoint operator*(double k, PathPoint a) { return {k * a.x, k * a.y}; }
PathPoint reflect(PathPoint control, PathPoint about) { return 2.0 * about - control; }

// Signed turn from u to v, between -pi and pi; positive means from the x axis towards the y axis,
// which is clockwise on a screen with y pointing down.
double angleBetween(PathPoint u, PathPoint v) { return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y); }

// Applies commands to a pen state and collects the reduced path. run() trusts its caller to supply
// as many numbers as argumentCount() gives for the letter.
class PathBuilder {
 public:
  void run(char letter, const double* a, std::size_t offset) {
    offset_ = offset;
    const char command = upper(letter);
    const bool relative = command != letter;
    // A copy, taken before the pen moves, so every pair in one relative command is measured from
    // the same point. Absolute commands add (0, 0).
    const PathPoint origin = relative ? current_ : PathPoint{};
    auto at = [&](int i) { return origin + PathPoint{a[i], a[i + 1]}; };
    switch (command) {
      case 'M':
        push({PathVerb::moveTo, {at(0)}});
        current_ = start_ = at(0);
        open_ = true;
        forgetControls();
        return;
      case 'L': lineTo(at(0)); return;
      case 'H': lineTo({origin.x + a[0], current_.y}); return;
      case 'V': lineTo({current_.x, origin.y + a[0]}); return;
      case 'C': cubicTo(at(0), at(2), at(4)); return;
      // A smooth curve mirrors the previous second control point about the current point: control
      // (2, 3) and current point (5, 5) give (8, 7). If the previous command was not a cubic, the
      // current point itself serves as the first control.
      case 'S': cubicTo(lastCubic_ ? reflect(*lastCubic_, current_) : current_, at(0), at(2)); return;
      case 'Q': quadTo(at(0), at(2)); return;
      case 'T': quadTo(lastQuad_ ? reflect(*lastQuad_, current_) : current_, at(0)); return;
      case 'A': arcTo(a[0], a[1], a[2], a[3] != 0, a[4] != 0, at(5)); return;
      default:
        // A repeated Z adds no second close. The pen returns to the subpath start, so a relative
        // command after Z is measured from there.
        if (open_) push({PathVerb::close, {}});
        current_ = start_;
        open_ = false;
        forgetControls();
        return;
    }
  }

  SvgPath take() { return std::move(path_); }

 private:
  // Numbers are finite, but sums of relative steps and arc arithmetic can still overflow.
  void push(PathCommand command) {
    for (const PathPoint& p : command.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw SvgPathError("coordinates out of range", offset_);
    }
    path_.push_back(command);
  }

  // Needed after every command that is not a curve; otherwise a later S or T would mirror a
  // control point left from an earlier curve.
  void forgetControls() {
    lastCubic_.reset();
    lastQuad_.reset();
  }

  // A drawing command with no subpath begun (at the start or after Z) starts one at the current point.
  void ensureSubpath() {
    if (!open_) {
      push({PathVerb::moveTo, {current_}});
      start_ = current_;
      open_ = true;
    }
  }

  void lineTo(PathPoint p) {
    ensureSubpath();
    push({PathVerb::lineTo, {p}});
    current_ = p;
    forgetControls();
  }

  void cubicTo(PathPoint c1, PathPoint c2, PathPoint p) {
    ensureSubpath();
    push({PathVerb::cubicTo, {c1, c2, p}});
    current_ = p;
    lastCubic_ = c2;
    lastQuad_.reset();
  }

  void quadTo(PathPoint c, PathPoint p) {
    ensureSubpath();
    push({PathVerb::quadTo, {c, p}});
    current_ = p;
    lastQuad_ = c;
    lastCubic_.reset();
  }

  // Endpoint to centre form, then cubic pieces of at most a quarter turn.
  void arcTo(double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, PathPoint p) {
    const PathPoint from = current_;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // An arc that ends where it starts draws nothing, and dividing by the zero distance further
    // down would give no usable centre.
    if (from == p) {
      forgetControls();
      return;
    }
    if (rx == 0 || ry == 0) {
      lineTo(p);
      return;
    }
    ensureSubpath();
    const double phi = rotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, so that the centre can be found as if
    // the ellipse were not rotated.
    const PathPoint half = 0.5 * (from - p);
    const double x1 = cosPhi * half.x + sinPhi * half.y;
    const double y1 = -sinPhi * half.x + cosPhi * half.y;
    // Above 1, the radii are too short to reach both ends. Both grow by the same factor, which
    // keeps the shape: radius 3 across a distance of 10 gives 25/9, and the radius becomes 5.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have been enlarged the numerator is about zero, and rounding can push it
    // just below; the floor keeps the square root real.
    double coefficient = std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses of this size pass through both ends, with centres on opposite sides of the
    // chord; comparing the two flags picks one.
    if (largeArc == sweep) coefficient = -coefficient;
    const double cx1 = coefficient * rx * y1 / ry;
    const double cy1 = -coefficient * ry * x1 / rx;
    const PathPoint mid = 0.5 * (from + p);
    const PathPoint centre{cosPhi * cx1 - sinPhi * cy1 + mid.x, sinPhi * cx1 + cosPhi * cy1 + mid.y};
    const PathPoint u{(x1 - cx1) / rx, (y1 - cy1) / ry};
    const PathPoint v{(-x1 - cx1) / rx, (-y1 - cy1) / ry};
    const double theta = angleBetween({1, 0}, u);
    double delta = angleBetween(u, v);
    // Must come before the piece count below, because converting a non-finite double to int is
    // undefined.
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(delta)) {
      throw SvgPathError("arc out of range", offset_);
    }
    // The angle came back as the shorter way round, so a full turn is added or taken off when its
    // sign disagrees with the sweep flag: -45 degrees with sweep set becomes 315.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;

    auto pointAt = [&](double t) {
      return PathPoint{centre.x + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                       centre.y + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi};
    };
    auto tangentAt = [&](double t) {
      return PathPoint{-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                       -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi};
    };
    // 315 degrees is 3.5 quarter turns, hence 4 pieces. The small subtraction stops rounding from
    // splitting an exact quarter in two, and the minimum of 1 prevents division by zero.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    // Control point distance along the tangent for a cubic that follows an arc, about 0.552 for a
    // quarter turn. A negative step makes it negative too, so the controls point the right way in
    // both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
      const double t1 = theta + i * step;
      const double t2 = t1 + step;
      // The last piece ends on the requested point itself, so rounding in the trigonometry leaves
      // no gap before the next command.
      const PathPoint end = i + 1 == pieces ? p : pointAt(t2);
      push({PathVerb::cubicTo, {pointAt(t1) + k * tangentAt(t1), end - k * tangentAt(t2), end}});
    }
    current_ = p;
    forgetControls();
  }

  SvgPath path_;
  // Position of the token that completed the running command, reported when push() or arcTo()
  // throws.
  std::size_t offset_ = 0;
  PathPoint current_;
  PathPoint start_;
  bool open_ = false;
  // At most one of these two is set, and only directly after a curve of its kind.
  std::optional<PathPoint> lastCubic_;
  std::optional<PathPoint> lastQuad_;
};

// Parameters in (0, 1) where one coordinate of a curve turns, from the roots of a*t^2 + b*t + c.
void addTurns(double a, double b, double c, std::vector<double>& out) {
  constexpr double tiny = 1e-12;
  // Without a squared term there is a single root; without b as well, the coordinate changes at a
  // constant rate and has no turn.
  if (std::fabs(a) < tiny) {
    if (std::fabs(b) > tiny) out.push_back(-c / b);
  } else if (const double d = b * b - 4 * a * c; d >= 0) {
    // Roots outside 0 to 1 are added too; pathBounds() filters them.
    out.push_back((-b + std::sqrt(d)) / (2 * a));
    out.push_back((-b - std::sqrt(d)) / (2 * a));
  }
}

}  // namespace

// For close this returns the unused first point, so pathBounds() deals with close before it calls
// end().
PathPoint PathCommand::end() const {
  switch (verb) {
    case PathVerb::quadTo: return points[1];
    case PathVerb::cubicTo: return points[2];
    default: return points[0];
  }
}

SvgPathError::SvgPathError(const std::string& what, std::size_t offset)
    : std::runtime_error(what + " at offset " + std::to_string(offset)), offset_(offset) {}

SvgPath parseSvgPath(std::string_view data) {
  Tokenizer tokens(data);
  PathBuilder builder;
  char command = 0;
  std::size_t commandOffset = 0;
  // Tells a bare "L" from an "L 1 2" that is complete: `given` is 0 in both cases when the next
  // letter arrives.
  bool argumentsSinceLetter = false;
  std::array<double, 7> arguments{};
  std::size_t given = 0;

  auto checkCommandComplete = [&](std::size_t offset) {
    if (given != 0) throw SvgPathError(std::string("too few numbers for ") + command, offset);
    if (command != 0 && argumentCount(upper(command)) > 0 && !argumentsSinceLetter) {
      throw SvgPathError(std::string("no numbers for ") + command, commandOffset);
    }
  };

  for (Token token = tokens.next();; token = tokens.next()) {
    if (token.kind == Token::end) {
      checkCommandComplete(token.offset);
      return builder.take();
    }
    if (token.kind == Token::letter) {
      checkCommandComplete(token.offset);
      command = token.command;
      commandOffset = token.offset;
      argumentsSinceLetter = false;
      // Z takes no numbers, so it runs as soon as its letter is read; other commands wait for a
      // full set.
      if (argumentCount(upper(command)) == 0) builder.run(command, arguments.data(), token.offset);
      continue;
    }
    if (command == 0) throw SvgPathError("number before any command", token.offset);
    const std::size_t needed = argumentCount(upper(command));
    if (needed == 0) throw SvgPathError("number after Z", token.offset);
    arguments[given++] = token.value;
    argumentsSinceLetter = true;
    // The command stays in force after a full set, so "L1 2 3 4" draws two lines. Resetting the
    // count here also keeps the index within the seven slots.
    if (given == needed) {
      builder.run(command, arguments.data(), token.offset);
      given = 0;
      // Coordinates that follow a move are lines.
      if (command == 'M') command = 'L';
      if (command == 'm') command = 'l';
    }
  }
}

// Walks the path with its own current and start points. Each drawn segment adds both ends, and
// curves also add the points where x or y turns back.
std::optional<PathBounds> pathBounds(const SvgPath& path) {
  std::optional<PathBounds> box;
  auto include = [&box](PathPoint p) {
    if (!box) {
      box = PathBounds{p.x, p.y, p.x, p.y};
      return;
    }
    box->left = std::min(box->left, p.x);
    box->top = std::min(box->top, p.y);
    box->right = std::max(box->right, p.x);
    box->bottom = std::max(box->bottom, p.y);
  };
  PathPoint current;
  PathPoint start;
  std::vector<double> turns;
  for (const PathCommand& command : path) {
    const auto& q = command.points;
    switch (command.verb) {
      // A move draws nothing, so its point enters the box only when a segment leaves it; "M5 5"
      // alone has no box.
      case PathVerb::moveTo:
        current = start = q[0];
        continue;
      case PathVerb::close:
        current = start;
        continue;
      case PathVerb::lineTo:
        include(current);
        break;
      case PathVerb::quadTo: {
        include(current);
        turns.clear();
        // The slope of a quadratic is linear, hence the zero first term. With y going from 0 to 0
        // by way of control 10, b is -40 and c is 20, so t is 0.5 and the curve reaches only 5.
        addTurns(0, 2 * (current.x - 2 * q[0].x + q[1].x), 2 * (q[0].x - current.x), turns);
        addTurns(0, 2 * (current.y - 2 * q[0].y + q[1].y), 2 * (q[0].y - current.y), turns);
        for (double t : turns) {
          if (t > 0 && t < 1) {
            include((1 - t) * (1 - t) * current + 2 * (1 - t) * t * q[0] + t * t * q[1]);
          }
        }
        break;
      }
      case PathVerb::cubicTo: {
        include(current);
        turns.clear();
        const PathPoint p0 = current;
        // Coefficients of the cubic's slope divided by 3; the common factor does not move the
        // roots.
        const PathPoint a = (3.0 * q[0] - p0) + (q[2] - 3.0 * q[1]);
        const PathPoint b = 2.0 * (p0 - 2.0 * q[0] + q[1]);
        const PathPoint c = q[0] - p0;
        addTurns(a.x, b.x, c.x, turns);
        addTurns(a.y, b.y, c.y, turns);
        for (double t : turns) {
          if (t > 0 && t < 1) {
            const double s = 1 - t;
            include(s * s * s * p0 + 3 * s * s * t * q[0] + 3 * s * t * t * q[1] + t * t * t * q[2]);
          }
        }
        break;
      }
    }
    current = command.end();
    include(current);
  }
  return box;
}

}  // namespace zelvo
