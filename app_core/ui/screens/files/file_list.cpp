// The file manager's rows: only those in view exist, bound again as the list scrolls.
#include "ui/screens/files/file_list.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/files/files_screen_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/text_lines.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kWaitingOpacity = 0.45;

// Reads the modifiers of the event GTK is handling right now, so it has to be called from inside
// an input handler. Outside one the state stays zero and the three flags are false.
files::ClickKeys keysNow() {
  GdkModifierType state{};
  gtk_get_current_event_state(&state);
  return {.ctrl = (state & GDK_CONTROL_MASK) != 0,
          .shift = (state & GDK_SHIFT_MASK) != 0,
          .meta = (state & (GDK_META_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0};
}

}  // namespace

// ---- A row -------------------------------------------------------------------------------------------------------

FileRow::FileRow(const FileListHooks& hooks)
    : PressScale(PressScale::Options{.hoverTint = false, .tabStop = false}), hooks_(hooks) {
  set_name("file-row");
  // The handler reads entry_ when the box is pressed, so a row bound to another entry since then
  // toggles that one. The box's new value is dropped; the hook learns just which entry was
  // pressed.
  check_ = std::make_unique<AppCheckbox>(AppCheckbox::Options{.onChanged = [this](bool) {
    if (entry_ && hooks_.toggle) hooks_.toggle(*entry_);
  }});
  check_->set_valign(Gtk::ALIGN_CENTER);
  icon_ = std::make_unique<AppIcon>(icons::document, 18,
                                    AppColors::textSecondary());
  icon_->set_valign(Gtk::ALIGN_CENTER);
  name_.set_hexpand(true);
  size_.set_xalign(1);
  modified_.set_xalign(1);
  // The margins of 16, the line's spacing of 10 and the 18 pixel icon are repeated by
  // FilesScreen::makeHeads; change them together or the heads no longer stand over their columns.
  line_.set_margin_start(16);
  line_.set_margin_end(16);
  // The surface takes its child's height: the row's whole height is the line's.
  line_.set_size_request(-1, kFileRowHeight);
  line_.pack_start(*check_, Gtk::PACK_SHRINK);
  line_.pack_start(*icon_, Gtk::PACK_SHRINK);
  line_.pack_start(name_, Gtk::PACK_EXPAND_WIDGET);
  line_.pack_start(size_, Gtk::PACK_SHRINK);
  line_.pack_start(modified_, Gtk::PACK_SHRINK);
  add(line_);
  ground_ = std::make_unique<ColorFade>(*this, std::chrono::milliseconds(120));
  show_all();
}

FileRow::~FileRow() = default;

// Makes the row show an entry, whatever it showed before. The whole JSON is compared, so a new
// size or time at the same path still updates the labels, while a repeat with the same flags
// returns at once. That early return is what lets place() call it for each row in view on every
// scroll step.
void FileRow::bind(const api::ApiFileEntry& entry, bool selected, bool waiting, bool compact) {
  const bool same = entry_ && entry_->json() == entry.json();
  if (same && selected == selected_ && waiting == waiting_ && compact == compact_) return;
  // Judged by path alone: a file that changed its size or became selected is still the same entry
  // and may fade, while a first binding counts as another entry.
  const bool otherEntry = !entry_ || entry_->path() != entry.path();
  compact_ = compact;
  entry_ = entry;
  selected_ = selected;
  waiting_ = waiting;
  label_ = files::rowLabel(entry);
  check_->setState(selected, false);
  icon_->setSpec(files::iconFor(entry));
  setTextLines(name_, entry.name(), AppText::label().withColor(AppColors::textPrimary()));
  name_.set_hexpand(true);
  const theme::TextStyle meta = AppText::meta().withColor(AppColors::textSecondary());
  setTextLines(size_, files::sizeText(entry), meta);
  setTextLines(modified_, files::modifiedText(entry, compact), meta);
  size_.set_xalign(1);
  modified_.set_xalign(1);
  size_.set_size_request(compact ? 72 : 110, -1);
  modified_.set_size_request(compact ? 96 : 140, -1);
  set_opacity(waiting ? kWaitingOpacity : 1.0);

  const std::string path = entry.path();
  // Starts from the options the row already has, so the hover tint and tab stop turned off in the
  // constructor stay off; just the label, the selected flag and the two handlers are replaced.
  PressScale::Options options = this->options();
  options.semanticLabel = label_;
  options.selected = selected;
  options.onTap = [this] {
    if (entry_ && hooks_.click) hooks_.click(*entry_, keysNow());
  };
  options.onSecondaryTap = [this](double x, double y) {
    if (entry_ && hooks_.menu) hooks_.menu(x, y, *entry_);
  };
  setOptions(std::move(options));
  check_->setSemanticLabel("Select " + entry.name());
  // A row taken over by another entry as the list scrolls shows that entry's ground at once; only a change of the
  // same entry fades.
  if (otherEntry) ground_->jump(groundNow());
  queue_draw();
}

// Selection wins over hover. The resting ground is the hover colour with alpha 0 rather than some
// other clear colour, so going between the two changes nothing but the alpha.
theme::Color FileRow::groundNow() const {
  if (selected_) return AppColors::accentSoft();
  if (hovered()) return AppColors::textPrimary().withAlpha(0.04);
  return AppColors::textPrimary().withAlpha(0);
}

// Hands the wanted ground to the fade on each draw and paints what the fade gives back. The paint
// comes before the base class draws, so the check box, icon and labels lie on top of it.
bool FileRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const theme::Color ground = ground_->shown(groundNow());
  if (ground.alpha > 0) {
    setSourceColor(canvas->cobj(), ground);
    cairo_paint(canvas->cobj());
  }
  return PressScale::on_draw(canvas);
}

