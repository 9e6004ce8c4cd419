/*
 * Builds two sheets over the phone list, one for filtering and one for sorting. The filter sheet
 * keeps no choices of its own: a tapped row turns the screen's present view into a new one, hands
 * it back to the screen and asks for a redraw, which reads the view again and makes the rows
 * afresh. The sort sheet is drawn once, closes on a tap and passes the sort to the caller through
 * a coroutine that waits for the sheet. The filter sheet can outlast the screen, so it tests its
 * watch on the screen before using it.
 */
#include "ui/screens/devices/phone_list_filters.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <map>

#include "core/devices/list_toolbar.h"
#include "core/devices/visible_phones.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {
namespace {

using models::DeviceFilter;
using models::RenewFilter;
using models::ShareFilter;
using theme::AppColors;
using theme::AppText;

// A square of 16 by 16, the same size the icon is drawn at. The accent colour is looked up at each
// paint, not when the mark is made.
std::unique_ptr<PaintedBox> tickMark() {
  return std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = 16; },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
        paintIconAt(canvas, icons::checkMark, AppColors::accent(), 0, 0, 16);
      });
}

// The sheet's content: rebuilt after each tap from the app state as it is then; it never follows the state between
// taps, so rows do not move under the pointer.
class FilterSheet : public Gtk::Box {
 public:
  FilterSheet(DevicesScreen& screen, AliveWatch alive)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), screen_(screen), alive_(std::move(alive)) {
    set_name("phone-filter-sheet");
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The sheet grows with its rows and scrolls only when they need more height than it is given.
    scroller_.set_propagate_natural_height(true);
    scroller_.add(column_);
    pack_start(top_, false, false);
    pack_start(scroller_, true, true);
    redraw();
  }
  // A vector's own destruction promises no order for its elements, so they are popped by hand,
  // last made first, as in redraw().
  ~FilterSheet() override {
    while (!held_.empty()) held_.pop_back();
  }

 private:
  // One row of a section. The change is a function of a view, not a finished view, so a tap builds
  // on whatever view the screen has at that moment.
  struct Option {
    std::string title;
    std::optional<std::string> value;
    bool ticked = false;
    std::function<DeviceListView(const DeviceListView&)> change;
  };

  void apply(const std::function<DeviceListView(const DeviceListView&)>& change) {
    // With the screen gone, screen_ refers to nothing, so the tap is dropped.
    if (!alive_) return;
    screen_.setView(change(screen_.view()));
    // The tapped row is still running its tap: it is replaced once the tap is over.
    redrawSoon_.post();
  }

  void section(const std::string& label, std::vector<Option> options) {
    // A filter kind with nothing to offer gets no heading either.
    if (options.empty()) return;
    auto heading = std::make_unique<SectionLabel>(label);
    column_.pack_start(*heading, false, false);
    held_.push_back(std::move(heading));
    std::vector<Gtk::Widget*> rows;
    for (Option& option : options) {
      std::unique_ptr<PaintedBox> tick = option.ticked ? tickMark() : nullptr;
      auto row = std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = option.title,
          .value = option.value,
          .trailing = tick.get(),
          .onTap = [this, change = option.change] { apply(change); },
          .chevron = false});
      // The row got only a raw pointer to its tick. Moving the unique_ptr leaves the widget where
      // it is, and storing it before the row makes it go after the row.
      if (tick) held_.push_back(std::move(tick));
      rows.push_back(row.get());
      held_.push_back(std::move(row));
    }
    auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = rows});
    group->set_margin_bottom(14);
    column_.pack_start(*group, false, false);
    held_.push_back(std::move(group));
  }

  void redraw() {
    // Last made first: a row goes before the tick it shows, a group before its rows.
    while (!held_.empty()) {
      // For one ticked row held_ ends with tick, row, group, so they leave as group, row, tick. By
      // its turn a widget may have no parent any more, hence the test.
      if (Gtk::Container* parent = held_.back()->get_parent()) parent->remove(*held_.back());
      held_.pop_back();
    }
    // Checked only after the old rows are gone: a sheet without its screen ends up empty.
    if (!alive_) return;
    AppState* state = AppScope::read(screen_);
    const DeviceListView view = screen_.view();
    static const std::vector<models::CloudPhone> none;
    // Without an app state the sections are worked out from empty lists.
    const std::vector<models::CloudPhone>& phones = state ? state->phones().devices() : none;

    auto heading = std::make_unique<Gtk::Label>("Filter phones");
    applyTextStyle(*heading, AppText::headingSm());
    heading->set_xalign(0);
    top_.pack_start(*heading, true, true);
    held_.push_back(std::move(heading));
    if (devices::isFiltered(view)) {
      auto clear = std::make_unique<AppTextButton>(AppTextButton::Options{.label = "Clear", .onTap = [this] {
        apply([](const DeviceListView& v) {
          return v.copyWith({.status = DeviceListView::Change<DeviceFilter>::to(std::nullopt),
                             .region = DeviceListView::Change<std::string>::to(std::nullopt),
                             .share = DeviceListView::Change<ShareFilter>::to(std::nullopt),
                             .renew = DeviceListView::Change<RenewFilter>::to(std::nullopt)});
        });
      }});
      clear->set_margin_end(36);  // clear of the sheet's close button
      top_.pack_end(*clear, false, false);
      held_.push_back(std::move(clear));
    }

    // One row per option of a filter kind: tapping sets it, or clears it when it is the filter's value already.
    auto options = [&]<class T>(const std::vector<T>& values, const std::optional<T>& current,
                                DeviceListView::Change<T> DeviceListView::Changes::*field,
                                const std::function<std::string(const T&)>& title,
                                const std::function<std::optional<std::string>(const T&)>& value) {
      std::vector<Option> rows;
      for (const T& option : values) {
        const bool ticked = current == option;
        // The ticked state is the one drawn, copied into the row's change together with the
        // option, since both must outlive this call.
        rows.push_back({title(option), value ? value(option) : std::nullopt, ticked,
                        [field, option, ticked](const DeviceListView& v) {
                          DeviceListView::Changes changes;
                          // A row drawn with a tick sends nullopt, which clears the filter; one
                          // without sends its own value. The other fields of the changes stay
                          // unset, so copyWith keeps those filters.
                          changes.*field = DeviceListView::Change<T>::to(ticked ? std::nullopt : std::optional(option));
                          return v.copyWith(changes);
                        }});
      }
      return rows;
    };
    // The title is wrapped in std::function by name because T is deduced from that parameter too,
    // and a bare lambda would not match it. The empty braces give no value function, so these rows
    // show a title alone.
    section("Status", options(devices::statusOptions(phones, view.status()), view.status(),
                              &DeviceListView::Changes::status,
                              std::function<std::string(const DeviceFilter&)>(
                                  [](const DeviceFilter& f) { return std::string(models::kDeviceFilters.of(f).label); }),
                              {}));
    // The region filter holds a code while the row is titled with the name, so the codes are the
    // options, in the order regionOptions gives, and the map finds the name for each.
    std::vector<std::string> codes;
    std::map<std::string, std::string> names;
    static const std::vector<models::Region> noRegions;
    for (const models::Region& region :
         devices::regionOptions(state ? state->catalogue().regions() : noRegions, phones, view.region())) {
      codes.push_back(region.code);
      names[region.code] = region.name;
    }
    // Capturing the map by reference is fine because the titles are made before options() returns;
    // no row keeps this function.
    section("Region", options(codes, view.region(), &DeviceListView::Changes::region,
                              std::function<std::string(const std::string&)>(
                                  [&names](const std::string& code) { return names[code]; }),
                              std::function<std::optional<std::string>(const std::string&)>(
                                  [](const std::string& code) { return std::optional(code); })));
    section("Sharing", options(devices::shareOptions(phones, view.share()), view.share(),
                               &DeviceListView::Changes::share,
                               std::function<std::string(const ShareFilter&)>(
                                   [](const ShareFilter& f) { return std::string(models::label(f)); }),
                               {}));
    section("Auto-renew", options(devices::renewOptions(phones, view.renew()), view.renew(),
                                  &DeviceListView::Changes::renew,
                                  std::function<std::string(const RenewFilter&)>(
                                      [](const RenewFilter& f) { return std::string(models::kRenewFilters.of(f).label); }),
                                  {}));
    // New widgets start hidden, so every redraw has to end with this.
    show_all();
  }

  DevicesScreen& screen_;
  AliveWatch alive_;
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  // Owns all that a redraw makes, in the order made; top_ and column_ stay for the life of the
  // sheet and are only refilled.
  std::vector<std::unique_ptr<Gtk::Widget>> held_;
  CoalescedIdle redrawSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { redraw(); }};
};

}  // namespace

