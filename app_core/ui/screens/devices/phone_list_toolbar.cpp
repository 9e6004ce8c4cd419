/*
 * Builds the toolbar above the phone list and builds it anew when something it shows has changed.
 * `update` takes a snapshot through `read`, compares its key with that of the bar on screen, and
 * calls `rebuild` only when they differ. `rebuild` lets the layout decide what fits the width,
 * drops the old bar and assembles a new one from leading and trailing widgets. Taps go to the
 * screen, which holds the selection, sort, filters and query, while the toolbar remembers just
 * what it last drew. A new width arrives in `on_size_allocate` and reaches `update` through an
 * idle callback.
 */
#include "ui/screens/devices/phone_list_toolbar.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "core/devices/phone_groups.h"
#include "core/devices/visible_phones.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/list_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/shell/shell_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/tooltip.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/group_editor.h"
#include "ui/screens/devices/phone_list_filters.h"
#include "ui/screens/devices/phone_list_seams.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/app_dropdown.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/key_hint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr std::chrono::milliseconds kTipDelay{400};
constexpr int kTitleMax = 240;

// The grid/list switch: a 64 × 32 frame holding two 30 × 28 halves; the half of the current layout is filled.
class ViewSwitch : public Gtk::Box {
 public:
  ViewSwitch(bool list, std::function<void(bool)> onChoose) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    // The width adds up as 2 of margin, two halves of 30 and 2 left over; a half of 28 centred in
    // 32 leaves 2 above and below.
    set_size_request(64, 32);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_START);
    // Which half is filled is fixed here at construction. The toolbar makes a new switch when the
    // layout changes, because `listChosen` is part of its key.
    addHalf(&icons::gridSquares, "Show as a grid", !list, [onChoose] { onChoose(false); });
    addHalf(&icons::listLines, "Show as a list", list, [onChoose] { onChoose(true); });
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    // The half-pixel inset puts the 1-wide stroke on whole pixels, so the frame stays sharp. It is
    // drawn before the base class draws the children, which therefore paint on top of it.
    roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 9);
    setSourceColor(cr, AppColors::border());
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return Gtk::Box::on_draw(canvas);
  }

 private:
  // Adds one half to the right of those already there. Neither the button nor its painted face is
  // managed by GTK, so the two vectors own them. Members are destroyed in reverse order, so the
  // buttons go before the faces they contain.
  void addHalf(const IconSpec* icon, const std::string& label, bool selected, std::function<void()> onTap) {
    auto half = std::make_unique<PressScale>(PressScale::Options{.onTap = std::move(onTap),
                                                                 .semanticLabel = label,
                                                                 .selected = selected,
                                                                 .inExclusiveGroup = true,
                                                                 .focusRadius = 7});
    auto face = std::make_unique<PaintedBox>(
        [](int& width, int& height) {
          width = 30;
          height = 28;
        },
        [icon, selected](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          if (selected) {
            roundedRectangle(canvas->cobj(), 0, 0, width, height, 7);
            setSourceColor(canvas->cobj(), AppColors::accentSoft());
            cairo_fill(canvas->cobj());
          }
          // The icon is 16 square and centred: in a half of 30 × 28 it starts at (30 - 16) / 2 = 7
          // and (28 - 16) / 2 = 6.
          paintIconAt(canvas, *icon, selected ? AppColors::accent() : AppColors::textSecondary(), (width - 16) / 2,
                      (height - 16) / 2, 16);
        });
    half->add(*face);
    // Just the first half gets the margin: `halves_` is still empty at that time, since the half
    // is pushed at the end.
    half->set_margin_start(halves_.empty() ? 2 : 0);
    half->set_valign(Gtk::ALIGN_CENTER);
    Tooltip::attach(*half, label, kTipDelay);
    pack_start(*half, false, false);
    half->show_all();
    faces_.push_back(std::move(face));
    halves_.push_back(std::move(half));
  }

  std::vector<std::unique_ptr<PaintedBox>> faces_;
  std::vector<std::unique_ptr<PressScale>> halves_;
};

// Asks the font for digits of equal width, so a count does not shift its neighbours when, say, 11
// becomes 20.
theme::TextStyle tabular(theme::TextStyle style) {
  style.features = {{"tnum", 1}};
  return style;
}

