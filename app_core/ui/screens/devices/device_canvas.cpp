#include "ui/screens/devices/device_canvas.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/artwork/device_artwork.h"
#include "core/devices/list_layout.h"
#include "core/devices/phone_cells.h"
#include "core/theme/app_colors.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/frame_pacing.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/tooltip.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/device_artwork/drawn_phone.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_accessible.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

using devices::GridLayout;
using devices::ListMetrics;
using devices::TileMetrics;
using models::CloudPhone;

namespace {
// Space above the first row or table header; scrollToCell also leaves this much beside a cell it
// brings into view.
constexpr double kTopInset = 4;
// Empty space after the last row, counted in contentHeight() and so part of the scroll range.
constexpr double kBottomInset = 96;
constexpr double kSkeletonGap = 12;
constexpr int kSkeletonRows = 2;

// Meta is the Super key on Linux; a keymap that reports Meta on the Alt key counts only as Alt.
devices::ClickKeys clickKeysOf(guint state) {
  const bool alt = (state & GDK_MOD1_MASK) != 0;
  const bool meta = (state & GDK_SUPER_MASK) != 0 || ((state & GDK_META_MASK) != 0 && !alt);
  return {.controlOrMeta = (state & GDK_CONTROL_MASK) != 0 || meta, .shift = (state & GDK_SHIFT_MASK) != 0};
}

// Tells a pointer from a finger or a pen for the selection band. An event without a source device
// counts as the mouse, and so does a touchpad, which falls to the default case.
bool fromMouse(const GdkEvent* event) {
  GdkDevice* source = gdk_event_get_source_device(event);
  if (!source) return true;
  switch (gdk_device_get_source(source)) {
    case GDK_SOURCE_TOUCHSCREEN:
    case GDK_SOURCE_PEN:
    case GDK_SOURCE_ERASER:
    case GDK_SOURCE_TABLET_PAD:
      return false;
    default:
      return true;
  }
}
}  // namespace

// One cell (or a row's more-actions button) as assistive technology sees it: a named, windowless and invisible
// item over the cell with the one "click" action, checkable while phones are being chosen.
class DeviceCanvas::Item : public Gtk::Box {
 public:
  // Holds a reference to the canvas and calls back into it, so the items have to go before the
  // canvas does.
  explicit Item(DeviceCanvas& canvas) : canvas_(canvas) {}
  ~Item() override {
    // Others may still hold a reference to the accessible after the item is gone; detaching cuts
    // its hooks, which point at this item.
    if (accessible_) detachPressAccessible(accessible_->gobj());
  }
  void set(const Proxy& proxy) {
    // Compared with the old values before they are overwritten. The accessible reads its state
    // from `proxy_` through the hooks, so the new values are stored before the change is
    // announced.
    const bool changed = proxy_.checkable != proxy.checkable || proxy_.checked != proxy.checked;
    proxy_ = proxy;
    if (auto accessible = get_accessible()) {
      accessible->set_role(proxy.checkable ? Atk::ROLE_CHECK_BOX : Atk::ROLE_PUSH_BUTTON);
      accessible->set_name(proxy.label);
      if (changed) atk_object_notify_state_change(accessible->gobj(), ATK_STATE_CHECKED, proxy.checked);
    }
  }
  const Proxy& proxy() const { return proxy_; }

 protected:
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override {
    // Made on first request and kept, so the same accessible is handed out for the item's whole
    // life. The wrap takes over the reference that creation returned instead of adding one.
    if (!accessible_) {
      PressAccessibleHooks hooks{
          .facts =
              [this] {
                PressAccessibleFacts facts{.actionable = true};
                if (proxy_.checkable) facts.checked = proxy_.checked;
                return facts;
              },
          .activate = [this] { canvas_.activateCell(proxy_.cell, proxy_.more); }};
      accessible_ = Glib::wrap(createPressAccessible(GTK_WIDGET(gobj()), std::move(hooks)), false);
    }
    return accessible_;
  }

 private:
  DeviceCanvas& canvas_;
  Proxy proxy_;
  Glib::RefPtr<Atk::Object> accessible_;
};

// The callbacks in `actions` are optional, so each is tested before it is called. The scrollbar is
// built from `adjustment_`, and members are built in the order the class declares them, so the
// adjustment has to be declared before it.
DeviceCanvas::DeviceCanvas(Lookup lookup, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      lookup_(std::move(lookup)),
      actions_(std::move(actions)),
      adjustment_(Gtk::Adjustment::create(0, 0, 0)),
      scrollbar_(adjustment_, Gtk::ORIENTATION_VERTICAL),
      marquee_({.tiles = [this] { return tilesInView(); },
                .extra = nullptr,
                .selection = [this] { return actions_.selection ? actions_.selection() : std::vector<std::string>{}; },
                .onChanged =
                    [this](std::vector<std::string> ids) {
                      if (actions_.marquee) actions_.marquee(std::move(ids));
                    },
                .onEmptyTap =
                    [this] {
                      if (actions_.emptyTap) actions_.emptyTap();
                    }}) {
  area_.set_can_focus(true);
  area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                   Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK |
                   Gdk::FOCUS_CHANGE_MASK);
  area_.set_hexpand(true);
  area_.set_vexpand(true);
  area_.signal_draw().connect(sigc::mem_fun(*this, &DeviceCanvas::onDraw));
  area_.signal_scroll_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onScroll));
  area_.signal_button_press_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onPress));
  area_.signal_button_release_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onRelease));
  area_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onMotion));
  area_.signal_leave_notify_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onLeave));
  area_.signal_key_press_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onKey));
  area_.signal_focus_in_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onFocusIn));
  // A press taken away (another grab, the window unmapped) cancels the band without a tap.
  area_.signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
    if (marquee_.release(true)) area_.queue_draw();
    return false;
  });
  area_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    area_.queue_draw();
    return false;
  });
  area_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    // The width decides the number of columns and with it the content height, so the scroll range
    // is worked out again at each allocation.
    width_ = allocation.get_width();
    updateAdjustment();
  });
  // The one place that reacts to scrolling, whether it came from the wheel, the scrollbar, the
  // keyboard or a clamp in updateAdjustment.
  adjustment_->signal_value_changed().connect([this] {
    area_.queue_draw();
    moveLead();
  });
  // Kept looks hold text drawn with the fonts of the moment.
  area_.signal_style_updated().connect([this] { looks_.clear(); });
  layer_.add(area_);
  proxyLayer_.set_opacity(0);
  layer_.add_overlay(proxyLayer_);
  layer_.set_overlay_pass_through(proxyLayer_, true);
  // Kept out of show_all_children below; showPull() alone decides when the indicator is visible.
  pullMark_.set_no_show_all(true);
  pullMark_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& canvas) {
    paintPull(canvas->cobj(), pullMark_.get_allocated_width());
    return true;
  });
  layer_.add_overlay(pullMark_);
  layer_.set_overlay_pass_through(pullMark_, true);
  // Connected ahead of the default handler, so the places given by placeOverlay win; where it
  // returns false, the overlay's own placement applies.
  layer_.signal_get_child_position().connect(sigc::mem_fun(*this, &DeviceCanvas::placeOverlay), false);
  // A wheel over the lead scrolls the phones it stands above.
  layer_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  layer_.signal_scroll_event().connect(sigc::mem_fun(*this, &DeviceCanvas::onScroll));
  pack_start(layer_, true, true);
  pack_start(scrollbar_, false, false);
  show_all_children();
  tip_ = std::make_unique<Tooltip>(area_, "", std::chrono::milliseconds(400));
  // Decided once, at construction: without a ring callback there is no ring, and later code tests
  // `ring_` before using it.
  if (actions_.ring) {
    HoverRing::Options ring;
    ring.actions = [this] {
      if (ringId_.empty() || !actions_.ring) return std::vector<RingAction>{};
      return actions_.ring(ringId_);
    };
    // Paints the same DrawnPhone the tile uses, so the raised picture matches the tile. A phone
    // that was not in the last paint has none, and nothing is drawn.
    ring.lifted = [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
      auto found = drawn_.find(ringId_);
      if (found != drawn_.end()) found->second->paint(canvas->cobj());
    };
    ring.placement = [this] { return ringPlacement(); };
    // The tile's name line under the raised picture, as the tile draws it (for the eye only: the tile's own item
    // already names the phone).
    ring.caption = [this]() -> std::unique_ptr<Gtk::Widget> {
      // Copied by value into the drawing below, so the caption keeps to its own phone when
      // `ringId_` moves on to another tile. The phone itself is looked up at each paint, as it may
      // have gone by then.
      const std::string id = ringId_;
      const std::optional<Gdk::Rectangle> tile = rectOf(id);
      const TileMetrics metrics = TileMetrics::forWidth(tile ? tile->get_width() : 0);
      return std::make_unique<PaintedBox>(
          [metrics](int& width, int& height) {
            width = static_cast<int>(std::lround(metrics.width));
            height = static_cast<int>(std::ceil(metrics.nameLineHeight));
          },
          [this, id, metrics](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
            if (const CloudPhone* phone = lookup_(id))
              paintTileNameLine(canvas->cobj(), area_, metrics, *phone, clockOf(*this).now());
          });
    };
    ring_ = std::make_unique<HoverRing>(std::move(ring));
    // It marks the drawing's origin only: the stand-in layer lets no input through to it.
    ring_->set_size_request(1, 1);
    proxyLayer_.put(*ring_, 0, 0);
    ring_->show();
    // The ring is placed for the scroll offset at which it opened, so a scroll closes it.
    adjustment_->signal_value_changed().connect([this] {
      if (ring_) ring_->close();
    });
  }
}

