/*
 * Shows a menu as a route page: a main card at the requested point and, beside the open row, a
 * submenu card. A hovered row goes from MenuSurface to onHover and on to hover_, which reports
 * back through submenuChanged when the open row changes; that builds the new card and hands it to
 * MenuLayer. The layer places and paints both cards but holds only raw pointers, while MenuStage
 * owns the widgets, so a card must leave the layer before it is destroyed. The functions at the
 * end make the route and convert between screen and widget coordinates.
 */
#include "ui/widgets/menu_stage.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/fixed.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/shadows.h"
#include "ui/runtime/frame_pacing.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui::detail {

using theme::AppColors;

namespace {

constexpr double kCardRadius = 16;
constexpr double kStartScale = 0.96;

std::unique_ptr<Gtk::ScrolledWindow> scroller(Gtk::Widget& content) {
  auto scroll = std::make_unique<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Lets the card ask for the full height of its content; MenuLayer then cuts it to the allowed
  // height and the rest scrolls.
  scroll->set_propagate_natural_height(true);
  scroll->set_shadow_type(Gtk::SHADOW_NONE);
  scroll->add(content);
  content.show();
  scroll->show();
  return scroll;
}

void paintCardBack(cairo_t* cr, const Gdk::Rectangle& r) {
  ShadowPainter::shared().paint(cr, r.get_x(), r.get_y(), r.get_width(), r.get_height(), kCardRadius,
                                theme::Shadows::sheet());
  setSourceGradient(cr, AppColors::sheen(AppColors::surface1(), 0.03), r.get_y(), r.get_height());
  roundedRectangle(cr, r.get_x(), r.get_y(), r.get_width(), r.get_height(), kCardRadius);
  cairo_fill(cr);
}

void paintCardBorder(cairo_t* cr, const Gdk::Rectangle& r) {
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  // A 1-unit line is centred on its path, so the half-unit inset keeps it inside the card and on
  // whole pixels. For a card at x 10 and 200 wide, the path runs from 10.5 to 209.5 and the line
  // covers 10 to 210.
  roundedRectangle(cr, r.get_x() + 0.5, r.get_y() + 0.5, r.get_width() - 1, r.get_height() - 1, kCardRadius - 0.5);
  cairo_stroke(cr);
}

}  // namespace