// The title (one line, at most 240 wide, cut with an ellipsis) with its count, announced as a heading.
std::unique_ptr<Gtk::Widget> titleWidget(const std::string& title, const std::optional<std::size_t>& count) {
  auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // Created with empty functions because the real ones need the `name` pointer to lay out text in
  // the widget's own context; they are set right after.
  auto* name = Gtk::make_managed<PaintedBox>(
      [](int&, int&) {}, [](const Cairo::RefPtr<Cairo::Context>&, double, double) {});
  name->setMeasure([name, title](int& width, int& height) {
    auto layout = lineLayout(*name, title, AppText::headingSm(), kTitleMax);
    width = std::min(layoutWidth(layout), kTitleMax);
    height = layoutHeight(layout);
  });
  name->setPainter([name, title](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
    showLayout(canvas->cobj(), lineLayout(*name, title, AppText::headingSm(), kTitleMax), 0, 0);
  });
  name->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*name, false, false);
  // Screen readers get title and count as one heading, such as "All phones, 12", while on screen
  // they are two widgets.
  std::string spoken = title;
  if (count) {
    auto* number = Gtk::make_managed<Gtk::Label>(std::to_string(*count));
    applyTextStyle(*number, tabular(AppText::label().withColor(AppColors::textMuted())));
    box->pack_start(*number, false, false);
    spoken += ", " + std::to_string(*count);
  }
  if (auto accessible = box->get_accessible()) {
    accessible->set_role(Atk::ROLE_HEADING);
    accessible->set_name(spoken);
  }
  box->show_all();
  return box;
}

}  // namespace

// What one layout reads.
struct PhoneListToolbar::Facts {
  devices::ToolbarFacts toolbar;
  std::string title;
  std::optional<std::size_t> count;
  // Set when the store names an account for a stored list. The title then goes without a count,
  // and the group labels pass the flag to `countedSuffix`.
  bool storedCopy = false;
  bool listChosen = false;
  // None means all phones. It may also be `kUngrouped`, or an id whose group no longer exists.
  std::optional<std::string> groupId;
  std::string query;
  // With an app state: "All phones" without an id first, then the groups in the store's order,
  // then "Not in a group". Without one it stays empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
  // Joins what decides the bar's look into one string. Whatever is drawn but left out of it would
  // go stale on screen, as an equal key skips the rebuild.
  std::string key;
};

PhoneListToolbar::PhoneListToolbar(DevicesScreen& screen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), screen_(screen) {
  set_name("phone-list-toolbar");
  set_margin_start(20);
  set_margin_end(20);
  set_margin_top(6);
  get_accessible()->set_role(Atk::ROLE_TOOL_BAR);
  get_accessible()->set_name("Phones");
}

// Defined here because the header only forward-declares `PaneToolbar`, and deleting `bar_` needs
// the full type.
PhoneListToolbar::~PhoneListToolbar() = default;

void PhoneListToolbar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // A rebuild can cause another allocation; returning on an unchanged width keeps that from
  // posting updates in a loop.
  if (allocation.get_width() == width_) return;
  width_ = allocation.get_width();
  // Measured again after the allocation: rebuilding inside it would re-enter the layout.
  updateSoon_.post();
}