DeviceCanvas::~DeviceCanvas() {
  // The pending idle update holds a bare `this`, so it is cancelled before anything else is taken
  // down.
  proxyUpdate_.disconnect();
  // The lead is its owner's: it leaves whole.
  if (lead_) layer_.Gtk::Container::remove(*lead_);
  if (ring_) {
    ring_->close();
    proxyLayer_.remove(*ring_);
    ring_.reset();
  }
  if (tickCallback_) area_.remove_tick_callback(tickCallback_);
  // The items' accessibles call back into the canvas: they go first.
  proxyItems_.clear();
}

std::vector<DeviceCanvas::Proxy> DeviceCanvas::proxiesInView(double height) const {
  std::vector<Proxy> proxies;
  if (content_.mode == Mode::skeletons) return proxies;
  const double offset = adjustment_->get_value();
  const devices::RowSpan span =
      devices::rowsInBand(rowCountNow(), firstRowTop(), rowHeight(), rowGap(), offset, offset + height, 0);
  const std::size_t perRow = content_.mode == Mode::list ? 1 : static_cast<std::size_t>(grid().columns);
  auto boxOf = [&](double x, double y, double width, double boxHeight) {
    return Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y - offset), std::max(1, static_cast<int>(width)),
                          std::max(1, static_cast<int>(boxHeight)));
  };
  // A grid's last row may be partly filled, hence the bound by the cell count. With 10 cells in 4
  // columns, row 2 covers cells 8 to 11, but the loop ends after 9.
  for (std::size_t cell = span.first * perRow; cell < std::min(cellCount(), span.last * perRow); ++cell) {
    const CellBox box = cellBox(cell);
    const auto id = idOfCell(cell);
    if (!id) {
      proxies.push_back({"Add phone", boxOf(box.x, box.y, box.width, box.height), static_cast<int>(cell)});
      continue;
    }
    const models::CloudPhone* phone = lookup_(*id);
    // An id the lookup no longer knows is left out; its cell is drawn empty as well.
    if (!phone) continue;
    const bool transfer = content_.transferOffered.count(*id) > 0;
    Proxy item{devices::rowLabel(*phone, devices::phoneSigns(*phone, transfer), clockOf(*this).now()),
               boxOf(box.x, box.y, box.width, box.height), static_cast<int>(cell)};
    // A phone that cannot be selected stays a plain button while others are being chosen, and is
    // not reported as checked even if its id is among the chosen.
    item.checkable = content_.choosing && !content_.unselectable.count(*id);
    item.checked = item.checkable && content_.chosen.count(*id) > 0;
    proxies.push_back(item);
    if (content_.mode == Mode::list) {
      const RowParts parts = rowPartsOf(ListColumns::across(box.width, content_.choosing), box.height, {});
      proxies.push_back({"More actions for " + phone->name,
                         boxOf(box.x + 1 + parts.more.first, box.y + parts.more.second, ListMetrics::kMoreSize,
                               ListMetrics::kMoreSize),
                         static_cast<int>(cell), true});
    }
  }
  return proxies;
}

// Reuses the items by position and creates more only when the list outgrows them. Surplus items
// are hidden, not destroyed, so a short view after a long one costs nothing later; accessibleItems
// and activateItem skip the hidden ones.
void DeviceCanvas::placeProxies(const std::vector<Proxy>& proxies) {
  while (proxyItems_.size() < proxies.size()) {
    auto item = std::make_unique<Item>(*this);
    proxyLayer_.put(*item, 0, 0);
    proxyItems_.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < proxyItems_.size(); ++i) {
    Item& item = *proxyItems_[i];
    if (i >= proxies.size()) {
      item.hide();
      continue;
    }
    const Proxy& proxy = proxies[i];
    item.set_size_request(proxy.box.get_width(), proxy.box.get_height());
    proxyLayer_.move(item, proxy.box.get_x(), proxy.box.get_y());
    item.set(proxy);
    item.show();
  }
}

std::vector<DeviceCanvas::ItemView> DeviceCanvas::accessibleItems() const {
  std::vector<ItemView> items;
  for (const auto& item : proxyItems_) {
    if (!item->get_visible()) continue;
    const Proxy& proxy = item->proxy();
    items.push_back({proxy.label, proxy.checkable, proxy.checked});
  }
  return items;
}

// `index` counts visible items only, matching the positions in accessibleItems(). It returns right
// after the action, since that may change the items being walked.
void DeviceCanvas::activateItem(std::size_t index) {
  std::size_t seen = 0;
  for (const auto& item : proxyItems_) {
    if (!item->get_visible()) continue;
    if (seen++ == index) {
      if (auto accessible = item->get_accessible()) atk_action_do_action(ATK_ACTION(accessible->gobj()), 0);
      return;
    }
  }
}

void DeviceCanvas::activateCell(int cell, bool more) {
  if (cell < 0 || static_cast<std::size_t>(cell) >= cellCount()) return;
  Hit hit;
  hit.cell = cell;
  const std::optional<std::string> id = idOfCell(static_cast<std::size_t>(cell));
  hit.part = id ? (more ? Hit::Part::more : Hit::Part::phone) : Hit::Part::add;
  hit.id = id.value_or("");
  activate(hit);
}

void DeviceCanvas::setContent(Content content) {
  content_ = std::move(content);
  ++contentVersion_;
  // The focus keeps its index, not its phone, and moves to the last cell if the list got shorter:
  // focus on cell 7 of 10 becomes 3 when 4 cells remain, and -1 when none do.
  if (focused_ >= static_cast<int>(cellCount())) focused_ = cellCount() == 0 ? -1 : static_cast<int>(cellCount()) - 1;
  // Only a phone's row in the table has a more-actions button, so focus on that button falls back
  // to the cell in the grid or on the add row.
  if (content_.mode != Mode::list || focused_ < 0 || !idOfCell(static_cast<std::size_t>(focused_))) focusMore_ = false;
  if (hovered_ >= static_cast<int>(cellCount())) hovered_ = -1;
  // The ring closes when its phone left the list, or when the grid is no longer in a state that
  // shows rings. Its id is cleared so that the ring's hooks find no phone.
  if (ring_ && !ringId_.empty() &&
      (!ringsShown() || std::find(content_.ids.begin(), content_.ids.end(), ringId_) == content_.ids.end())) {
    ring_->restOn(false);
    ring_->close();
    ringId_.clear();
  }
  updateAdjustment();
  area_.queue_draw();
}