// ---- The scrolling area --------------------------------------------------------------------------------------------

// The rows' plane: the rubber band is drawn over it, in its own coordinates less the scroll.
class FileList::Area : public Gtk::Layout {
 public:
  explicit Area(FileList& list) : list_(list) {
    set_name("files-list");
    set_can_focus(true);
    // Motion and release are asked for besides the press, since the band is followed through all
    // three handlers below.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    if (auto accessible = get_accessible()) accessible->set_name("files");
    // A band whose pointer was taken away ends without choosing.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
      if (list_.marquee_.release(true)) queue_draw();
      return false;
    });
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const bool drawn = Gtk::Layout::on_draw(canvas);
    const std::optional<devices::MarqueeRect> band = list_.marquee_.band();
    if (!band) return drawn;
    cairo_t* cr = canvas->cobj();
    // The band is kept in content coordinates and this canvas starts at the top of the view. With
    // the list scrolled by 400, a band starting at 410 is drawn at 10.
    const double top = band->y - get_vadjustment()->get_value();
    setSourceColor(cr, AppColors::accent().withAlpha(0.12));
    cairo_rectangle(cr, band->x, top, band->width, band->height);
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::accent().withAlpha(0.7));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return drawn;
  }

  // Takes the keyboard, then either opens the background menu or hands the press to the marquee,
  // which decides from the fields below whether a band may start.
  bool on_button_press_event(GdkEventButton* event) override {
    grab_focus();
    // GTK sends a double or triple press in addition to the plain presses; those extra events are
    // swallowed so that one click is not counted twice.
    if (event->type != GDK_BUTTON_PRESS) return true;
    const auto [x, y] = list_.contentPoint(event->x_root, event->y_root);
    if (event->button == 3) {
      if (list_.hooks_.menu) list_.hooks_.menu(event->x_root, event->y_root, std::nullopt);
      return true;
    }
    // A touchpad counts as a mouse, and so does an event without a source device; touch screens
    // and pens do not.
    GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
    const bool mouse = !device || gdk_device_get_source(device) == GDK_SOURCE_MOUSE ||
                       gdk_device_get_source(device) == GDK_SOURCE_TOUCHPAD;
    // The state of a press event tells what was down before it, so the pressed button itself is
    // not in it. Zero means no other of the first three buttons was held.
    const guint held = event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
    list_.marquee_.press({.x = x,
                          .y = y,
                          .button = event->button,
                          .onlyButton = held == 0,
                          .mouse = mouse,
                          .modifier = (event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_META_MASK |
                                                       GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0});
    return true;
  }

  // Motion without a followed press is passed on. The pointer is turned into content coordinates
  // afresh each time, so scrolling in the middle of a drag keeps the band's far corner under it.
  bool on_motion_notify_event(GdkEventMotion* event) override {
    if (!list_.marquee_.following()) return false;
    const auto [x, y] = list_.contentPoint(event->x_root, event->y_root);
    if (list_.marquee_.move(x, y)) queue_draw();
    return true;
  }

  bool on_button_release_event(GdkEventButton* event) override {
    if (event->button != 1 || !list_.marquee_.following()) return false;
    if (list_.marquee_.release()) queue_draw();
    return true;
  }


 private:
  FileList& list_;
};

