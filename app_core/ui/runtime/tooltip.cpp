/*
 * Shows a small painted text window near an anchor widget after the pointer has rested there for a
 * delay. Anchor events start or cancel a timer; when it fires, show builds a new popup, places it
 * inside the monitor's work area and makes it visible, and hide destroys it. An anchor can also
 * report parts of itself through restOn, each with its own rectangle, text and delay, and these
 * replace the whole-anchor behaviour until the pointer leaves. One shared pointer keeps tooltips
 * from showing side by side.
 */
#include "ui/runtime/tooltip.h"

#include <gtkmm/window.h>

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

namespace {

// The look: surface3 card with corners of 10, caption text in textPrimary.
constexpr double kTooltipRadius = 10;
constexpr int kPaddingX = 8;
constexpr int kPaddingY = 4;
constexpr int kMinHeight = 24;
constexpr int kMaxTextWidth = 360;
constexpr int kTooltipGap = 6;  // between anchor and tooltip
constexpr int kScreenMargin = 8;

// Not owned. hide and the destructor clear it when it points to their tooltip, so it does not
// outlive the object.
Tooltip* showingTooltip = nullptr;

theme::TextStyle tooltipText() { return theme::AppText::caption().withColor(theme::AppColors::textPrimary()); }

}  // namespace

// The pop-up window: painted card and text, rounded by an alpha channel where windows are composited and by a
// shape mask where they are not.
class Tooltip::Popup : public Gtk::Window {
 public:
  explicit Popup(const Glib::ustring& text) : Gtk::Window(Gtk::WINDOW_POPUP) {
    set_type_hint(Gdk::WINDOW_TYPE_HINT_TOOLTIP);
    set_app_paintable(true);
    set_resizable(false);
    auto screen = get_screen();
    // The visual has to be chosen before the window is realized, which is why this happens in the
    // constructor.
    if (auto visual = screen->get_rgba_visual(); visual && screen->is_composited()) {
      gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());
      composited_ = true;
    }
    setText(text);
  }

  void setText(const Glib::ustring& text) {
    layout_ = styledLayout(*this, text, tooltipText());
    // Pango measures in units of 1/PANGO_SCALE pixel. Longer text wraps at this width, and
    // WRAP_WORD_CHAR also breaks a word too long for a line.
    layout_->set_width(kMaxTextWidth * PANGO_SCALE);
    layout_->set_wrap(Pango::WRAP_WORD_CHAR);
    int width = 0;
    int height = 0;
    layout_->get_pixel_size(width, height);
    width_ = width + 2 * kPaddingX;
    // Text of 100 by 14 pixels gives a card of 116 by 24: the width gains 8 on both sides, while
    // 14 + 8 = 22 is raised to the minimum.
    height_ = std::max(height + 2 * kPaddingY, kMinHeight);
    set_size_request(width_, height_);
    resize(width_, height_);
    // The mask depends on the size, so it is made anew here; before realization on_realize takes
    // care of it.
    if (get_realized()) shape();
    queue_draw();
  }

  int width() const { return width_; }
  int height() const { return height_; }

 protected:
  void on_realize() override {
    Gtk::Window::on_realize();
    shape();
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
    cairo_t* cr = context->cobj();
    cairo_save(cr);
    // SOURCE overwrites the pixels with transparency. Under the default operator a fully
    // transparent colour would change nothing and the corners would keep their old content.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    roundedRectangle(cr, 0, 0, width_, height_, kTooltipRadius);
    setSourceColor(cr, theme::AppColors::surface3());
    cairo_fill(cr);
    int textWidth = 0;
    int textHeight = 0;
    layout_->get_pixel_size(textWidth, textHeight);
    // Centres the text when the minimum height leaves spare room: 14 pixels in a card of 24 start
    // at 5 instead of the padding's 4.
    cairo_move_to(cr, kPaddingX, (height_ - textHeight) / 2.0);
    pango_cairo_show_layout(cr, layout_->gobj());
    return true;
  }

 private:
  void shape() {
    if (composited_) return;
    // One bit per pixel is enough here, since a window shape either includes a pixel or leaves it
    // out.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width_, height_);
    cairo_t* cr = cairo_create(mask);
    roundedRectangle(cr, 0, 0, width_, height_, kTooltipRadius);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
    gtk_widget_shape_combine_region(GTK_WIDGET(gobj()), region);
    cairo_region_destroy(region);
    cairo_surface_destroy(mask);
  }

  Glib::RefPtr<Pango::Layout> layout_;
  int width_ = 0;
  int height_ = 0;
  bool composited_ = false;
};