// Before the first allocation or paint sets `width_`, the area's own width is used, never below 0.
double DeviceCanvas::layoutWidth() const {
  return width_ > 0 ? width_ : std::max(0, area_.get_allocated_width());
}

// Skeletons count as no cells, so focus, hit testing and activation find nothing while they are
// shown.
std::size_t DeviceCanvas::cellCount() const {
  if (content_.mode == Mode::skeletons) return 0;
  return content_.ids.size() + (content_.addCell ? 1 : 0);
}

// Skeletons still have rows to lay out although cellCount() is 0 for them, so drawing goes by this
// count and not by the cells.
std::size_t DeviceCanvas::rowCountNow() const {
  switch (content_.mode) {
    case Mode::skeletons:
      return kSkeletonRows;
    case Mode::list:
      return cellCount();
    case Mode::grid:
      break;
  }
  return devices::rowCount(cellCount(), grid().columns);
}

// In the table the header comes first, and the extra 1 is the top border of the box around the
// rows.
double DeviceCanvas::firstRowTop() const {
  return leadHeight_ + (content_.mode == Mode::list ? kTopInset + ListMetrics::kHeaderHeight + 1 : kTopInset);
}

double DeviceCanvas::rowHeight() const {
  if (content_.mode == Mode::list) return ListMetrics::rowHeight();
  return TileMetrics::forWidth(grid().tileWidth).height();
}

double DeviceCanvas::rowGap() const {
  switch (content_.mode) {
    case Mode::list:
      return 1;  // the divider
    case Mode::skeletons:
    case Mode::grid:
      break;
  }
  return GridLayout::kRowGap;
}

// Only the gaps between rows count: with a first row at 4, rows 200 high and gaps of 20, row 2
// starts at 4 + 2 * 220 = 444.
double DeviceCanvas::rowTop(std::size_t row) const { return firstRowTop() + row * (rowHeight() + rowGap()); }

// Without rows the height is the lead alone. In the table the extra 1 is the bottom border of the
// box, which paintInto relies on when it derives the box from this height.
double DeviceCanvas::contentHeight() const {
  const std::size_t rows = rowCountNow();
  if (rows == 0) return leadHeight_;
  return rowTop(rows - 1) + rowHeight() + (content_.mode == Mode::list ? 1 : 0) + kBottomInset;
}

// The place of a cell in content coordinates, before the scroll offset is taken off. Grid cells
// fill row by row: with 4 columns, cell 6 is in row 1, column 2. In the table the cell is the row.
DeviceCanvas::CellBox DeviceCanvas::cellBox(std::size_t cell) const {
  const GridLayout layout = grid();
  if (content_.mode == Mode::list) return {GridLayout::kInset, rowTop(cell), layout.innerWidth, rowHeight()};
  const std::size_t columns = static_cast<std::size_t>(layout.columns);
  const std::size_t row = cell / columns;
  const std::size_t column = cell % columns;
  return {GridLayout::kInset + column * (layout.tileWidth + GridLayout::kGap), rowTop(row), layout.tileWidth,
          rowHeight()};
}

// The add cell, when there is one, is cell 0 and moves every phone one place on: cell 1 is then
// ids[0]. Past the end the result is empty too, just as for the add cell, so a caller has to check
// the cell count before reading empty as "add".
std::optional<std::string> DeviceCanvas::idOfCell(std::size_t cell) const {
  if (content_.addCell) {
    if (cell == 0) return std::nullopt;
    --cell;
  }
  if (cell >= content_.ids.size()) return std::nullopt;
  return content_.ids[cell];
}

// The look without its fades: paintInto adds the picture opacity and tick fill on top. Hit testing
// and tooltips use this plain form, so asking for it leaves the fades untouched.
CellLook DeviceCanvas::lookOf(std::size_t cell, const std::string& id) const {
  CellLook look;
  look.now = clockOf(*this).now();
  look.choosing = content_.choosing;
  look.chosen = content_.chosen.count(id) > 0;
  look.selectable = !content_.unselectable.count(id);
  look.startable = content_.startable.count(id) > 0;
  // Over the more-actions button, only the button is drawn as hovered, not the row around it.
  look.hovered = hovered_ == static_cast<int>(cell) && hoveredPart_ != Hit::Part::more;
  look.pressed = pressed_ && pressed_->cell == static_cast<int>(cell) &&
                 (pressed_->part == Hit::Part::phone || pressed_->part == Hit::Part::add);
  // Focus sits on either the cell or its more-actions button, so at most one of the two marks is
  // on, and neither while the area lacks the keyboard focus.
  look.focused = focused_ == static_cast<int>(cell) && area_.has_focus() && !focusMore_;
  look.moreFocused = focused_ == static_cast<int>(cell) && area_.has_focus() && focusMore_;
  look.transferOffered = content_.transferOffered.count(id) > 0;
  return look;
}

// Gives the value to draw now for one phone's fading property and notes a new target. Times are in
// microseconds, as from g_get_monotonic_time; a start of 0 marks a settled value. A phone seen for
// the first time takes its target at once, so tiles scrolling into view do not fade in.
double DeviceCanvas::fadeTo(std::unordered_map<std::string, LookFade>& fades, const std::string& id, double target,
                            gint64 now) {
  constexpr gint64 kSpan = std::chrono::microseconds(kLookChange).count();
  auto [it, fresh] = fades.try_emplace(id, LookFade{target, target, 0});
  LookFade& fade = it->second;
  const double progress = fade.start == 0 ? 1.0 : std::clamp(double(now - fade.start) / kSpan, 0.0, 1.0);
  // Turning back midway does not jump: going from 0.4 to 1 and halfway there, the value is 0.7,
  // and a new target of 0.4 starts from 0.7.
  const double current = fade.from + (fade.to - fade.from) * progress;
  if (!fresh && target != fade.to) {
    // A new target starts from where the last change stands; under reduced motion it is reached at once.
    fade = reducedMotion() ? LookFade{target, target, 0} : LookFade{current, target, now};
    return fade.from;
  }
  if (progress < 1) {
    animating_ = true;
    return current;
  }
  return fade.to;
}

// Finds or makes the kept drawing of a phone and gives it the artwork for its current condition
// and size. The first call for a phone adds it to `drawn_`, so a caller that needs to know whether
// it was there has to look before calling.
DrawnPhone& DeviceCanvas::drawnFor(const CloudPhone& phone, double width, double height, bool quiet) {
  std::unique_ptr<DrawnPhone>& slot = drawn_[phone.id];
  // Setting the artwork while painting asks for no new frame: only a decoded picture or a tick does.
  if (!slot) slot = std::make_unique<DrawnPhone>(area_, [this] {
    if (!painting_) area_.queue_draw();
  });
  slot->setArtwork(artwork::DeviceArtwork::condition(phone, width, height, {.quiet = quiet}, clockOf(*this).now()));
  return *slot;
}

std::pair<double, double> DeviceCanvas::toRoot(double x, double y) {
  // Menus take root-window coordinates: the window's own place on the screen counts too.
  Gtk::Widget* top = area_.get_toplevel();
  // Before the window exists there is nothing to translate by, and the point comes back unchanged.
  if (!top || !top->get_window()) return {x, y};
  int wx = 0, wy = 0, originX = 0, originY = 0;
  area_.translate_coordinates(*top, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), wx, wy);
  top->get_window()->get_origin(originX, originY);
  return {double(originX + wx), double(originY + wy)};
}

// The phone's cell in view coordinates. It is given even when the cell is scrolled out of view, so
// the box may lie above or below the area; only an unknown id and the skeletons give none.
std::optional<Gdk::Rectangle> DeviceCanvas::rectOf(const std::string& id) const {
  auto at = std::find(content_.ids.begin(), content_.ids.end(), id);
  if (at == content_.ids.end() || content_.mode == Mode::skeletons) return std::nullopt;
  const std::size_t cell = static_cast<std::size_t>(at - content_.ids.begin()) + (content_.addCell ? 1 : 0);
  const CellBox box = cellBox(cell);
  return Gdk::Rectangle(static_cast<int>(box.x), static_cast<int>(box.y - adjustment_->get_value()),
                        static_cast<int>(box.width), static_cast<int>(box.height));
}