FileList::FileList(FileListHooks hooks)
    : hooks_(std::move(hooks)),
      areaOwned_(std::make_unique<Area>(*this)),
      area_(*areaOwned_),
      marquee_({.tiles = [this] { return tiles(); },
                .extra = nullptr,
                .selection =
                    [this] {
                      // The marquee works with integer keys and the screen with paths, so the
                      // current selection is translated on the way in.
                      std::vector<int> keys;
                      if (!hooks_.selection || !hooks_.rowKey) return keys;
                      for (const std::string& path : hooks_.selection()) keys.push_back(hooks_.rowKey(path));
                      return keys;
                    },
                .onChanged =
                    [this](std::vector<int> keys) {
                      // Translates keys back to paths through the entries shown now. The map
                      // serves for lookup alone: the paths follow the order of the keys given, and
                      // a key whose entry has left the list is dropped.
                      std::unordered_map<int, std::string> byKey;
                      for (const api::ApiFileEntry& entry : content_.entries) {
                        const std::string path = entry.path();
                        byKey.emplace(hooks_.rowKey(path), path);
                      }
                      std::vector<std::string> paths;
                      for (int key : keys)
                        if (auto found = byKey.find(key); found != byKey.end()) paths.push_back(found->second);
                      if (hooks_.band) hooks_.band(std::move(paths));
                    },
                .onEmptyTap =
                    [this] {
                      if (hooks_.emptyTap) hooks_.emptyTap();
                    }}) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(area_);
  // Each scroll step binds and moves the rows again; without this the view would run out of rows
  // past the margin.
  get_vadjustment()->signal_value_changed().connect([this] { place(); });
  show_all();
}

// The idle call captures this and must not run afterwards. The rows are owned by rows_, not by the
// area, so they are taken out of it before their pointers delete them, and then the area leaves
// the scrolled window.
FileList::~FileList() {
  placeLater_.disconnect();
  for (auto& row : rows_) area_.remove(*row);
  remove();
}

// The area's inner window moves with the scroll, so subtracting its origin gives a point in the
// whole content. Scrolled by 400, a pointer 10 pixels below the top of the view yields y 410.
// Before the area has that window, the root point comes back unchanged.
std::pair<double, double> FileList::contentPoint(double rootX, double rootY) {
  int left = 0;
  int top = 0;
  if (Glib::RefPtr<Gdk::Window> bin = area_.get_bin_window()) bin->get_origin(left, top);
  return {rootX - left, rootY - top};
}

