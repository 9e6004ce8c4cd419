#pragma once

#include <cairomm/region.h>
#include <gdkmm/rectangle.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace zelvo::ui {

// A Gtk::Overlay gives each overlay child a window of its own: this sets that window's input shape to `region`
// (in the window's coordinates; null takes input everywhere again, an empty region nowhere). Nothing happens while
// `child` is not realized or when it draws in its parent's window.
void shapeOverlayChildInput(Gtk::Widget& child, const cairo_region_t* region);

// The pop-up layer over a window's content (its main child): toasts, hover rings, info cards and key hints lie
// here, above every route. Each entry takes input only inside the rectangle it is placed in, or inside its input
// region when it has one; everywhere else input reaches the content below.
class OverlayHost : public Gtk::Overlay {
 public:
  // Where an entry stands, in the layer's coordinates, given the layer's size and the entry's natural size.
  using Placement = std::function<Gdk::Rectangle(int layerWidth, int layerHeight, int naturalWidth, int naturalHeight)>;

  // One widget shown in the layer for as long as the entry lives (or the host, whichever ends first).
  class Entry {
   public:
    // Made by OverlayHost::show.
    Entry(OverlayHost& host, Gtk::Widget& widget, Placement placement);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    Gtk::Widget& widget() { return widget_; }
    bool shown() const { return host_ != nullptr; }
    void setPlacement(Placement placement);
    // Limits input to a region of the entry (its own coordinates); input elsewhere passes through.
    void setInputRegion(Cairo::RefPtr<Cairo::Region> region);

    // For the host: where the entry stands now, and the end of the host.
    Gdk::Rectangle placeIn(int layerWidth, int layerHeight);
    void hostGone() { host_ = nullptr; }

   private:
    void applyInputRegion();

    OverlayHost* host_;
    Gtk::Widget& widget_;
    Placement placement_;
    Cairo::RefPtr<Cairo::Region> inputRegion_;
    sigc::connection realized_;
  };

  OverlayHost();
  ~OverlayHost() override;

  // Shows `widget` (owned by the caller, who keeps it alive while the entry lives) on top of the layer.
  [[nodiscard]] std::unique_ptr<Entry> show(Gtk::Widget& widget, Placement placement);

  // The rectangle of `widget` in the layer's coordinates, or none when it is not laid out below this host.
  std::optional<Gdk::Rectangle> rectOf(const Gtk::Widget& widget) const;

  // The nearest host at or above `from`.
  static OverlayHost* of(const Gtk::Widget& from);

 private:
  void forget(Entry& entry);
  bool place(Gtk::Widget* widget, Gdk::Rectangle& rect);

  std::vector<Entry*> entries_;
};

}  // namespace zelvo::ui