// Fits the scroll range to the content and pulls the offset back into it. With a view of 800 and
// content of 2000, the offset ends at 1200, a wheel step is 800^(2/3), about 86, and a page step
// is 720. Content shorter than the view gives a range equal to the view, with nothing to scroll.
void DeviceCanvas::updateAdjustment() {
  const double page = std::max(0, area_.get_allocated_height());
  const double upper = std::max(contentHeight(), page);
  adjustment_->configure(std::clamp(adjustment_->get_value(), 0.0, std::max(0.0, upper - page)), 0, upper,
                         std::max(1.0, std::pow(page, 2.0 / 3.0)), std::max(1.0, page * 0.9), page);
  // The half pixel of tolerance keeps a rounding difference from showing the bar.
  scrollbar_.set_visible(upper > page + 0.5);
}

// Moves only as far as needed, and not at all for a cell already in view. With a view of 600 at
// offset 0, a cell from 700 to 900 gives 900 - 600 + 4 = 304, so its lower edge stands 4 above the
// bottom.
void DeviceCanvas::scrollToCell(std::size_t cell) {
  const CellBox box = cellBox(cell);
  const double page = adjustment_->get_page_size();
  double value = adjustment_->get_value();
  if (box.y < value) value = box.y - kTopInset;
  if (box.y + box.height > value + page) value = box.y + box.height - page + kTopInset;
  adjustment_->set_value(std::clamp(value, 0.0, std::max(0.0, adjustment_->get_upper() - page)));
}

// ---- Drawing

bool DeviceCanvas::onDraw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (width_ <= 0) width_ = area_.get_allocated_width();
  updateAdjustment();
  paintInto(canvas->cobj(), area_.get_allocated_width(), area_.get_allocated_height());
  // The stand-ins follow what is drawn, outside the drawing (moving widgets re-lays out), and only when the view
  // moved or the content changed: their labels are not worth building on every frame.
  const ProxyView view{adjustment_->get_value(), area_.get_allocated_width(), area_.get_allocated_height(),
                       contentVersion_};
  // One pending update is enough for many draws, as the idle step reads the offset, size and
  // version anew when it runs instead of those of the draw that asked for it.
  if (view != proxyView_ && !proxyUpdate_.connected()) {
    proxyUpdate_ = Glib::signal_idle().connect([this] {
      proxyView_ = {adjustment_->get_value(), area_.get_allocated_width(), area_.get_allocated_height(),
                    contentVersion_};
      placeProxies(proxiesInView(proxyView_.height));
      return false;
    });
  }
  return true;
}

void DeviceCanvas::paintInto(cairo_t* cr, double width, double height) {
  if (width_ <= 0) width_ = width;
  animating_ = false;
  // Tells the callback made in drawnFor that changes now come from this very paint, so setting
  // artwork here does not queue another one.
  painting_ = true;
  const gint64 now = g_get_monotonic_time();
  // For phones that are really drawn: the fades advance here, so this belongs in the paint, once
  // per phone.
  auto faded = [&](std::size_t cell, const std::string& id, const CloudPhone& phone) {
    CellLook look = lookOf(cell, id);
    look.pictureOpacity = fadeTo(opacityFades_, id, pictureOpacityOf(phone), now);
    look.tickFill = fadeTo(tickFades_, id, look.chosen ? 1 : 0, now);
    return look;
  };
  const double offset = adjustment_->get_value();
  const std::size_t rows = rowCountNow();
  const double pitchGap = rowGap();
  const devices::RowSpan span =
      devices::rowsInBand(rows, firstRowTop(), rowHeight(), pitchGap, offset, offset + height, rowHeight());
  rowsDrawn_ = span.last - span.first;
  cairo_save(cr);
  // From here to the matching restore, drawing is in content coordinates. The selection band is
  // painted after the restore because it is kept in view coordinates.
  cairo_translate(cr, 0, -offset);
  const GridLayout layout = grid();
  std::unordered_set<std::string> shown;

  if (content_.mode == Mode::skeletons) {
    const TileMetrics metrics = TileMetrics::forWidth(layout.tileWidth);
    // Each skeleton is centred in an equal share of the width. With an inner width of 624 and 3
    // columns, a share is (624 - 24) / 3 = 200, and a tile 160 wide starts 20 into it.
    const double share = (layout.innerWidth - (layout.columns - 1) * kSkeletonGap) / layout.columns;
    for (std::size_t row = span.first; row < span.last; ++row) {
      for (int column = 0; column < layout.columns; ++column) {
        cairo_save(cr);
        cairo_translate(cr, GridLayout::kInset + column * (share + kSkeletonGap) + (share - metrics.width) / 2,
                        rowTop(row));
        paintSkeletonTile(cr, metrics);
        cairo_restore(cr);
      }
    }
  } else if (content_.mode == Mode::list) {
    const ListColumns columns = ListColumns::across(layout.innerWidth, content_.choosing);
    cairo_save(cr);
    cairo_translate(cr, GridLayout::kInset, leadHeight_ + kTopInset);
    paintListHeader(cr, area_, columns, content_.choosing);
    cairo_restore(cr);
    if (rows > 0) {
      // The box: 1 border rounded by 16 around every row, 1 dividers between them.
      const double boxTop = firstRowTop() - 1;
      // From the top border to the bottom one: 3 rows of 60 give 180, plus 2 dividers, plus 2
      // borders, so 184.
      const double boxHeight = contentHeight() - kBottomInset - boxTop;
      roundedRectangle(cr, GridLayout::kInset + 0.5, boxTop + 0.5, layout.innerWidth - 1, boxHeight - 1, 16);
      cairo_set_line_width(cr, 1);
      setSourceColor(cr, theme::AppColors::border());
      cairo_stroke(cr);
    }
    for (std::size_t row = span.first; row < span.last; ++row) {
      const CellBox box = cellBox(row);
      cairo_save(cr);
      // One in from the box's left border; widths below lose 2 for the borders on both sides.
      cairo_translate(cr, box.x + 1, box.y);
      if (row > 0) {
        // The divider lies in the gap of 1 above the row, so it has to be drawn before the clip to
        // the row itself.
        cairo_rectangle(cr, 0, -1, box.width - 2, 1);
        setSourceColor(cr, theme::AppColors::divider());
        cairo_fill(cr);
      }
      // Rows inside the rounded box keep off its corners.
      roundedRectangle(cr, 0, 0, box.width - 2, box.height, row == 0 || row + 1 == rows ? 15 : 0);
      cairo_clip(cr);
      const std::optional<std::string> id = idOfCell(row);
      const CloudPhone* phone = id ? lookup_(*id) : nullptr;
      if (!id) {
        paintAddRow(cr, area_, box.width - 2, box.height, lookOf(row, ""));
      } else if (phone) {
        // Only phones noted here keep their drawing, snapshot and fades after this paint; the add
        // row has none of these.
        shown.insert(*id);
        paintRow(cr, columns, box.width - 2, box.height, *phone, faded(row, *id, *phone),
                 hovered_ == static_cast<int>(row) && hoveredPart_ == Hit::Part::more);
      }
      cairo_restore(cr);
    }
  } else {
    const TileMetrics metrics = TileMetrics::forWidth(layout.tileWidth);
    const std::size_t columns = static_cast<std::size_t>(layout.columns);
    for (std::size_t row = span.first; row < span.last; ++row) {
      for (std::size_t cell = row * columns; cell < std::min(cellCount(), (row + 1) * columns); ++cell) {
        const CellBox box = cellBox(cell);
        cairo_save(cr);
        cairo_translate(cr, box.x, box.y);
        const std::optional<std::string> id = idOfCell(cell);
        if (!id) {
          paintAddTile(cr, area_, metrics, lookOf(cell, ""));
        } else if (const CloudPhone* phone = lookup_(*id)) {
          shown.insert(*id);
          paintTile(cr, metrics, *phone, faded(cell, *id, *phone));
        }
        cairo_restore(cr);
      }
    }
  }
  cairo_restore(cr);
  // Phones that scrolled away give back their decoded pictures, animations and snapshots.
  for (auto it = drawn_.begin(); it != drawn_.end();) {
    it = shown.count(it->first) ? std::next(it) : drawn_.erase(it);
  }
  for (auto it = snapshots_.begin(); it != snapshots_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    // The surface goes back to the spares before its entry is erased, so a tile scrolling in can
    // take it over without a new allocation.
    spare(std::move(it->second.surface));
    it = snapshots_.erase(it);
  }
  for (auto* fades : {&opacityFades_, &tickFades_}) {
    // Dropping the fades as well means that a phone coming back into view starts settled at its
    // current look.
    for (auto it = fades->begin(); it != fades->end();) it = shown.count(it->first) ? std::next(it) : fades->erase(it);
  }
  paintBand(cr);
  painting_ = false;
  // A look still changing asks for the next frame.
  if ((animating_ || refreshing_) && !tickCallback_) {
    // One tick callback serves both the fades and the turning pull indicator. It removes itself by
    // returning false once neither needs frames, and `tickCallback_` goes back to 0 so that a
    // later paint can add it again.
    tickCallback_ = area_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      // Paced to the display, as every animation: a slow X server would otherwise queue frames without end.
      // Hidden, it asks for no frames: the paint that shows it again starts the ticks anew.
      if ((animating_ || refreshing_) && area_.get_mapped()) {
        if (displayKeepsUp(clock->gobj())) {
          if (animating_) area_.queue_draw();
          if (refreshing_) pullMark_.queue_draw();
        }
        return true;
      }
      tickCallback_ = 0;
      return false;
    });
  }
}