// Collects the snapshot without changing the toolbar. When no app state is found, the title stays
// "All phones", there is no count and no group entry, and the chosen number is the plain size of
// the selection.
PhoneListToolbar::Facts PhoneListToolbar::read() {
  Facts facts;
  AppState* state = AppScope::read(*this);
  if (!state) state = AppScope::read(screen_);
  const DeviceListView view = screen_.view();
  const devices::PhoneSelection& selection = screen_.selection();
  facts.groupId = screen_.groupId();
  facts.query = view.query();
  facts.listChosen = screen_.listChosen();
  bool inSidebar = false;
  if (DeviceSearch* shared = screen_.sharedSearch()) inSidebar = shared->inSidebar;

  devices::ToolbarFacts& t = facts.toolbar;
  t.paneWidth = width_;
  // While the shared search sits in the sidebar, the toolbar shows neither its own search field
  // nor, further down, the group choice.
  t.searchShows = !inSidebar;
  t.filterLabel = devices::filterLabel(view);
  t.sortLabel = devices::sortLabel(screen_.sort());
  t.choosing = selection.ticking();
  // A first value for the case without an app state; with one, it is replaced by the number of
  // chosen phones that are still listed.
  t.chosen = selection.size();
  t.groupChosen = facts.groupId.has_value();
  facts.title = "All phones";
  if (state) {
    const PhonesStore& phones = state->phones();
    const GroupsStore& groups = state->groups();
    facts.storedCopy = phones.storedListAccount().has_value();
    const std::vector<models::CloudPhone>& list = phones.devices();
    // Only phones still listed count, and those the search, filters or group hide are said apart.
    const devices::ChosenCount chosen = devices::chosenCount(selection.chosen(), list, screen_.visibleIds());
    t.chosen = chosen.listed;
    t.chosenHidden = chosen.hidden;
    auto countOf = [&](const std::optional<std::string>& id) {
      return id ? devices::devicesInGroup(groups, list, *id).size() : list.size();
    };
    if (facts.groupId) facts.title = devices::groupName(groups, *facts.groupId);
    // An empty list that is still loading gets no count, so the title does not claim 0 phones
    // before the answer is in. Loading again over a filled list keeps the count.
    if (!facts.storedCopy && !(phones.devicesLoading() && list.empty())) facts.count = countOf(facts.groupId);
    // A chosen group shows the choice even when the account has no groups left; otherwise there
    // would be no entry here to get back to all phones.
    t.groupsShow = !inSidebar && (!groups.deviceGroups().empty() || facts.groupId);
    t.editGroupShows = facts.groupId && groups.deviceGroup(*facts.groupId).has_value();
    t.groupLabel = facts.title + devices::countedSuffix(facts.storedCopy, countOf(facts.groupId));
    facts.groups.push_back({"All phones" + devices::countedSuffix(facts.storedCopy, list.size()), std::nullopt});
    for (const models::DeviceGroup& group : groups.deviceGroups()) {
      facts.groups.push_back({devices::groupName(groups, group.id) +
                                  devices::countedSuffix(facts.storedCopy, countOf(group.id)),
                              group.id});
    }
    facts.groups.push_back({"Not in a group" + devices::countedSuffix(facts.storedCopy, countOf(devices::kUngrouped)),
                            devices::kUngrouped});
  }
  // The title's width as drawn, with the count and the gaps.
  double titleWidth = layoutWidth(lineLayout(*this, facts.title, AppText::headingSm())) + 8;
  if (facts.count) {
    // The 6 is the spacing `titleWidget` puts between name and count. A name 90 wide with a count
    // 20 wide gives 90 + 8 + 20 + 6 = 124.
    titleWidth += layoutWidth(lineLayout(*this, std::to_string(*facts.count), AppText::label())) + 6;
  }
  t.titleWidth = titleWidth;

  // The width is part of the key, so each new width is laid out again. Of the query only its
  // emptiness counts: typing a second letter keeps the bar and its field, while typing the first
  // or deleting the last rebuilds it.
  facts.key = std::to_string(width_) + "|" + facts.title + "|" + (facts.count ? std::to_string(*facts.count) : "-") +
              "|" + t.groupLabel + "|" + t.filterLabel + "|" + t.sortLabel + "|" + std::to_string(t.chosen) + "," +
              std::to_string(t.chosenHidden) + "|" + std::to_string(t.choosing) + std::to_string(t.groupsShow) +
              std::to_string(t.searchShows) + std::to_string(t.editGroupShows) + std::to_string(facts.listChosen) +
              std::to_string(devices::isFiltered(view)) + std::to_string(facts.query.empty());
  // With labels and ids in the key, renaming, adding, removing or reordering a group also
  // refreshes the dropdown.
  for (const auto& [label, id] : facts.groups) facts.key += "|" + label + id.value_or("");
  return facts;
}

void PhoneListToolbar::update() {
  Facts facts = read();
  // Comes before the key check because a query set elsewhere may leave the key unchanged, and the
  // field must follow it all the same. Equal text is not written back.
  if (ownSearch_.text() != facts.query) ownSearch_.setText(facts.query);
  if (facts.key == shownKey_) return;
  rebuild(facts);
}