// Places the two cards itself and paints their backs, borders and shadows, which reach outside the cards.
class MenuLayer : public Gtk::Fixed {
 public:
  MenuLayer(theme::MenuPoint at, double width) : at_(at), width_(width) {
    // The menu scales in on the route's transition: redraw each frame until it is fully shown.
    add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const bool shown = progress() >= 1.0;
      // The finished state is drawn whatever displayKeepsUp says, so the card cannot stay at a
      // scale just short of full. Returning false then removes the callback.
      if (shown || displayKeepsUp(clock->gobj())) queue_draw();
      return !shown;
    });
  }

  void setMain(Gtk::Widget& card) {
    main_ = &card;
    // The position 0, 0 is only a filler: on_size_allocate works out the real one.
    put(card, 0, 0);
  }

  // Replaces the submenu card, or just removes it when `card` is null. `row` is the open row's box
  // in the layer's coordinates, from which the card is placed.
  void setSubmenu(Gtk::Widget* card, theme::Box row) {
    // Removes the old card only if it is still a child here, as it may have been detached by other
    // means.
    if (submenu_ && submenu_->get_parent() == this) remove(*submenu_);
    submenu_ = card;
    row_ = row;
    if (submenu_) {
      put(*submenu_, 0, 0);
      submenu_->show();
    }
    queue_resize();
  }

  Gtk::Widget* submenu() const { return submenu_; }
  // In the layer's own coordinates.
  Gdk::Rectangle mainRect() const { return mainRect_; }
  Gdk::Rectangle submenuRect() const { return submenuRect_; }

 protected:
  // Asks for no room, so large cards cannot push the window wider or taller. The cards are instead
  // fitted into whatever size the layer is given.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }

  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    // The area starts at the layer's own corner, so mainRect_ and submenuRect_ are relative to the
    // layer, as painting and hit tests need.
    const theme::MenuArea area{static_cast<double>(allocation.get_width()),
                               static_cast<double>(allocation.get_height()), 0, 0};
    const int maxHeight = static_cast<int>(theme::submenuMaxHeight(area));
    if (main_) {
      const int w = static_cast<int>(width_);
      // Content 900 high with a limit of 600 gives a card 600 high that scrolls.
      const int h = std::min(naturalHeight(*main_, w), maxHeight);
      const auto p = theme::menuPosition(at_, w, h, area);
      mainRect_ = Gdk::Rectangle(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), w, h);
      allocateAt(*main_, mainRect_, allocation);
    }
    if (submenu_) {
      const int w = static_cast<int>(std::min(theme::kSubmenuWidth, theme::submenuMaxWidth(area)));
      const int h = std::min(naturalHeight(*submenu_, w), maxHeight);
      const auto p = theme::submenuPosition(row_, w, h, area);
      submenuRect_ = Gdk::Rectangle(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), w, h);
      allocateAt(*submenu_, submenuRect_, allocation);
    }
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    if (main_) {
      // Cubic ease-out, quick at first and slow at the end. At progress 0.5, eased is 0.875 and
      // the scale is 0.96 + 0.04 × 0.875 = 0.995.
      const double eased = 1 - std::pow(1 - progress(), 3);
      const double scale = kStartScale + (1 - kStartScale) * eased;
      canvas->save();
      // Moving the card's corner to the origin and back makes it grow from its top left corner,
      // not from the layer's.
      canvas->translate(mainRect_.get_x(), mainRect_.get_y());
      canvas->scale(scale, scale);
      canvas->translate(-mainRect_.get_x(), -mainRect_.get_y());
      drawCard(canvas, *main_, mainRect_);
      canvas->restore();
    }
    // Drawn last and unscaled, so it lies over the main card where they overlap.
    if (submenu_) drawCard(canvas, *submenu_, submenuRect_);
    (void)cr;
    return false;
  }

 private:
  static int naturalHeight(Gtk::Widget& card, int width) {
    int minimum = 0, natural = 0;
    card.get_preferred_height_for_width(width, minimum, natural);
    return std::max(minimum, natural);
  }

  static void allocateAt(Gtk::Widget& card, const Gdk::Rectangle& rect, const Gtk::Allocation& layer) {
    int minimum = 0, natural = 0;
    card.get_preferred_width(minimum, natural);  // GTK asks for a measure before each allocation
    // The layer has no window of its own, so its children are allocated in the parent window's
    // coordinates and need its offset added.
    Gtk::Allocation child(layer.get_x() + rect.get_x(), layer.get_y() + rect.get_y(), rect.get_width(),
                          rect.get_height());
    card.size_allocate(child);
  }

  // Paints from back to front. The clip to the rounded shape applies to the content alone: it must
  // not cut off the shadow painted before it, and the border comes after it so that rows cannot
  // cover the edge.
  void drawCard(const Cairo::RefPtr<Cairo::Context>& canvas, Gtk::Widget& card, const Gdk::Rectangle& rect) {
    cairo_t* cr = canvas->cobj();
    paintCardBack(cr, rect);
    canvas->save();
    roundedRectangle(cr, rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height(), kCardRadius);
    canvas->clip();
    propagate_draw(card, canvas);
    canvas->restore();
    paintCardBorder(cr, rect);
  }

  double progress() const {
    Route* route = Navigator::routeOf(*this);
    // Outside a route there is nothing to animate, so the menu counts as fully shown.
    return route ? std::clamp(route->fade().progress(), 0.0, 1.0) : 1.0;
  }

  theme::MenuPoint at_;
  double width_;
  Gtk::Widget* main_ = nullptr;
  Gtk::Widget* submenu_ = nullptr;
  theme::Box row_;
  Gdk::Rectangle mainRect_;
  Gdk::Rectangle submenuRect_;
};