// Takes a widget to show above the phones, or null for none. It is not owned. Its height starts at
// 0 and is measured in placeOverlay, which then moves the phones down by it.
void DeviceCanvas::setLead(Gtk::Widget* lead) {
  if (lead == lead_) return;
  if (lead_) layer_.Gtk::Container::remove(*lead_);
  lead_ = lead;
  leadHeight_ = 0;
  leadTop_ = 0;
  if (lead_) {
    layer_.add_overlay(*lead_);
    // The pull indicator stays on top.
    layer_.reorder_overlay(pullMark_, -1);
  }
  updateAdjustment();
  ++contentVersion_;
  area_.queue_draw();
}

int DeviceCanvas::leadTopNow() const {
  // Once it is out of view it stays just above, so a long scroll does not move it on every step.
  const int top = -static_cast<int>(std::lround(adjustment_->get_value()));
  // With a lead 100 high, offset 30 gives -30, while offset 500 gives -101: just out of view, and
  // the same for any further scrolling.
  return std::max(top, -static_cast<int>(std::ceil(leadHeight_)) - 1);
}

// A new layout pass is asked for only when the lead's place really changes; placeOverlay then
// records the new place in `leadTop_`.
void DeviceCanvas::moveLead() {
  if (!lead_ || leadTopNow() == leadTop_) return;
  layer_.queue_allocate();
}

bool DeviceCanvas::placeOverlay(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  const int width = area_.get_allocated_width();
  if (widget == &pullMark_) {
    // The lowest point the indicator reaches: the pull stops counting at 1.5 times the refresh
    // distance, its centre follows at 0.6 of that plus 4, and the disc's radius is 18. paintPull
    // uses the same numbers, so change both together.
    const int side = static_cast<int>(std::ceil(kPullToRefresh * 1.5 * 0.6 + 4 + 18));
    allocation = Gdk::Rectangle(std::max(0, width / 2 - side / 2), 0, side, side);
    return true;
  }
  if (!lead_ || widget != lead_) return false;
  int minimum = 0, natural = 0;
  // The lead is as wide as the phone area, without the scrollbar, and as high as it wants to be at
  // that width.
  lead_->get_preferred_height_for_width(width, minimum, natural);
  if (natural != leadHeight_) {
    // The phones move down or up under it: their places, the scroll range and the stand-ins follow.
    leadHeight_ = natural;
    ++contentVersion_;
    updateAdjustment();
    area_.queue_draw();
  }
  leadTop_ = leadTopNow();
  allocation = Gdk::Rectangle(0, leadTop_, width, natural);
  return true;
}

void DeviceCanvas::showPull() {
  pullMark_.set_visible(pull_ > 0 || refreshing_);
  pullMark_.queue_draw();
}