Tooltip::Tooltip(Gtk::Widget& anchor, Glib::ustring text, std::chrono::milliseconds delay, TooltipPlacement placement)
    : anchor_(anchor), text_(std::move(text)), delay_(delay), placement_(placement) {
  // The handlers below return false, so the anchor's events travel on as if no tooltip were
  // listening.
  anchor_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::SCROLL_MASK);
  connections_.emplace_back(anchor_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    pointerEntered();
    return false;
  }));
  connections_.emplace_back(anchor_.signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
    // Moving onto a child window of the anchor is still resting on it.
    if (event->detail != GDK_NOTIFY_INFERIOR) pointerLeft();
    return false;
  }));
  connections_.emplace_back(anchor_.signal_button_press_event().connect([this](GdkEventButton*) {
    pointerLeft();
    return false;
  }));
  connections_.emplace_back(anchor_.signal_scroll_event().connect([this](GdkEventScroll*) {
    pointerLeft();
    return false;
  }));
  // An anchor that is hidden under the pointer may get no leave event, so unmapping counts as
  // leaving.
  connections_.emplace_back(anchor_.signal_unmap().connect([this] { pointerLeft(); }));
}

Tooltip::~Tooltip() {
  if (showingTooltip == this) showingTooltip = nullptr;
}

void Tooltip::setText(const Glib::ustring& text) {
  text_ = text;
  // A popup on screen is resized in place and must be placed again, because its position depends
  // on its size. Otherwise show picks up text_ later.
  if (popup_) {
    popup_->setText(text);
    place();
  }
}

bool Tooltip::isShowing() const { return popup_ && popup_->get_visible(); }

Gtk::Window* Tooltip::popup() const { return isShowing() ? popup_.get() : nullptr; }

void Tooltip::pointerEntered() {
  // An anchor with parts starts the delay when the pointer reaches a part.
  if (isShowing() || showTimer_.pending() || area_) return;
  showTimer_ = clockOf(anchor_).startTimer(delay_, [this] { show(); });
}

void Tooltip::pointerLeft() {
  showTimer_.cancel();
  hide();
  // Text set by restOn belongs to the part and goes with it; text for the whole anchor stays for
  // the next visit.
  if (area_) {
    area_.reset();
    text_.clear();
  }
}

void Tooltip::restOn(const Gdk::Rectangle& area, const Glib::ustring& text, std::chrono::milliseconds delay) {
  // Repeated calls for the same part change nothing, so moving within it neither restarts the
  // delay nor makes the popup flicker. A new rectangle or text hides the popup and waits the full
  // delay again.
  if (area_ && *area_ == area && text_ == text) return;
  showTimer_.cancel();
  hide();
  area_ = area;
  text_ = text;
  delay_ = delay;
  showTimer_ = clockOf(anchor_).startTimer(delay_, [this] { show(); });
}

void Tooltip::leaveParts() {
  // Without a current part this leaves a tooltip of the whole anchor, or its running timer, alone.
  if (!area_) return;
  pointerLeft();
}