// ---- MenuStage

MenuStage::MenuStage(theme::MenuPoint at, double width, MenuContent content, Clock& clock)
    : layer_(std::make_unique<MenuLayer>(at, width)),
      surface_(std::make_unique<MenuSurface>(std::move(content), [this](int row) { onHover(row); })),
      hover_(clock, [this](std::optional<int> row) { submenuChanged(row); }) {
  // The event box then has only an input window: it receives clicks over the whole page but paints
  // no background.
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  auto card = scroller(*surface_);
  // Scrolls the card to keep a row in view when keyboard focus moves to it.
  surface_->set_focus_vadjustment(card->get_vadjustment());
  layer_->setMain(*card);
  mainCard_ = std::move(card);
  add(*layer_);
  layer_->show();
}

MenuStage::~MenuStage() { dropSubmenu(); }

void MenuStage::dropSubmenu() {
  // The layer must let go first, since it keeps a raw pointer to the card. The widgets are then
  // freed from the innermost outwards.
  layer_->setSubmenu(nullptr, {});
  submenuContent_.reset();
  submenuScroll_.reset();
  submenuCard_.reset();
}

Gtk::Widget* MenuStage::submenuCard() const { return layer_->submenu(); }

Gtk::Allocation MenuStage::cardRect() const { return layer_->mainRect(); }

void MenuStage::onHover(int row) {
  const auto& items = surface_->content().rows;
  // A row of -1 or one past the end is ignored and leaves the open submenu as it is.
  if (row < 0 || row >= static_cast<int>(items.size())) return;
  hover_.hover(row, static_cast<bool>(items[row].submenu), items[row].enabled);
}

void MenuStage::submenuChanged(std::optional<int> row) {
  surface_->setOpenRow(row);
  // The old card goes before anything else, so a row that is empty or yields no content leaves no
  // submenu behind.
  dropSubmenu();
  if (!row) return;
  Gtk::Widget* rowWidget = surface_->rowWidget(*row);
  int x = 0, y = 0;
  if (!rowWidget || !rowWidget->translate_coordinates(*layer_, 0, 0, x, y)) return;
  const theme::Box rect{static_cast<double>(x), static_cast<double>(y),
                        static_cast<double>(rowWidget->get_allocated_width()),
                        static_cast<double>(rowWidget->get_allocated_height())};
  // The row's callback builds new content at each opening and may return null, in which case no
  // card is made.
  std::unique_ptr<Gtk::Widget> content = surface_->content().rows[*row].submenu(*this);
  if (!content) return;
  auto scroll = scroller(*content);
  // A window of its own, so that the pointer entering any row of the card is an entry into the card too.
  auto card = std::make_unique<Gtk::EventBox>();
  card->set_visible_window(true);
  card->set_app_paintable(true);
  card->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK);
  // Tells hover_ that the pointer is in the submenu. The handlers return false so that the events
  // still reach other handlers.
  auto stay = [this] { hover_.stay(); };
  card->signal_enter_notify_event().connect([stay](GdkEventCrossing*) {
    stay();
    return false;
  });
  card->signal_motion_notify_event().connect([stay](GdkEventMotion*) {
    stay();
    return false;
  });
  card->add(*scroll);
  // The stage takes ownership before the layer gets its raw pointer.
  submenuContent_ = std::move(content);
  submenuScroll_ = std::move(scroll);
  submenuCard_ = std::move(card);
  layer_->setSubmenu(submenuCard_.get(), rect);
}