void DeviceCanvas::paintPull(cairo_t* cr, double width) {
  if (pull_ <= 0 && !refreshing_) return;
  // The indicator: an accent arc on a surface2 disc, following the pull, then turning while the refresh runs.
  constexpr double kRadius = 14;
  const double travel = refreshing_ ? kPullToRefresh : std::min(pull_, kPullToRefresh * 1.5);
  const double cx = width / 2;
  const double cy = travel * 0.6 + 4;
  cairo_save(cr);
  cairo_arc(cr, cx, cy, kRadius + 4, 0, 2 * M_PI);
  setSourceColor(cr, theme::AppColors::palette().surface2);
  cairo_fill(cr);
  // While pulling, the arc grows from the top to 324 degrees at the refresh distance; while
  // refreshing it is a fixed 270 degrees.
  const double sweep = refreshing_ ? 1.5 * M_PI : std::min(1.0, pull_ / kPullToRefresh) * 1.8 * M_PI;
  const double start = refreshing_ ? spin_ : -M_PI / 2;
  // The turn advances with each paint and not with time: 0.12 radians a step, so about 52 paints
  // make one round.
  if (refreshing_) spin_ = std::fmod(spin_ + 0.12, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, kRadius - 4, start, start + sweep);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setSourceColor(cr, theme::AppColors::accent());
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DeviceCanvas::paintBand(cairo_t* cr) {
  const std::optional<devices::MarqueeRect> band = marquee_.band();
  if (!band) return;
  cairo_save(cr);
  // Moved by half a pixel so the line of 1 falls on whole pixels. The size loses 1 for the same
  // reason, and a band thinner than that is held at 0, as a width of 0.4 would otherwise become
  // -0.6.
  roundedRectangle(cr, band->x + 0.5, band->y + 0.5, std::max(0.0, band->width - 1), std::max(0.0, band->height - 1), 3);
  const theme::Color accent = theme::AppColors::accent();
  setSourceColor(cr, accent.withAlpha(0.12));
  cairo_fill_preserve(cr);
  setSourceColor(cr, accent.withAlpha(0.7));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The phones a selection band can meet, with boxes in view coordinates like the band itself. The
// add cell is left out because it has no phone to choose.
std::vector<devices::MarqueeSelection<std::string>::Tile> DeviceCanvas::tilesInView() const {
  std::vector<devices::MarqueeSelection<std::string>::Tile> tiles;
  if (content_.mode == Mode::skeletons) return tiles;
  // Only the cells in view are laid out; the others cannot meet a band drawn on screen.
  const double offset = adjustment_->get_value();
  const devices::RowSpan span = devices::rowsInBand(rowCountNow(), firstRowTop(), rowHeight(), rowGap(), offset,
                                                    offset + area_.get_allocated_height(), 0);
  const std::size_t perRow = content_.mode == Mode::list ? 1 : static_cast<std::size_t>(grid().columns);
  for (std::size_t cell = span.first * perRow; cell < std::min(cellCount(), span.last * perRow); ++cell) {
    const std::optional<std::string> id = idOfCell(cell);
    if (!id) continue;
    const CellBox box = cellBox(cell);
    tiles.push_back({*id, devices::MarqueeRect{box.x, box.y - offset, box.width, box.height}});
  }
  return tiles;
}

// Adds to the pull, or takes from it with negative pixels, but not below 0. Ignored while a
// refresh runs.
void DeviceCanvas::overscroll(double pixels) {
  if (refreshing_) return;
  pull_ = std::max(0.0, pull_ + pixels);
  showPull();
}

void DeviceCanvas::overscrollEnded() {
  // Read before the pull is reset, which happens whether or not it went far enough, so the
  // indicator goes back in both cases.
  const bool far = pull_ >= kPullToRefresh;
  pull_ = 0;
  showPull();
  if (!far || refreshing_ || !actions_.pull) return;
  // Set before the callback runs: if that finishes at once and calls setRefreshing(false), its
  // word is the last one.
  setRefreshing(true);
  actions_.pull();
}

void DeviceCanvas::setRefreshing(bool refreshing) {
  if (refreshing_ == refreshing) return;
  refreshing_ = refreshing;
  showPull();
  // The indicator turns by the tick callback, and paintInto is what adds it, so the area has to be
  // painted once even though the phones look the same.
  area_.queue_draw();
}

void DeviceCanvas::paintTile(cairo_t* cr, const TileMetrics& metrics, const CloudPhone& phone, const CellLook& look) {
  // Read before drawnFor, which adds the phone to `drawn_`. A phone that was not in the last paint
  // is painted directly this time and gets a snapshot from the next paint on.
  const bool drawnBefore = drawn_.count(phone.id) > 0;
  DrawnPhone& drawn = drawnFor(phone, metrics.width, metrics.pictureHeight, look.startable);
  paintCached(
      cr, phone.id, metrics.width, metrics.height(), drawn.isAnimating() || !drawnBefore,
      [&] { return gridTileSignature(metrics, phone, drawn, look); },
      [&](cairo_t* target) { paintGridTile(target, area_, metrics, phone, drawn, look, &looks_); });
}

void DeviceCanvas::paintRow(cairo_t* cr, const ListColumns& columns, double width, double height,
                            const CloudPhone& phone, const CellLook& look, bool moreHovered) {
  const bool drawnBefore = drawn_.count(phone.id) > 0;
  DrawnPhone& drawn = drawnFor(phone, 24, artwork::DeviceArtwork::outlineHeightFor(24), true);
  paintCached(
      cr, phone.id, width, height, drawn.isAnimating() || !drawnBefore,
      [&] { return listRowSignature(width, phone, drawn, look, moreHovered); },
      [&](cairo_t* target) {
        paintListRow(target, area_, columns, width, height, phone, drawn, look, moreHovered, &looks_);
      });
}

// Paints a cell directly or copies its snapshot, which is kept by phone id. `signatureOf` has to
// cover everything `paint` draws: a difference it leaves out would keep showing the old picture.
// It is a function so that a direct paint does not build the text.
void DeviceCanvas::paintCached(cairo_t* cr, const std::string& id, double width, double height, bool direct,
                               const std::function<std::string()>& signatureOf,
                               const std::function<void(cairo_t*)>& paint) {
  // A cell not drawn in the last frame (the list jumped, or it scrolls into view) or still moving is painted
  // straight onto the frame; once it stays in view a snapshot of it is copied instead, made again only when what
  // it shows changes.
  if (direct) {
    if (auto it = snapshots_.find(id); it != snapshots_.end()) {
      // A snapshot from before the cell began to move would be out of date, so it is dropped, and
      // its surface kept for another cell.
      spare(std::move(it->second.surface));
      snapshots_.erase(it);
    }
    // On the whole device pixel its snapshot will be copied to, so the cell does not shift when that takes over.
    double x = 0, y = 0;
    cairo_user_to_device(cr, &x, &y);
    double dx = std::round(x) - x, dy = std::round(y) - y;
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    paint(cr);
    cairo_restore(cr);
    return;
  }
  // Shadows and the focus ring reach this far outside the cell.
  constexpr double kOverhang = 16;
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &scaleX, &scaleY);
  std::string signature = signatureOf();
  TileSnapshot& snapshot = snapshots_[id];
  // Made again when there is none yet, when the cell shows something else, or when the window
  // moved to a screen of another scale.
  if (!snapshot.surface || snapshot.signature != signature || snapshot.scale != scaleX) {
    // Room for the overhang on both sides: at scale 1, a cell 160 wide needs a surface of 160 + 32
    // = 192.
    const int pixelsWide = static_cast<int>(std::ceil((width + 2 * kOverhang) * scaleX));
    const int pixelsHigh = static_cast<int>(std::ceil((height + 2 * kOverhang) * scaleY));
    if (!snapshot.surface || cairo_image_surface_get_width(snapshot.surface.get()) != pixelsWide ||
        cairo_image_surface_get_height(snapshot.surface.get()) != pixelsHigh) {
      spare(std::move(snapshot.surface));
      snapshot.surface = surfaceOf(pixelsWide, pixelsHigh);
    }
    cairo_t* cell = cairo_create(snapshot.surface.get());
    // A surface kept from before, or taken from the spares, still holds old pixels, which would
    // show through the cell's transparent parts.
    cairo_set_operator(cell, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cell);
    cairo_set_operator(cell, CAIRO_OPERATOR_OVER);
    cairo_scale(cell, scaleX, scaleY);
    cairo_translate(cell, kOverhang, kOverhang);
    paint(cell);
    cairo_destroy(cell);
    snapshot.signature = std::move(signature);
    snapshot.scale = scaleX;
  }
  // Copied on whole device pixels, so the copy stays sharp.
  double x = 0, y = 0;
  cairo_user_to_device(cr, &x, &y);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, snapshot.surface.get(), std::round(x - kOverhang * scaleX),
                           std::round(y - kOverhang * scaleY));
  cairo_paint(cr);
  cairo_restore(cr);
}