// Replaces the whole bar. State needed from the old one is read first, then the pointers into it
// are cleared, then it is destroyed, and only after that are the new widgets made and registered.
void PhoneListToolbar::rebuild(const Facts& facts) {
  // Has to be read while the old field exists; the new field takes the focus back at the end, so
  // the user can go on typing.
  const bool searchFocused = search_ && search_->field().entry().has_focus();
  const std::size_t chosenBefore = screen_.selection().size();
  const std::string oldChosenText = chosenText_;
  shownKey_ = facts.key;
  title_ = facts.title;
  count_ = facts.count;
  groupEntries_ = facts.groups;
  // The layout works with label widths, so it calls back to have each label measured in this
  // widget's context.
  layout_ = devices::toolbarLayout(facts.toolbar, [this](const std::string& label, double extra) {
    return ToolbarButton::measure(*this, label, extra);
  });
  buttons_.clear();
  groupChoice_ = nullptr;
  viewSwitch_ = nullptr;
  search_ = nullptr;
  // The screen has to let go of the old entry before the bar that contains it is destroyed. It
  // receives the new one once that is in place.
  screen_.setSearchField(nullptr);
  if (bar_) remove(*bar_);
  bar_.reset();

  const devices::ToolbarLayout& layout = layout_;
  // Makes a button and records it in `buttons_` in the order of the calls. The layout decides from
  // the two fold flags whether the label is dropped, in which case a tooltip carries it. The
  // caller owns the result; `buttons_` keeps a plain pointer that holds until the next rebuild.
  auto button = [&](const IconSpec* icon, const std::string& label, std::function<void()> onTap,
                    bool primary = false, bool active = false, bool enabled = true, bool fold = true,
                    bool foldNarrow = false) -> std::unique_ptr<ToolbarButton> {
    const bool iconOnly = layout.iconOnly(fold, foldNarrow);
    auto made = std::make_unique<ToolbarButton>(ToolbarButton::Options{.icon = icon,
                                                                       .label = label,
                                                                       .onTap = std::move(onTap),
                                                                       .primary = primary,
                                                                       .enabled = enabled,
                                                                       .active = active,
                                                                       .showLabel = !iconOnly});
    if (iconOnly) Tooltip::attach(*made, label, kTipDelay);
    buttons_.push_back(made.get());
    return made;
  };
  auto hinted = [](std::string keys, std::unique_ptr<Gtk::Widget> child) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<KeyHint>(
        KeyHint::Options{.keys = std::move(keys), .alignment = kHintTopRight, .offsetX = 4, .offsetY = -4},
        std::move(child));
  };

  std::vector<std::unique_ptr<Gtk::Widget>> leading;
  if (layout.titleShows) {
    leading.push_back(titleWidget(facts.title, facts.count));
  }
  if (layout.groupChoiceShows) {
    using GroupPick = std::string;
    std::vector<GroupPick> ids;
    for (const auto& [label, id] : facts.groups) {
      // "All phones" has no id and is skipped here; the dropdown gets it as `allLabel` instead.
      if (id) ids.push_back(*id);
    }
    // Copied for the lambda below, because the dropdown outlives `facts`, which is a local of
    // `update`.
    auto labels = facts.groups;
    auto dropdown = std::make_unique<AppDropdown<GroupPick>>(AppDropdown<GroupPick>::Options{
        .label = "Group",
        .value = facts.groupId,
        .options = ids,
        .labelFor =
            [labels](const GroupPick& id) {
              for (const auto& [label, value] : labels) {
                if (value == id) return label;
              }
              return id;
            },
        .onChanged = [this](std::optional<GroupPick> id) { screen_.setGroup(std::move(id)); },
        .allLabel = facts.groups.empty() ? "All phones" : facts.groups.front().first,
        .placeholder = facts.toolbar.groupLabel});
    if (facts.groupId) {
      // A chosen group that no longer exists still reads as chosen ("Group").
      bool known = std::find(ids.begin(), ids.end(), *facts.groupId) != ids.end();
      if (!known) dropdown->setLook(facts.toolbar.groupLabel, true);
    }
    groupChoice_ = dropdown.get();
    leading.push_back(std::move(dropdown));
  }
  if (facts.toolbar.searchShows) {
    // The text controller belongs to the toolbar, not to the field, so the typed text outlasts
    // each field that is replaced.
    auto field = std::make_unique<ToolbarSearch>(ToolbarSearch::Options{
        .controller = &ownSearch_,
        .query = facts.query,
        .onChanged = [this](const std::string& text) { screen_.setQuery(text); },
        .onClear =
            [this] {
              // Both sides are emptied: the controller for what the field shows, the screen for
              // what the list is filtered by.
              ownSearch_.clear();
              screen_.setQuery(std::string());
            },
        .hint = "Search phones",
        .width = static_cast<int>(layout.searchWidth)});
    search_ = field.get();
    leading.push_back(std::make_unique<KeyHint>(
        KeyHint::Options{.keys = "F", .alignment = kHintCentreRight, .offsetX = -8}, std::move(field)));
  }
  leading.push_back(button(&icons::funnel, facts.toolbar.filterLabel, [this] { pickFilters(); }, false,
                           devices::isFiltered(screen_.view())));
  leading.push_back(button(&icons::sortLines, facts.toolbar.sortLabel, [this] { sortMenu(); }));
  if (layout.viewSwitchShows) {
    auto views = std::make_unique<ViewSwitch>(facts.listChosen, [this](bool list) { screen_.setListView(list); });
    viewSwitch_ = views.get();
    leading.push_back(std::move(views));
  }

  std::vector<std::unique_ptr<Gtk::Widget>> trailing;
  // Stays empty outside choosing and while no listed phone is chosen, which also keeps the
  // announcement at the end silent.
  chosenText_.clear();
  if (!facts.toolbar.choosing) {
    trailing.push_back(button(&icons::tickSquare, "Select", [this] { screen_.startChoosing(); }, false, false, true,
                              false, true));
    if (facts.toolbar.editGroupShows) {
      trailing.push_back(button(&icons::pencil, "Edit group", [this] {
        AppState* state = AppScope::read(screen_);
        const std::optional<std::string> id = screen_.groupId();
        if (!state || !id) return;
        // Looked up again at the tap: the group may have changed since the toolbar was built.
        std::optional<models::DeviceGroup> group = state->groups().deviceGroup(*id);
        if (!group) return;
        // Runs under the toolbar's own token instead of the state's, which ties the editor task to
        // this toolbar.
        spawn("devices", "edit group", showDeviceGroupEditor(screen_, std::move(group)), alive_.token());
      }));
    }
    if (layout.refreshShows) {
      trailing.push_back(hinted("R", button(&icons::restartArrow, "Refresh", [this] { screen_.refresh(); })));
    }
    trailing.push_back(hinted("N", button(&icons::plus, "Add phone", [this] { screen_.addPhone(); }, true, false,
                                          true, false, true)));
  } else {
    if (facts.toolbar.chosen > 0) {
      chosenText_ = devices::chosenCountText({facts.toolbar.chosen, facts.toolbar.chosenHidden});
      auto count = std::make_unique<Gtk::Label>(chosenText_);
      applyTextStyle(*count, tabular(AppText::label().withColor(AppColors::textSecondary())));
      trailing.push_back(std::move(count));
    }
    // Disabled at 0. That number covers listed phones alone, so a selection whose phones have all
    // left the list disables the button too.
    trailing.push_back(button(&icons::dotsThree, "Actions", [this] { chosenMenu(); }, false, false,
                              facts.toolbar.chosen > 0, false, true));
    trailing.push_back(button(&icons::doubleTick, "Select all", [this] { screen_.selectAll(); }));
    trailing.push_back(button(&icons::closeCross, "Done", [this] { screen_.stopChoosing(); }, false, false, true,
                              false, false));
  }
  bar_ = std::make_unique<PaneToolbar>(std::move(leading), std::move(trailing));
  pack_start(*bar_, true, true);
  bar_->show_all();
  if (search_) {
    screen_.setSearchField(&search_->field().entry());
    if (searchFocused) {
      Gtk::Entry& entry = search_->field().entry();
      // Selecting the text, as a plain focus grab does, would let the next key replace the query.
      // Position -1 is the end of the text.
      entry.grab_focus_without_selecting();
      entry.set_position(-1);
    }
  }
  // Speaks up only when the wording changed and phones are chosen as the rebuild starts. Going
  // from 2 to 3 chosen phones is announced; a rebuild for a new width with the same text is not.
  if (chosenText_ != oldChosenText && !chosenText_.empty() && chosenBefore > 0) announce(*this, chosenText_);
}