// Works out each entry's rectangle from its index instead of asking widgets, so a band can also
// cover entries that have no row at the moment. Index 3 spans y 120 to 160 over the full width.
// The geometry must agree with where place() puts the rows.
std::vector<devices::MarqueeSelection<int>::Tile> FileList::tiles() const {
  std::vector<devices::MarqueeSelection<int>::Tile> tiles;
  tiles.reserve(content_.entries.size());
  const double width = std::max(width_, 1);
  for (std::size_t i = 0; i < content_.entries.size(); ++i) {
    tiles.push_back({hooks_.rowKey ? hooks_.rowKey(content_.entries[i].path()) : static_cast<int>(i),
                     devices::MarqueeRect{0, static_cast<double>(i) * kRowHeight, width, kRowHeight}});
  }
  return tiles;
}

void FileList::show(FileListContent content) {
  content_ = std::move(content);
  place();
}

void FileList::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  // Checked against both the width last seen and the width the rows were last laid out for, so a
  // layout made for an old width is done again.
  if (allocation.get_width() != width_ || allocation.get_width() != placedWidth_) {
    width_ = allocation.get_width();
    // Widths of rows are set outside the allocation pass.
    placeLater_.disconnect();
    placeLater_ = Glib::signal_idle().connect([this] {
      place();
      return false;
    });
  }
}

// Lays out the window of rows around the scroll position. With 1000 entries, scroll 400 and a page
// of 600, first is 10 - 8 = 2 and last is 25 + 8 = 33, so 32 rows are needed and row i shows entry
// 2 + i. An empty list gives last -1, needs none and hides what exists.
void FileList::place() {
  const int count = static_cast<int>(content_.entries.size());
  // The width the list stands at now: a panel that slides in is allocated more than once.
  width_ = std::max(get_allocated_width(), 1);
  const int width = width_;
  placedWidth_ = width;
  // The height covers all entries though few have widgets, which gives the scroll bar its true
  // range. It is set before the scroll value is read below.
  area_.set_size(width, count * kRowHeight);
  const Glib::RefPtr<Gtk::Adjustment> scroll = get_vadjustment();
  const double top = scroll->get_value();
  // The page size can lag behind the allocation or still be zero, so the larger of the two is
  // used.
  const double page = std::max(scroll->get_page_size(), static_cast<double>(get_allocated_height()));
  const int first = std::max(0, static_cast<int>(std::floor(top / kRowHeight)) - kMargin);
  const int last = std::min(count - 1, static_cast<int>(std::ceil((top + page) / kRowHeight)) + kMargin);
  const int needed = std::max(0, last - first + 1);
  // The pool grows and is not cut back; rows beyond the need are hidden below. rows_ and bound_
  // must stay the same length, and -1 makes sure a new row is moved to its place on first use.
  while (static_cast<int>(rows_.size()) < needed) {
    auto row = std::make_unique<FileRow>(hooks_);
    area_.put(*row, 0, 0);
    rows_.push_back(std::move(row));
    bound_.push_back(-1);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    FileRow& row = *rows_[i];
    const int index = first + static_cast<int>(i);
    if (index > last) {
      row.hide();
      bound_[i] = -1;
      continue;
    }
    const api::ApiFileEntry& entry = content_.entries[static_cast<std::size_t>(index)];
    const std::string path = entry.path();
    row.bind(entry, content_.selected.contains(path), content_.waiting.contains(path), content_.compact);
    row.set_size_request(width, kRowHeight);
    // Moves the widget just when its index changed; a changed selection or filter often leaves it
    // where it is.
    if (bound_[i] != index) area_.move(row, 0, index * kRowHeight);
    bound_[i] = index;
    row.show();
  }
  area_.queue_draw();
}

// Comes out in list order from top to bottom, because place() gives row i the entry first + i.
std::vector<FileRow*> FileList::rows() const {
  std::vector<FileRow*> shown;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (bound_[i] >= 0) shown.push_back(rows_[i].get());
  return shown;
}

// Null means no row for the path at present; the entry may still be in the content, scrolled
// beyond the margin.
FileRow* FileList::rowOf(const std::string& path) const {
  for (FileRow* row : rows())
    if (row->entry() && row->entry()->path() == path) return row;
  return nullptr;
}

}  // namespace zelvo::ui
