#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrollbar.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/devices/list_layout.h"
#include "core/devices/marquee_selection.h"
#include "core/devices/phone_selection.h"
#include "core/models/cloud_phone.h"
#include "core/util/async/alive_guard.h"
#include "core/util/clock.h"
#include "ui/screens/devices/device_cells_paint.h"
#include "ui/theme/painted_looks.h"
#include "ui/widgets/hover_ring.h"

namespace zelvo::ui {

class DrawnPhone;
class Tooltip;

// The phone list drawn as one scrolling canvas, as a grid of tiles or a table of rows: GTK 3 has no virtualised
// list, so only the rows in view are laid out and drawn, with our own hit-testing, hover, press and focus. The
// canvas keeps phone ids, never records: each draw looks the phones up again, so a list that changed between two
// draws is never read through a stale pointer.
class DeviceCanvas : public Gtk::Box {
 public:
  using Lookup = std::function<const models::CloudPhone*(const std::string& id)>;

  struct Actions {
    std::function<void(const std::string& id)> tap;
    std::function<void(const std::string& id)> start;
    std::function<void(const std::string& id)> toggle;
    std::function<void()> add;
    // The phone's menu at a point in root-window coordinates: 4 below the more-actions button's bottom-right corner.
    std::function<void(const std::string& id, double x, double y)> more;
    // A secondary click on a phone, at the pointer in root-window coordinates.
    std::function<void(const std::string& id, double x, double y)> menu;
    // The quick actions of the ring over a grid tile the pointer rests on (outside choosing mode); asked when
    // the ring opens and at every layout.
    std::function<std::vector<RingAction>(const std::string& id)> ring;
    // A press on a phone that would open it (outside choosing mode, no modifier keys) begins and ends: released
    // (after its tap ran), dragged, held, cancelled or moved off. The warm-up hooks these.
    std::function<void(const std::string& id)> pressBegan;
    std::function<void(const std::string& id)> pressEnded;
    // A press held on a phone for `kHoldTime` (its menu); the release then taps nothing.
    std::function<void(const std::string& id)> hold;
    // The list pulled down past its top from a touchpad and let go: the caller refreshes and then calls
    // `setRefreshing(false)`.
    std::function<void()> pull;
    // A primary click on a phone with its modifier keys; without it a click taps (or toggles while choosing).
    std::function<void(const std::string& id, devices::ClickKeys keys)> click;
    // The rubber band over empty space: the selection it starts from, each new selection while it is drawn, and a
    // tap on empty space without one.
    std::function<std::vector<std::string>()> selection;
    std::function<void(std::vector<std::string> ids)> marquee;
    std::function<void()> emptyTap;
    // A press on a phone moved past the drag threshold: the caller starts the drag at the event.
    std::function<void(const std::string& id, GdkEvent* event, int x, int y)> drag;
    // A key press in the body before the canvas's own keys; true when taken.
    std::function<bool(const GdkEventKey& event)> key;
  };
  static constexpr std::chrono::milliseconds kHoldTime{500};
  static constexpr std::chrono::milliseconds kLookChange{120};
  static constexpr double kPullToRefresh = 64;

  enum class Mode { grid, list, skeletons };
  struct Content {
    Mode mode = Mode::grid;
    std::vector<std::string> ids;  // the visible phones in order
    bool addCell = false;
    bool choosing = false;
    std::set<std::string> chosen;
    std::set<std::string> startable;
    std::set<std::string> unselectable;
    std::set<std::string> transferOffered;
  };

  DeviceCanvas(Lookup lookup, Actions actions);
  ~DeviceCanvas() override;

  void setContent(Content content);
  const Content& content() const { return content_; }

  // The width the layout uses (the canvas's own), its grid and the rows laid out at the last draw.
  double layoutWidth() const;
  devices::GridLayout grid() const { return devices::GridLayout::forWidth(layoutWidth()); }
  std::size_t rowsDrawn() const { return rowsDrawn_; }
  std::size_t drawnPhones() const { return drawn_.size(); }
  double contentHeight() const;
  Glib::RefPtr<Gtk::Adjustment> adjustment() const { return adjustment_; }
  Gtk::DrawingArea& area() { return area_; }