std::vector<ToolbarButton*> PhoneListToolbar::buttons() const { return buttons_; }

// Finds a shown button by its exact label, also when it is folded to an icon, or returns null. Do
// not keep the pointer across an update, since a rebuild destroys the button.
ToolbarButton* PhoneListToolbar::button(const std::string& label) const {
  for (ToolbarButton* made : buttons_) {
    if (made->buttonOptions().label == label) return made;
  }
  return nullptr;
}

Gtk::Entry* PhoneListToolbar::searchEntry() const { return search_ ? &search_->field().entry() : nullptr; }

std::vector<std::pair<std::string, std::optional<std::string>>> PhoneListToolbar::groupEntries() const {
  return groupEntries_;
}

// ---- Filters, sort and the chosen menu

void PhoneListToolbar::pickFilters() { showPhoneFilters(screen_); }

void PhoneListToolbar::sortMenu() {
  ToolbarButton* sort = nullptr;
  for (ToolbarButton* made : buttons_) {
    // The label carries the current sort, so the button is found by its beginning: `rfind` from
    // position 0 is a starts-with test. If `sortLabel` began differently, the sheet would open
    // instead of the menu.
    if (made->buttonOptions().label.rfind("Sort: ", 0) == 0) sort = made;
  }
  // The choice may arrive after the toolbar is gone. The callback therefore checks the watch
  // before it touches the screen.
  AliveWatch alive = alive_.watch();
  DevicesScreen* screen = &screen_;
  auto chosen = [alive, screen](std::optional<DeviceSort> sort) {
    if (alive && sort) screen->setSort(*sort);
  };
  // A menu needs a laid-out button to hang under. GTK reports a width of 1 for a widget without an
  // allocation, so such a button leads to the sheet.
  if (!sort || !sort->get_mapped() || sort->get_allocated_width() <= 1) {
    showSortSheet(screen_, std::move(chosen));
    return;
  }
  std::vector<AppMenuEntry<DeviceSort>> entries;
  // A disabled entry without a value serves as the menu's heading.
  entries.push_back({.label = "Sort phones", .enabled = false});
  for (DeviceSort value : {DeviceSort::recent, DeviceSort::name, DeviceSort::expiring}) {
    entries.push_back({.label = devices::sortLongLabel(value), .value = value});
  }
  showAppMenuUnder<DeviceSort>(*sort, std::move(entries), screen_.sort(), 200, std::move(chosen));
}