bool MenuStage::insideCards(double x, double y) const {
  auto inside = [x, y](const Gdk::Rectangle& r) {
    // The right and bottom edges are outside: a card at x 10 and 200 wide takes 10 up to but not
    // including 210.
    return x >= r.get_x() && y >= r.get_y() && x < r.get_x() + r.get_width() && y < r.get_y() + r.get_height();
  };
  // The layer keeps the last submenu rectangle after the card has gone, so it counts only while a
  // submenu is set.
  return inside(layer_->mainRect()) || (layer_->submenu() && inside(layer_->submenuRect()));
}

bool MenuStage::outside(GdkEventButton* event) const {
  // A click inside a card reaches here from the card's own windows, with coordinates of those windows.
  const bool own = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event)) == reinterpret_cast<const GtkWidget*>(gobj());
  // The coordinates can be compared with the card rectangles only when the event came from the
  // stage's own window.
  return own && !insideCards(event->x, event->y);
}

bool MenuStage::on_button_press_event(GdkEventButton* event) {
  // The extra event GDK sends for a double or triple click has another type and clears the flag.
  pressedOutside_ = event->type == GDK_BUTTON_PRESS && outside(event);
  return true;
}

bool MenuStage::on_button_release_event(GdkEventButton* event) {
  // Both the press and the release must fall outside, so a drag that starts in a card and ends
  // beyond it leaves the menu open.
  const bool dismiss = pressedOutside_ && outside(event);
  // Cleared before dismiss, after which no member of the stage is used.
  pressedOutside_ = false;
  if (dismiss) {
    if (auto* route = dynamic_cast<PopupRoute*>(Navigator::routeOf(*this))) route->dismiss();
  }
  return true;
}

// ---- Route and coordinates

std::unique_ptr<Route> makeMenuRoute(theme::MenuPoint at, double width, MenuContent content, Clock& clock) {
  PopupOptions options;
  options.barrierLabel = "Dismiss menu";
  options.barrierDismissible = true;
  options.transition = std::chrono::milliseconds(theme::kMenuTransitionMs);
  return std::make_unique<PopupRoute>(std::make_unique<MenuStage>(at, width, std::move(content), clock), options);
}

// Goes from the screen to the top window by subtracting its origin, then to the widget. With the
// origin at (100, 50), the point (340, 200) is (240, 150) in the top window. Before the widgets
// are realized, or if the translation fails, the point comes back unchanged.
theme::MenuPoint fromGlobal(const Gtk::Widget& navigator, double globalX, double globalY) {
  auto& widget = const_cast<Gtk::Widget&>(navigator);
  Gtk::Widget* top = widget.get_toplevel();
  if (!top || !top->get_realized() || !widget.get_realized()) return {globalX, globalY};
  int originX = 0, originY = 0;
  gdk_window_get_origin(top->get_window()->gobj(), &originX, &originY);
  int x = 0, y = 0;
  if (!top->translate_coordinates(widget, static_cast<int>(std::lround(globalX)) - originX,
                                  static_cast<int>(std::lround(globalY)) - originY, x, y)) {
    return {globalX, globalY};
  }
  return {static_cast<double>(x), static_cast<double>(y)};
}

std::optional<theme::Box> globalBox(const Gtk::Widget& widget) {
  auto& self = const_cast<Gtk::Widget&>(widget);
  Gtk::Widget* top = self.get_toplevel();
  if (!top || !top->get_realized() || !self.get_realized()) return std::nullopt;
  int x = 0, y = 0;
  if (!self.translate_coordinates(*top, 0, 0, x, y)) return std::nullopt;
  int originX = 0, originY = 0;
  gdk_window_get_origin(top->get_window()->gobj(), &originX, &originY);
  // The reverse way: a widget at (20, 30) in a window whose origin is (100, 50) gets a box at
  // (120, 80).
  return theme::Box{static_cast<double>(originX + x), static_cast<double>(originY + y),
                    static_cast<double>(self.get_allocated_width()), static_cast<double>(self.get_allocated_height())};
}

}  // namespace zelvo::ui::detail