void Tooltip::show() {
  showTimer_.cancel();
  // The anchor may have been unmapped or its text emptied while the delay ran.
  if (!anchor_.get_mapped() || text_.empty()) return;
  if (showingTooltip && showingTooltip != this) showingTooltip->hide();
  showingTooltip = this;
  popup_ = std::make_unique<Popup>(text_);
  if (auto* toplevel = dynamic_cast<Gtk::Window*>(anchor_.get_toplevel())) popup_->set_transient_for(*toplevel);
  // Placed before it is shown, so it does not appear elsewhere first. This works because the
  // popup's size comes from its text layout and not from an allocation.
  place();
  popup_->show();
}

void Tooltip::hide() {
  popup_.reset();
  if (showingTooltip == this) showingTooltip = nullptr;
}

void Tooltip::place() {
  auto window = anchor_.get_window();
  auto* toplevel = anchor_.get_toplevel();
  if (!window || !toplevel || !toplevel->get_window()) return;
  int x = 0;
  int y = 0;
  // Screen position is the offset in the toplevel plus that window's origin: (40, 10) in a window
  // at (500, 300) gives (540, 310). A part's rectangle is then added to this.
  anchor_.translate_coordinates(*toplevel, 0, 0, x, y);
  int originX = 0;
  int originY = 0;
  toplevel->get_window()->get_origin(originX, originY);
  x += originX;
  y += originY;
  int width = anchor_.get_allocated_width();
  int height = anchor_.get_allocated_height();
  if (area_) {
    x += area_->get_x();
    y += area_->get_y();
    width = area_->get_width();
    height = area_->get_height();
  }
  const int w = popup_->width();
  const int h = popup_->height();

  Gdk::Rectangle area;
  anchor_.get_display()->get_monitor_at_window(window)->get_workarea(area);
  const int top = area.get_y() + kScreenMargin;
  const int bottom = area.get_y() + area.get_height() - kScreenMargin;

  // A popup wider than the anchor sticks out evenly: 100 over an anchor of 40 starts 30 to the
  // left.
  int left = x + (width - w) / 2;
  int above = y - kTooltipGap - h;
  int below = y + height + kTooltipGap;
  int popupY = below;
  switch (placement_) {
    case TooltipPlacement::below:
      // Flips only when below does not fit and above does. With bottom 1000 and top 8, an anchor
      // at y 960 of height 30 and a popup of 24 give below = 996, ending at 1020, so 930 above is
      // used.
      popupY = below + h <= bottom || above < top ? below : above;
      break;
    case TooltipPlacement::above:
      // The mirror case: if neither side fits, the preferred one is kept and the clamp below
      // corrects it.
      popupY = above >= top || below + h > bottom ? above : below;
      break;
    case TooltipPlacement::end:
      left = x + width + kTooltipGap;
      popupY = y + (height - h) / 2;
      break;
  }
  // std::clamp needs its lower bound not above its upper one, which std::max ensures for a popup
  // too wide for the screen. With a work area from 0 to 300 and a popup of 376 the upper bound
  // would be -84; it becomes 8 and the popup starts at the left margin.
  left = std::clamp(left, area.get_x() + kScreenMargin,
                    std::max(area.get_x() + kScreenMargin, area.get_x() + area.get_width() - kScreenMargin - w));
  popupY = std::clamp(popupY, top, std::max(top, bottom - h));
  popup_->move(left, popupY);
}

// The returned reference is valid until the anchor is destroyed or another attach on it replaces
// the tooltip.
Tooltip& Tooltip::attach(Gtk::Widget& anchor, Glib::ustring text, std::chrono::milliseconds delay,
                         TooltipPlacement placement) {
  static const GQuark key = g_quark_from_static_string("zelvo-tooltip");
  auto owned = std::make_unique<Tooltip>(anchor, std::move(text), delay, placement);
  Tooltip& tooltip = *owned;
  // The anchor's data owns it from here; setting it again frees the earlier one.
  g_object_set_qdata_full(G_OBJECT(anchor.gobj()), key, owned.release(),
                          [](gpointer data) { std::unique_ptr<Tooltip>(static_cast<Tooltip*>(data)).reset(); });
  return tooltip;
}

}  // namespace zelvo::ui