// Returns a surface of exactly this size in pixels. A reused one comes with its old contents, so
// the caller has to clear it.
DeviceCanvas::SurfacePtr DeviceCanvas::surfaceOf(int width, int height) {
  // A surface of tiles gone from view serves again: a fresh one costs the memory's first touch.
  for (auto it = spares_.begin(); it != spares_.end(); ++it) {
    if (cairo_image_surface_get_width(it->get()) == width && cairo_image_surface_get_height(it->get()) == height) {
      SurfacePtr found = std::move(*it);
      spares_.erase(it);
      return found;
    }
  }
  return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

void DeviceCanvas::spare(SurfacePtr surface) {
  // As many as one screen of tiles holds, so that scrolling through the list keeps its memory flat.
  constexpr std::size_t kSpares = 48;
  // An empty pointer is accepted and ignored, so callers need not test for one. When the store is
  // full, the surface is released on return.
  if (surface && spares_.size() < kSpares) spares_.push_back(std::move(surface));
}

// ---- Input

DeviceCanvas::Hit DeviceCanvas::hitAt(double x, double y) const {
  Hit hit;
  if (content_.mode == Mode::skeletons) return hit;
  const double cy = y + adjustment_->get_value();
  const double pitch = rowHeight() + rowGap();
  // Tested before the division, as a negative distance must not be turned into an unsigned row.
  if (cy < firstRowTop()) return hit;
  const std::size_t row = static_cast<std::size_t>((cy - firstRowTop()) / pitch);
  // The division counts the gap below a row as part of it, so the second test rules it out: with a
  // first row at 4, rows of 200 and gaps of 20, a point at 210 falls in row 0 but is 206 below its
  // top, and hits nothing.
  if (row >= rowCountNow() || cy - rowTop(row) > rowHeight()) return hit;
  std::size_t cell = row;
  if (content_.mode == Mode::grid) {
    const GridLayout layout = grid();
    if (x < GridLayout::kInset) return hit;
    const std::size_t column = static_cast<std::size_t>((x - GridLayout::kInset) / (layout.tileWidth + GridLayout::kGap));
    if (column >= static_cast<std::size_t>(layout.columns)) return hit;
    cell = row * static_cast<std::size_t>(layout.columns) + column;
  }
  // The empty places after the last tile of a partly filled row.
  if (cell >= cellCount()) return hit;
  const CellBox box = cellBox(cell);
  const double lx = x - box.x;
  const double ly = cy - box.y;
  // The same for the gap between columns: the column was found by tile and gap together, and a
  // point past the tile's own width hits nothing.
  if (lx < 0 || lx > box.width) return hit;
  hit.cell = static_cast<int>(cell);
  const std::optional<std::string> id = idOfCell(cell);
  if (!id) {
    hit.part = Hit::Part::add;
    return hit;
  }
  hit.id = *id;
  hit.part = Hit::Part::phone;
  const CloudPhone* phone = lookup_(*id);
  // The cell still counts as the phone's when the lookup has no record of it, but its smaller
  // parts cannot be worked out.
  if (!phone) return hit;
  const CellLook look = lookOf(cell, *id);
  auto inside = [&](const std::optional<std::pair<double, double>>& at, double size) {
    return at && lx >= at->first && lx <= at->first + size && ly >= at->second && ly <= at->second + size;
  };
  if (content_.mode == Mode::grid) {
    const TileParts parts = tilePartsOf(TileMetrics::forWidth(box.width), *phone, look);
    if (inside(parts.tick, 24)) hit.part = Hit::Part::tick;
    if (inside(parts.start, 28)) hit.part = Hit::Part::start;
  } else {
    const ListColumns columns = ListColumns::across(box.width, content_.choosing);
    const RowParts parts = rowPartsOf(columns, box.height, look);
    if (inside(parts.tick, 20)) hit.part = Hit::Part::tick;
    if (inside(parts.start, 28)) hit.part = Hit::Part::start;
    if (inside(std::optional(parts.more), ListMetrics::kMoreSize)) hit.part = Hit::Part::more;
  }
  return hit;
}

// Runs the callback for a hit from any kind of input. The hit carries the id, so the right phone
// is named without another lookup by cell.
void DeviceCanvas::activate(const Hit& hit) {
  switch (hit.part) {
    case Hit::Part::none:
      return;
    case Hit::Part::add:
      if (actions_.add) actions_.add();
      return;
    case Hit::Part::phone:
      // While choosing, a phone that cannot be chosen gets a tap in place of a toggle. Otherwise
      // `click`, when the owner gave it, takes over both tapping and toggling and is told the
      // modifier keys.
      if (content_.choosing && content_.unselectable.count(hit.id)) {
        if (actions_.tap) actions_.tap(hit.id);
      } else if (actions_.click) {
        actions_.click(hit.id, pressKeys_);
      } else if (content_.choosing) {
        if (actions_.toggle) actions_.toggle(hit.id);
      } else if (actions_.tap) {
        actions_.tap(hit.id);
      }
      return;
    case Hit::Part::tick:
      if (actions_.toggle) actions_.toggle(hit.id);
      return;
    case Hit::Part::start:
      if (actions_.start) actions_.start(hit.id);
      return;
    case Hit::Part::more: {
      if (!actions_.more) return;
      const CellBox box = cellBox(static_cast<std::size_t>(hit.cell));
      const RowParts parts = rowPartsOf(ListColumns::across(box.width, content_.choosing), box.height, {});
      // The button's bottom-right corner, 4 below it.
      const double localX = box.x + 1 + parts.more.first + ListMetrics::kMoreSize;
      // The offset is taken off because the cell's box is in content coordinates while toRoot
      // expects a point in the area.
      const double localY = box.y - adjustment_->get_value() + parts.more.second + ListMetrics::kMoreSize + 4;
      const auto [rx, ry] = toRoot(localX, localY);
      actions_.more(hit.id, rx, ry);
      return;
    }
  }
}

// Called on each pointer move, so it asks for a redraw only when the cell or the part changed.
void DeviceCanvas::setHover(int cell, Hit::Part part) {
  if (cell == hovered_ && part == hoveredPart_) return;
  hovered_ = cell;
  hoveredPart_ = part;
  area_.queue_draw();
}

// Shows the tip of the first spot under the pointer, with that spot's own text and delay, and
// takes the tip away when there is none or the pointer is over no phone.
void DeviceCanvas::updateTip(const Hit& hit, double x, double y) {
  if (hit.id.empty()) {
    tip_->leaveParts();
    return;
  }
  const CloudPhone* phone = lookup_(hit.id);
  if (!phone) {
    tip_->leaveParts();
    return;
  }
  const CellBox box = cellBox(static_cast<std::size_t>(hit.cell));
  const double offset = adjustment_->get_value();
  const CellLook look = lookOf(static_cast<std::size_t>(hit.cell), hit.id);
  double left = box.x;
  std::vector<TipSpot> tips;
  if (content_.mode == Mode::list) {
    // Table rows are drawn 1 in from the box's border, so the spots are moved by the same amount.
    left += 1;
    tips = rowTipsOf(area_, ListColumns::across(box.width, content_.choosing), box.height, *phone, look);
  } else {
    tips = tileTipsOf(area_, TileMetrics::forWidth(box.width), *phone, look);
  }
  for (const TipSpot& tip : tips) {
    if (!tip.contains(x - left, y + offset - box.y)) continue;
    tip_->restOn(Gdk::Rectangle(static_cast<int>(left + tip.x), static_cast<int>(box.y - offset + tip.y),
                                static_cast<int>(std::ceil(tip.width)), static_cast<int>(std::ceil(tip.height))),
                 tip.text, std::chrono::milliseconds(tip.delayMs));
    return;
  }
  tip_->leaveParts();
}

// Drops a press without running its action. The timer callback itself must call releasePress
// instead, as it may not cancel the timer it runs in.
void DeviceCanvas::endPress() {
  holdTimer_.cancel();
  releasePress();
}

void DeviceCanvas::releasePress() {
  if (!pressed_) return;
  const std::string id = pressed_->id;
  const bool told = pressTold_;
  // Cleared before the owner is told, with the id copied first, so a callback that leads back here
  // finds no press and the end is reported once.
  pressed_.reset();
  pressTold_ = false;
  if (told && actions_.pressEnded) actions_.pressEnded(id);
  area_.queue_draw();
}

// A secondary click opens the menu of the phone under it, a primary press on empty space starts
// the selection band, and a press on a cell begins what onRelease, onMotion or the hold timer will
// end.
bool DeviceCanvas::onPress(GdkEventButton* event) {
  if (ring_) ring_->tilePressed();
  if (event->type == GDK_BUTTON_PRESS && isSecondaryClick(*event)) {
    const Hit hit = hitAt(event->x, event->y);
    if (hit.id.empty() || !actions_.menu) return false;
    actions_.menu(hit.id, event->x_root, event->y_root);
    return true;
  }
  // GDK sends extra double and triple press events besides the plain ones; they are passed over
  // here, so each press is handled once.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
  area_.grab_focus();
  pressKeys_ = clickKeysOf(event->state);
  const Hit hit = hitAt(event->x, event->y);
  if (hit.part == Hit::Part::none) {
    // Other buttons already down make it no plain primary press.
    const guint others = GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
    marquee_.press({.x = event->x,
                    .y = event->y,
                    .button = event->button,
                    .onlyButton = (event->state & others) == 0,
                    .mouse = fromMouse(reinterpret_cast<GdkEvent*>(event)),
                    .modifier = pressKeys_.controlOrMeta || pressKeys_.shift});
    return true;
  }
  pressed_ = hit;
  pressAt_ = {event->x, event->y};
  held_ = false;
  focused_ = hit.cell;
  focusMore_ = hit.part == Hit::Part::more;
  // Only a plain press on a phone, outside choosing, is announced; the flag makes releasePress
  // report the end of exactly those.
  pressTold_ = hit.part == Hit::Part::phone && !content_.choosing && !pressKeys_.controlOrMeta && !pressKeys_.shift &&
               actions_.pressBegan;
  if (pressTold_) actions_.pressBegan(hit.id);
  if (hit.part == Hit::Part::phone && actions_.hold) {
    holdTimer_ = clockOf(*this).startTimer(kHoldTime, [this] {
      if (!pressed_ || pressed_->part != Hit::Part::phone) return;
      // Makes onRelease swallow the release that follows, so a hold does not also count as a tap.
      held_ = true;
      const std::string id = pressed_->id;
      // Inside the timer's own callback: the timer is left to end by itself.
      releasePress();
      actions_.hold(id);
    });
  }
  area_.queue_draw();
  return true;
}

bool DeviceCanvas::onRelease(GdkEventButton* event) {
  if (event->button != 1) return false;
  // The band is asked first: while it follows the pointer the release belongs to it, and no cell
  // was pressed.
  if (marquee_.following()) {
    if (marquee_.release()) area_.queue_draw();
    return true;
  }
  if (held_) {
    // The hold already ran its action.
    held_ = false;
    return true;
  }
  if (!pressed_) return false;
  // Copied, since the action run below may lead to `pressed_` being cleared while the hit is still
  // in use.
  const Hit pressed = *pressed_;
  const Hit now = hitAt(event->x, event->y);
  holdTimer_.cancel();
  // The tap runs before the press ends: a phone it opens is then past the press, and its warm-up stays.
  const AliveWatch alive = alive_.watch();
  // The release counts only on the same cell and the same part: pressing the start button and
  // letting go on the picture does nothing.
  if (now.cell == pressed.cell && now.part == pressed.part) activate(pressed);
  // The action may have destroyed the canvas, for instance by opening another page, and then no
  // member may be touched.
  if (alive) releasePress();
  return true;
}

// Where the ring stands: the tile and, within it, the picture, both in view coordinates. None when
// rings are not shown, when the phone left the list, or when the last paint did not draw it and
// there is no picture to raise.
std::optional<HoverRing::Placement> DeviceCanvas::ringPlacement() const {
  if (ringId_.empty() || !ringsShown()) return std::nullopt;
  const std::optional<Gdk::Rectangle> tile = rectOf(ringId_);
  const CloudPhone* phone = lookup_(ringId_);
  if (!tile || !phone || !drawn_.count(ringId_)) return std::nullopt;
  const TileMetrics metrics = TileMetrics::forWidth(tile->get_width());
  auto at = std::find(content_.ids.begin(), content_.ids.end(), ringId_);
  const std::size_t cell = static_cast<std::size_t>(at - content_.ids.begin()) + (content_.addCell ? 1 : 0);
  const TileParts parts = tilePartsOf(metrics, *phone, lookOf(cell, ringId_));
  return HoverRing::Placement{
      *tile, Gdk::Rectangle(tile->get_x() + static_cast<int>(std::lround(parts.pictureX)),
                            tile->get_y() + static_cast<int>(std::lround(parts.pictureY)),
                            static_cast<int>(std::lround(metrics.width)),
                            static_cast<int>(std::lround(metrics.pictureHeight)))};
}

bool DeviceCanvas::ringsShown() const {
  // Not while phones are being chosen.
  return content_.mode == Mode::grid && !content_.choosing && content_.chosen.empty();
}

void DeviceCanvas::restRingOn(const Hit& hit) {
  if (!ring_) return;
  // The tick and the start button belong to the tile as well, so moving onto them does not take
  // the ring away.
  const bool onTile = ringsShown() && !hit.id.empty() && hit.part != Hit::Part::none && hit.part != Hit::Part::add;
  if (!onTile) {
    ring_->restOn(false);
    return;
  }
  if (hit.id != ringId_) {
    // Another tile: the ring of the last one goes at once, this one's waits for its own delay.
    ring_->restOn(false);
    ring_->close();
    ringId_ = hit.id;
  }
  ring_->restOn(true);
}

// In order: a selection band under way takes the move, then a press that went past the system's
// drag threshold becomes a drag, and only then are hover, ring and tip brought up to date.
bool DeviceCanvas::onMotion(GdkEventMotion* event) {
  if (marquee_.following()) {
    if (marquee_.move(event->x, event->y)) area_.queue_draw();
    return true;
  }
  if (pressed_ && pressed_->part == Hit::Part::phone && actions_.drag && (event->state & GDK_BUTTON1_MASK) &&
      gtk_drag_check_threshold(GTK_WIDGET(area_.gobj()), static_cast<int>(pressAt_.first),
                               static_cast<int>(pressAt_.second), static_cast<int>(event->x),
                               static_cast<int>(event->y))) {
    // The press becomes a drag of the phone (or of the selection holding it): no tap, no hold.
    const std::string id = pressed_->id;
    endPress();
    actions_.drag(id, reinterpret_cast<GdkEvent*>(event), static_cast<int>(pressAt_.first),
                  static_cast<int>(pressAt_.second));
    return true;
  }
  const Hit hit = hitAt(event->x, event->y);
  restRingOn(hit);
  setHover(hit.cell, hit.part);
  // Leaving the pressed cell ends the press for good: coming back before letting go does not
  // revive it, and the release finds nothing to run.
  if (pressed_ && hit.cell != pressed_->cell) endPress();
  updateTip(hit, event->x, event->y);
  return false;
}

// With the pointer gone no release over a cell can follow, so the press and its hold timer end
// here as well.
bool DeviceCanvas::onLeave(GdkEventCrossing*) {
  if (ring_) ring_->restOn(false);
  setHover(-1, Hit::Part::none);
  endPress();
  return false;
}

// Also connected to the layer, for wheels over the lead. Returning true stops the event here, so
// one wheel step is not handled a second time by the layer.
bool DeviceCanvas::onScroll(GdkEventScroll* event) {
  double delta = 0;
  const double step = adjustment_->get_step_increment();
  switch (event->direction) {
    case GDK_SCROLL_UP:
      delta = -step;
      break;
    case GDK_SCROLL_DOWN:
      delta = step;
      break;
    case GDK_SCROLL_SMOOTH:
      delta = event->delta_y * step;
      break;
    default:
      return false;
  }
  // A touchpad pulling past the top pulls the list down; letting go ends the pull.
  GdkDevice* source = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
  const bool touchpad = source && gdk_device_get_source(source) == GDK_SOURCE_TOUCHPAD;
  if (touchpad && event->direction == GDK_SCROLL_SMOOTH) {
    if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
      overscrollEnded();
      return true;
    }
    // A pull under way takes the scrolling in both directions, so pushing back up shrinks the pull
    // before the list moves. The pull follows at half speed: a delta of -86 at the top adds 43.
    if (pull_ > 0 || (adjustment_->get_value() <= 0 && delta < 0)) {
      overscroll(-delta / 2);
      return true;
    }
  }
  const double top = std::max(0.0, adjustment_->get_upper() - adjustment_->get_page_size());
  adjustment_->set_value(std::clamp(adjustment_->get_value() + delta, 0.0, top));
  // Other cells now lie under the pointer, so the press and its hold must not run on.
  endPress();
  return true;
}