// The sheet yields no result of use: each tap has already changed the view, so the coroutine just
// waits for the closing.
void showPhoneFilters(DevicesScreen& screen) {
  AliveWatch alive = screen.watch();
  auto sheet = showAppSheet<bool>(screen, [&screen, alive] { return std::make_unique<FilterSheet>(screen, alive); });
  spawn("devices", "filter sheet", [](Future<std::optional<bool>> closed) -> Task<void> {
    co_await closed;
  }(std::move(sheet)));
}

void showSortSheet(DevicesScreen& screen, std::function<void(std::optional<DeviceSort>)> chosen) {
  // Read once, so the builder captures a plain value and needs no reference to the screen.
  const DeviceSort current = screen.sort();
  auto build = [current] {
    auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto* heading = Gtk::make_managed<Gtk::Label>("Sort phones");
    applyTextStyle(*heading, AppText::headingSm());
    heading->set_xalign(0);
    column->pack_start(*heading, false, false);
    std::vector<Gtk::Widget*> rows;
    for (DeviceSort sort : {DeviceSort::recent, DeviceSort::name, DeviceSort::expiring}) {
      Gtk::Widget* tick = nullptr;
      // The mark is handed over to the row's container, which deletes it; nothing here is redrawn,
      // so no list of owned widgets is needed.
      if (sort == current) tick = Gtk::manage(tickMark().release());
      // The tap needs the row as the context for closing the sheet, but the row exists only after
      // its options do. The shared slot is filled right after the row is made.
      auto self = std::make_shared<Gtk::Widget*>(nullptr);
      auto* row = Gtk::make_managed<SettingsRow>(
          SettingsRow::Options{.title = devices::sortLongLabel(sort), .trailing = tick, .onTap = [self, sort] {
            if (*self) popModal(**self, sort);
          }, .chevron = false});
      *self = row;
      rows.push_back(row);
    }
    column->pack_start(*Gtk::make_managed<SettingsGroup>(SettingsGroup::Options{.children = rows}), false, false);
    column->show_all();
    return std::unique_ptr<Gtk::Widget>(std::move(column));
  };
  auto sheet = showAppSheet<DeviceSort>(screen, build);
  // The future and the callback are passed as parameters, not captured: parameters are moved into
  // the coroutine's frame, while captures would die with this temporary lambda at the first
  // suspension.
  spawn("devices", "sort sheet", [](Future<std::optional<DeviceSort>> result,
                                    std::function<void(std::optional<DeviceSort>)> chosen) -> Task<void> {
    std::optional<DeviceSort> sort = co_await result;
    if (chosen) chosen(sort);
  }(std::move(sheet), std::move(chosen)));
}

}  // namespace zelvo::ui