  // A phone's rectangle on the canvas (scroll applied), or none when it is not in the list.
  std::optional<Gdk::Rectangle> rectOf(const std::string& id) const;
  // A point of the drawing area in root-window coordinates, where menus are placed.
  std::pair<double, double> toRoot(double x, double y);
  // The focused cell: -1 for none; 0 is the add cell when it shows. In the table a row's more-actions button is a
  // tab stop of its own, after its row.
  int focusedCell() const { return focused_; }
  bool moreFocused() const { return focusMore_; }

  // The ring over the tile the pointer rests on, and that tile's phone.
  HoverRing* ring() const { return ring_.get(); }
  const std::string& ringId() const { return ringId_; }

  // The tip the pointer rests on (its text and where), for tests.
  const Tooltip& tooltip() const { return *tip_; }

  // A widget above the first row that scrolls with the phones (the list's banners), or none. The canvas does not own
  // it; it is laid out at the canvas's width and takes its own input.
  void setLead(Gtk::Widget* lead);
  Gtk::Widget* lead() const { return lead_; }

  // A touchpad's scroll beyond the top pulls the list down by `pixels`; letting go past kPullToRefresh runs
  // `Actions::pull`.
  void overscroll(double pixels);
  void overscrollEnded();
  double pulled() const { return pull_; }
  void setRefreshing(bool refreshing);
  bool refreshing() const { return refreshing_; }

  // The items assistive technology sees over the cells in view, in order (tests).
  struct ItemView {
    std::string name;
    bool checkable = false;
    bool checked = false;
  };
  std::vector<ItemView> accessibleItems() const;
  // Runs an item's one action as assistive technology would.
  void activateItem(std::size_t index);

  // What is at a point of the drawing area.
  struct Hit {
    enum class Part { none, phone, add, tick, start, more };
    Part part = Part::none;
    std::string id;
    int cell = -1;
  };
  Hit hitAt(double x, double y) const;

  // The rubber band while one is drawn (drawing-area coordinates).
  std::optional<devices::MarqueeRect> band() const { return marquee_.band(); }

  // Paints the visible part as `draw` would (the benchmark draws into an image surface).
  void paintInto(cairo_t* cr, double width, double height);

 private:
  struct CellBox {
    double x = 0, y = 0, width = 0, height = 0;
  };
  std::size_t cellCount() const;
  std::size_t rowCountNow() const;
  double rowTop(std::size_t row) const;
  double rowHeight() const;
  double rowGap() const;
  double firstRowTop() const;
  CellBox cellBox(std::size_t cell) const;  // in content coordinates
  std::optional<std::string> idOfCell(std::size_t cell) const;
  CellLook lookOf(std::size_t cell, const std::string& id) const;
  DrawnPhone& drawnFor(const models::CloudPhone& phone, double width, double height, bool quiet);

  void updateAdjustment();
  void moveLead();
  int leadTopNow() const;
  bool placeOverlay(Gtk::Widget* widget, Gdk::Rectangle& allocation);
  void scrollToCell(std::size_t cell);
  void activate(const Hit& hit);
  void activateCell(int cell, bool more);
  void updateTip(const Hit& hit, double x, double y);
  void paintPull(cairo_t* cr, double width);
  void showPull();
  void paintBand(cairo_t* cr);
  std::vector<devices::MarqueeSelection<std::string>::Tile> tilesInView() const;
  // The picture's opacity and the tick's fill as they change over kLookChange.
  struct LookFade {
    double from = 1, to = 1;
    gint64 start = 0;
  };
  double fadeTo(std::unordered_map<std::string, LookFade>& fades, const std::string& id, double target, gint64 now);
  void setHover(int cell, Hit::Part part);
  void restRingOn(const Hit& hit);
  bool ringsShown() const;
  std::optional<HoverRing::Placement> ringPlacement() const;
  void endPress();
  void releasePress();