// The first time focus arrives it goes to the first cell; later it returns to the cell that had
// it, scrolled into view.
bool DeviceCanvas::onFocusIn(GdkEventFocus*) {
  if (focused_ < 0 && cellCount() > 0) focused_ = 0;
  if (focused_ >= 0) scrollToCell(static_cast<std::size_t>(focused_));
  area_.queue_draw();
  return false;
}

bool DeviceCanvas::onKey(GdkEventKey* event) {
  // The owner sees each key first and can keep it from the canvas by returning true.
  if (actions_.key && actions_.key(*event)) return true;
  const int cells = static_cast<int>(cellCount());
  // Chords belong to the app's shortcuts (Ctrl+Tab steps the tabs).
  if (cells == 0 || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return false;
  // In the table a phone row's more-actions button is the tab stop after its row.
  auto hasMore = [this](int cell) { return content_.mode == Mode::list && idOfCell(static_cast<std::size_t>(cell)); };
  switch (event->keyval) {
    case GDK_KEY_Tab:
      // Each cell is a tab stop; past the last one the focus leaves the canvas.
      if (focused_ >= 0 && !focusMore_ && hasMore(focused_)) {
        focusMore_ = true;
        break;
      }
      if (focused_ + 1 >= cells) return false;
      ++focused_;
      focusMore_ = false;
      break;
    case GDK_KEY_ISO_Left_Tab:
      if (focusMore_) {
        focusMore_ = false;
        break;
      }
      if (focused_ <= 0) return false;
      --focused_;
      // Going backwards, the button of the row above comes before that row, the exact reverse of
      // the Tab order.
      focusMore_ = hasMore(focused_);
      break;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_space:
      if (focused_ < 0) return false;
      activateCell(focused_, focusMore_);
      return true;
    default:
      return false;
  }
  // Reached only when the focus moved; the activation keys returned above, since their action may
  // change the cells.
  scrollToCell(static_cast<std::size_t>(focused_));
  area_.queue_draw();
  return true;
}

}  // namespace zelvo::ui
