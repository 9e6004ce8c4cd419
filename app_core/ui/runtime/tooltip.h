#pragma once

#include <gdkmm/rectangle.h>
#include <glibmm/ustring.h>

#include <chrono>
#include <memory>
#include <optional>

#include "core/util/clock.h"
#include "core/util/scoped_connection.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace zelvo::ui {

enum class TooltipPlacement {
  below,  // centred under the anchor; above when there is no room below
  above,  // centred over the anchor; below when there is no room above
  end,    // at the anchor's right, vertically centred (rails)
};

// A tooltip of our own, because GTK 3 takes one delay for every tooltip and the kit fixes one per use. It shows
// once the pointer has rested on the anchor for `delay` (timed on the anchor's clock), and hides when the pointer
// leaves, a button is pressed or the wheel turns on the anchor, or the anchor is unmapped. One tooltip shows at a
// time in the process. The text is painted, not a label, so the tooltip stays out of the accessibility tree; the
// anchor keeps its own accessible name. The anchor must have a window of its own (an event box, a button, a
// drawing area) to be told of the pointer.
class Tooltip {
 public:
  Tooltip(Gtk::Widget& anchor, Glib::ustring text, std::chrono::milliseconds delay,
          TooltipPlacement placement = TooltipPlacement::below);
  ~Tooltip();
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  void setText(const Glib::ustring& text);
  const Glib::ustring& text() const { return text_; }
  bool isShowing() const;
  // The pop-up while it shows, else null.
  Gtk::Window* popup() const;

  void show();
  void hide();

  // For an anchor that draws several parts of its own (the phone canvas): the pointer rests on `area` (anchor
  // coordinates), whose tip `text` shows at it after `delay`. Resting on the same part again changes nothing;
  // another part hides the tip and starts its delay afresh. Leaving the anchor, a press or the wheel end it.
  void restOn(const Gdk::Rectangle& area, const Glib::ustring& text, std::chrono::milliseconds delay);
  // The pointer is on no part with a tip.
  void leaveParts();
  const std::optional<Gdk::Rectangle>& area() const { return area_; }

  // The tooltip of `anchor`, owned by it (replacing any earlier one) and destroyed with it.
  static Tooltip& attach(Gtk::Widget& anchor, Glib::ustring text, std::chrono::milliseconds delay,
                         TooltipPlacement placement = TooltipPlacement::below);

 private:
  class Popup;

  void pointerEntered();
  void pointerLeft();
  void place();

  Gtk::Widget& anchor_;
  Glib::ustring text_;
  std::chrono::milliseconds delay_;
  TooltipPlacement placement_;
  std::optional<Gdk::Rectangle> area_;  // the part rested on, for anchors with parts
  Timer showTimer_;
  std::unique_ptr<Popup> popup_;
  std::vector<ScopedConnection> connections_;
};

}  // namespace zelvo::ui