// Aligns the menu's right edge with the button's, 4 below it and at least 8 from the left. A
// button at x 700, y 10, sized 100 × 32, with 3 phones chosen gives (800 - 276, 10 + 32 + 4) =
// (524, 46). One phone opens the single-phone menu, so 300 has to match `kPhoneMenuWidth`.
std::pair<double, double> PhoneListToolbar::chosenMenuAnchor(const Gdk::Rectangle& box, std::size_t chosen) {
  const double menuWidth = chosen == 1 ? 300 : 276;
  const double right = box.get_x() + box.get_width();
  return {std::max(8.0, right - menuWidth), double(box.get_y() + box.get_height() + 4)};
}

// Opens the menu for the chosen phones below the Actions button. It does nothing when the button
// is absent or unmapped, as outside choosing, or when nothing is chosen.
void PhoneListToolbar::chosenMenu() {
  ToolbarButton* actions = button("Actions");
  const std::vector<std::string> ids = screen_.selection().chosen();
  if (!actions || !actions->get_mapped() || ids.empty()) return;
  Gtk::Widget* top = actions->get_toplevel();
  if (!top) return;
  int x = 0, y = 0;
  actions->translate_coordinates(*top, 0, 0, x, y);
  auto anchor = chosenMenuAnchor(
      Gdk::Rectangle(x, y, actions->get_allocated_width(), actions->get_allocated_height()), ids.size());
  // The menus take root-window points.
  if (auto window = top->get_window()) {
    int ox = 0, oy = 0;
    window->get_origin(ox, oy);
    // So far the anchor is relative to the toplevel window; adding the window's origin turns it
    // into a root-window point.
    anchor = {anchor.first + ox, anchor.second + oy};
  }
  if (ids.size() == 1) {
    showPhoneMenu(screen_, ids.front(), anchor);
    return;
  }
  // Choosing ends once the handover went through, provided the toolbar still exists by then.
  showChosenPhonesMenu(screen_, ids, anchor, [screen = &screen_, alive = alive_.watch()] {
    if (alive) screen->stopChoosing();
  });
}

}  // namespace zelvo::ui
