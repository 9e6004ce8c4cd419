#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zelvo::devices {

// A rectangle in the marquee owner's coordinates.
struct MarqueeRect {
  double x = 0, y = 0, width = 0, height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  // Left and top edges inside, right and bottom edges outside.
  bool contains(double px, double py) const { return px >= x && px < right() && py >= y && py < bottom(); }
  // Edges that only touch do not overlap.
  bool overlaps(const MarqueeRect& other) const {
    return right() > other.x && other.right() > x && bottom() > other.y && other.bottom() > y;
  }
};

// The rubber band a primary-button mouse drag over empty space draws: every tile it overlaps joins the selection
// it started from (the current selection when Ctrl, Meta or Shift was held at the press, else none). Generic over
// the tiles' key; the owner feeds it pointer events and draws `band()`.
template <class Key>
class MarqueeSelection {
 public:
  static constexpr double kThreshold = 4;

  struct Tile {
    Key key;
    std::optional<MarqueeRect> rect;  // none when the tile is not laid out
  };
  struct Config {
    // Asked at every press and move: the tiles taking part.
    std::function<std::vector<Tile>()> tiles;
    // Asked at every press: regions where a press never starts a marquee.
    std::function<std::vector<MarqueeRect>()> extra;
    // Asked at a press with a modifier held: the current selection.
    std::function<std::vector<Key>()> selection;
    std::function<void(std::vector<Key>)> onChanged;
    std::function<void()> onEmptyTap;
  };
  struct Press {
    double x = 0, y = 0;
    unsigned button = 1;
    bool onlyButton = true;  // no other button held
    bool mouse = true;       // a mouse, not a touch screen or pen
    bool modifier = false;   // Ctrl, Meta or Shift
  };

  explicit MarqueeSelection(Config config) : config_(std::move(config)) {}

  // True when the press is followed (it may still become a tap on empty space).
  bool press(const Press& at) {
    if (at.button != 1 || !at.onlyButton || !at.mouse) return false;
    if (config_.tiles) {
      for (const Tile& tile : config_.tiles()) {
        if (tile.rect && tile.rect->contains(at.x, at.y)) return false;
      }
    }
    if (config_.extra) {
      for (const MarqueeRect& region : config_.extra()) {
        if (region.contains(at.x, at.y)) return false;
      }
    }
    base_ = at.modifier && config_.selection ? config_.selection() : std::vector<Key>{};
    start_ = current_ = std::pair{at.x, at.y};
    drawing_ = false;
    return true;
  }

  // True when the band changed (the owner repaints).
  bool move(double x, double y) {
    if (!start_) return false;
    current_ = std::pair{x, y};
    if (!drawing_) {
      if (std::hypot(x - start_->first, y - start_->second) < kThreshold) return false;
      drawing_ = true;
    }
    const MarqueeRect band = *this->band();
    std::vector<Key> selection = base_;
    if (config_.tiles) {
      for (const Tile& tile : config_.tiles()) {
        if (!tile.rect || !tile.rect->overlaps(band)) continue;
        if (std::find(selection.begin(), selection.end(), tile.key) == selection.end()) selection.push_back(tile.key);
      }
    }
    if (config_.onChanged) config_.onChanged(std::move(selection));
    return true;
  }

  // The press ends; a tap on empty space without a band calls `onEmptyTap` unless the press was cancelled. True
  // when a band was drawn (the owner repaints).
  bool release(bool cancelled = false) {
    if (!start_) return false;
    const bool drew = drawing_;
    start_.reset();
    current_.reset();
    drawing_ = false;
    base_.clear();
    if (!drew && !cancelled && config_.onEmptyTap) config_.onEmptyTap();
    return drew;
  }

  bool following() const { return start_.has_value(); }
  bool drawing() const { return drawing_; }
  // The band while one is drawn.
  std::optional<MarqueeRect> band() const {
    if (!drawing_ || !start_ || !current_) return std::nullopt;
    const double left = std::min(start_->first, current_->first);
    const double top = std::min(start_->second, current_->second);
    return MarqueeRect{left, top, std::abs(current_->first - start_->first),
                       std::abs(current_->second - start_->second)};
  }

 private:
  Config config_;
  std::optional<std::pair<double, double>> start_;
  std::optional<std::pair<double, double>> current_;
  std::vector<Key> base_;
  bool drawing_ = false;
};

}  // namespace zelvo::devices
