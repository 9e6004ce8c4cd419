#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <list>
#include <string>

namespace zelvo::ui {

// Looks painted once and copied: a list of thousands of cells repeats few looks (a drawn phone that is off, a
// shelf, a time strip's label), so each is kept as pixels, the most recently used ones up to a memory budget. A copy is made only
// where it lands on the very pixels the painting would (a whole scale, outside any group); an origin between device
// pixels keeps a look of its own, painted at that phase. Elsewhere the look is painted as it is.
class PaintedLooks {
 public:
  explicit PaintedLooks(std::size_t budgetBytes = 16 << 20) : budget_(budgetBytes) {}
  ~PaintedLooks();
  PaintedLooks(const PaintedLooks&) = delete;
  PaintedLooks& operator=(const PaintedLooks&) = delete;

  using Painter = std::function<void(cairo_t*)>;
  // Paints the look named `key` at the origin: `paint` draws it inside (0, 0, width, height) and at most `overhang`
  // units beyond. Equal keys must paint equal pixels.
  void paint(cairo_t* cr, const std::string& key, double width, double height, int overhang, const Painter& paint);

  // Forgets every look (the fonts or their settings changed).
  void clear();

  std::size_t held() const { return images_.size(); }
  std::size_t bytesHeld() const { return bytes_; }
  std::size_t copies() const { return copies_; }

 private:
  struct Image {
    std::string key;
    int scale = 1;
    double phaseX = 0, phaseY = 0;
    cairo_surface_t* surface = nullptr;
  };

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<Image> images_;  // most recently used first
  std::size_t copies_ = 0;
};

}  // namespace zelvo::ui