  bool onDraw(const Cairo::RefPtr<Cairo::Context>& canvas);
  bool onScroll(GdkEventScroll* event);
  bool onPress(GdkEventButton* event);
  bool onRelease(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onLeave(GdkEventCrossing* event);
  bool onKey(GdkEventKey* event);
  bool onFocusIn(GdkEventFocus* event);

  // Assistive technology sees one named item per phone in view, laid over its cell: invisible and windowless, so
  // the canvas keeps every click and key.
  class Item;
  struct Proxy {
    std::string label;
    Gdk::Rectangle box;
    int cell = -1;
    bool more = false;
    bool checkable = false;
    bool checked = false;
  };
  // What the stand-ins were last placed for.
  struct ProxyView {
    double offset = -1;
    int width = 0;
    int height = 0;
    std::uint64_t contentVersion = 0;
    bool operator==(const ProxyView&) const = default;
  };
  std::vector<Proxy> proxiesInView(double height) const;
  void placeProxies(const std::vector<Proxy>& proxies);

  Lookup lookup_;
  Actions actions_;
  Content content_;
  Gtk::Overlay layer_;
  Gtk::Fixed proxyLayer_;
  std::vector<std::unique_ptr<Item>> proxyItems_;
  ProxyView proxyView_;
  std::uint64_t contentVersion_ = 0;
  sigc::connection proxyUpdate_;
  Gtk::DrawingArea area_;
  Glib::RefPtr<Gtk::Adjustment> adjustment_;
  Gtk::Scrollbar scrollbar_;
  std::unordered_map<std::string, std::unique_ptr<DrawnPhone>> drawn_;
  // The last drawing of each grid tile in view, painted again only when its signature changes: a scrolled frame
  // then mostly copies pixels.
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
  struct TileSnapshot {
    std::string signature;
    SurfacePtr surface;
    double scale = 1;
  };
  std::unordered_map<std::string, TileSnapshot> snapshots_;
  // Looks that repeat from cell to cell (drawn phones, shelves, time strips) are painted once.
  PaintedLooks looks_;
  std::vector<SurfacePtr> spares_;
  SurfacePtr surfaceOf(int width, int height);
  void spare(SurfacePtr surface);
  void paintTile(cairo_t* cr, const devices::TileMetrics& metrics, const models::CloudPhone& phone,
                 const CellLook& look);
  void paintRow(cairo_t* cr, const ListColumns& columns, double width, double height, const models::CloudPhone& phone,
                const CellLook& look, bool moreHovered);
  void paintCached(cairo_t* cr, const std::string& id, double width, double height, bool direct,
                   const std::function<std::string()>& signatureOf, const std::function<void(cairo_t*)>& paint);
  std::size_t rowsDrawn_ = 0;
  int hovered_ = -1;
  Hit::Part hoveredPart_ = Hit::Part::none;
  std::optional<Hit> pressed_;
  // The press was told as begun and is told as ended.
  bool pressTold_ = false;
  int focused_ = -1;
  bool focusMore_ = false;
  double width_ = 0;
  std::unique_ptr<Tooltip> tip_;
  std::unique_ptr<HoverRing> ring_;
  std::string ringId_;
  Timer holdTimer_;
  bool held_ = false;
  std::unordered_map<std::string, LookFade> opacityFades_;
  std::unordered_map<std::string, LookFade> tickFades_;
  bool animating_ = false;
  bool painting_ = false;
  guint tickCallback_ = 0;
  double pull_ = 0;
  bool refreshing_ = false;
  Gtk::Widget* lead_ = nullptr;
  double leadHeight_ = 0;
  int leadTop_ = 0;
  // The pull indicator stands above the lead, so it is a layer of its own.
  Gtk::DrawingArea pullMark_;
  double spin_ = 0;
  devices::ClickKeys pressKeys_;
  std::pair<double, double> pressAt_;
  devices::MarqueeSelection<std::string> marquee_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
