// The group menu and the submenus that manage phone groups from menus: the groups of some phones, the phones of
// a group and a group's colour. Each change is saved at once; the submenus stay open and follow the app state.
#include "ui/screens/devices/group_menus.h"

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/devices/group_menu_rules.h"
#include "core/devices/phone_groups.h"
#include "core/shell/shell_icons.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/devices/group_actions.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// Rows keep a margin of 5 outside their pressable surface and 12 - 5 = 7 inside it, so their
// content starts 12 from the edge, level with the empty text.
constexpr int kSurfaceOuterX = 5;
constexpr int kInsetX = 12;
constexpr int kRowsMaxHeight = 300;
constexpr int kSwatch = 26;
constexpr int kSwatchGap = 10;
constexpr int kSwatchesPerRow = 5;

// Four small squares: show the group's phones.
const IconSpec kFourSquares{{iconPath(IconPaint::stroke, "M4 4h6v6H4z"), iconPath(IconPaint::stroke, "M14 4h6v6h-6z"),
                             iconPath(IconPaint::stroke, "M4 14h6v6H4z"),
                             iconPath(IconPaint::stroke, "M14 14h6v6h-6z")}};

// Asks for no width and is stretched by the box it is packed in. With its margins the line takes 1
// + 4 + 4 = 9 pixels of height.
std::unique_ptr<Gtk::Widget> hairline() {
  auto line = std::make_unique<PaintedBox>(
      [](int& w, int& h) {
        w = 0;
        h = 1;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
        setSourceColor(canvas->cobj(), AppColors::divider());
        canvas->rectangle(0, 0, w, h);
        canvas->fill();
      });
  line->set_margin_top(4);
  line->set_margin_bottom(4);
  return line;
}

// Runs one change with the submenu as the widget for warnings. The task gets the app state's scope
// token, so it is not bound to the submenu, which may be closed before the answer comes.
void spawnChange(SearchableSubmenu& submenu, AppState& state, std::string what,
                 std::function<Task<void>(GroupsStore&)> change) {
  spawn("groups", std::move(what), changeGroupsFrom(&submenu, std::move(change)), state.scope().token());
}

// The groups submenu's last entry: a plus and "New group" (with the typed name).
class NewGroupFooter : public PressScale {
 public:
  NewGroupFooter(const std::string& typed, std::size_t phones, std::function<void()> onTap)
      : PressScale(Options{.onTap = std::move(onTap),
                           .semanticLabel = std::string(devices::newGroupFooterLabel(phones)),
                           .focusRadius = 10}),
        plus_(icons::plus, 16, AppColors::accent()),
        text_(devices::newGroupFooterText(typed)) {
    set_name("new-group-footer");
    set_margin_start(kSurfaceOuterX);
    set_margin_end(kSurfaceOuterX);
    line_.set_size_request(-1, 34);
    line_.set_margin_start(kInsetX - kSurfaceOuterX);
    line_.set_margin_end(kInsetX - kSurfaceOuterX);
    plus_.set_valign(Gtk::ALIGN_CENTER);
    line_.pack_start(plus_, Gtk::PACK_SHRINK);
    text_.set_xalign(0);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    applyTextStyle(text_, AppText::bodyFace(500, 13, 17, {.color = AppColors::accent()}));
    line_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    add(line_);
    show_all_children();
  }
  // Takes `line_` out of the press surface while both still exist; the members are destroyed
  // before the base class.
  ~NewGroupFooter() override { remove(); }

 private:
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 10};
  AppIcon plus_;
  Gtk::Label text_;
};

}  // namespace

// ---- The group menu -------------------------------------------------------------------------------------------

std::vector<AppMenuEntry<std::string>> groupMenuEntries(Gtk::Widget& context, const std::string& id) {
  AppState* state = AppScope::read(context);
  std::vector<AppMenuEntry<std::string>> entries;
  // The first entry is a caption: it is disabled and has no value, so it cannot become the answer
  // of the menu.
  entries.push_back({.label = state ? devices::groupName(state->groups(), id) : std::string("Group"), .enabled = false});
  entries.push_back({.label = "Show its phones", .value = std::string("open"), .icon = &kFourSquares});
  // Without a state or with a group that is gone, the menu ends here with the caption and the
  // entry that shows the phones. The entries below all change an existing group.
  if (!state || !state->groups().deviceGroup(id)) return entries;
  entries.push_back({.label = "Rename", .value = std::string("rename"), .icon = &icons::pencil});
  // The two submenu entries carry no value, because they save their changes themselves and
  // showDeviceGroupMenu has no step for them.
  entries.push_back({.label = "Choose phones", .icon = &icons::phone, .submenu = PhonesSubmenu(id)});
  entries.push_back({.label = "Colour", .icon = &icons::folder, .submenu = GroupColorSubmenu(id)});
  entries.push_back(
      {.label = "Delete group", .value = std::string("delete"), .icon = &icons::trash, .destructive = true});
  return entries;
}

// Shows the menu, waits for the chosen value and carries out that step. The strings compared here
// must match the values set in groupMenuEntries; another value does nothing.
Task<void> showDeviceGroupMenu(Gtk::Widget& context, double globalX, double globalY, std::string id,
                               std::function<void()> showPhones) {
  const WidgetWatch watch(&context);
  auto asked = askAppMenu<std::string>(context, globalX, globalY, groupMenuEntries(context, id));
  const std::optional<std::string> step = co_await asked;
  // The menu may have been open for a while, so the widget is looked up again through the watch
  // and `context` is not used after the wait.
  Gtk::Widget* still = watch.shown();
  if (!step || !still) co_return;
  if (*step == "open") {
    if (showPhones) showPhones();
  } else if (*step == "rename") {
    // Only marks the group as the one being named. No rename is sent from here.
    devices::groupNaming().set(id);
  } else if (*step == "delete") {
    AppState* state = AppScope::read(*still);
    // Read again after the menu closed: the group may have been deleted meanwhile, and the sheet
    // should show its present name.
    std::optional<models::DeviceGroup> group = state ? state->groups().deviceGroup(id) : std::nullopt;
    if (!group) co_return;
    Task<bool> deleting = confirmDeleteGroup(still, std::move(*group));
    (void)co_await std::move(deleting);
  }
}

// ---- Tick rows ------------------------------------------------------------------------------------------------

SubmenuTickRow::SubmenuTickRow(Look look, std::function<void()> onTap)
    : PressScale(Options{.onTap = std::move(onTap), .semanticLabel = look.label, .focusRadius = 10}),
      look_(std::move(look)) {
  // The base class is initialised before `look_`, so it copies the label from `look` before the
  // rest is moved away.
  set_name("submenu-tick-row");
  set_margin_start(kSurfaceOuterX);
  set_margin_end(kSurfaceOuterX);
  row_.set_spacing(10);
  row_.set_margin_start(kInsetX - kSurfaceOuterX);
  row_.set_margin_end(kInsetX - kSurfaceOuterX);
  row_.set_size_request(-1, 34);
  // The box only displays the look it is given. Taps are handled by the whole row, which is
  // replaced when the submenu refreshes.
  auto box = std::make_unique<AppCheckbox>(
      AppCheckbox::Options{.value = look_.ticked, .partial = look_.partial, .size = 16});
  box->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*box, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(box));
  if (look_.dot) {
    auto dot = std::make_unique<StatusDot>(StatusDot::Options{.color = *look_.dot, .size = 6});
    dot->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*dot, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(dot));
  }
  auto label = std::make_unique<Gtk::Label>(look_.label);
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  applyTextStyle(*label, AppText::bodyFace(500, 13, 17, {.color = AppColors::textPrimary()}));
  row_.pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  parts_.push_back(std::move(label));
  if (look_.trailing) {
    auto trailing = std::make_unique<Gtk::Label>(*look_.trailing);
    applyTextStyle(*trailing, AppText::metaXs().withColor(AppColors::textMuted()));
    row_.pack_end(*trailing, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(trailing));
  }
  add(row_);
  show_all_children();
}

// A part may already be out of its box, so the parent is asked for each time and nothing is
// removed twice.
SubmenuTickRow::~SubmenuTickRow() {
  remove();
  for (auto& part : parts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
}

// ---- The searchable frame -------------------------------------------------------------------------------------

SearchableSubmenu::SearchableSubmenu(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
  // Stacks three areas: the search field, the scrolling rows and the footer. Only the rows scroll,
  // so the field and the footer stay in view however long the list is.
  set_name("searchable-submenu");
  set_margin_top(5);
  set_margin_bottom(5);
  fieldSlot_.set_margin_start(8);
  fieldSlot_.set_margin_end(8);
  fieldSlot_.set_margin_bottom(4);
  pack_start(fieldSlot_, Gtk::PACK_SHRINK);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_propagate_natural_height(true);
  scroll_.set_max_content_height(kRowsMaxHeight);
  scroll_.set_shadow_type(Gtk::SHADOW_NONE);
  scroll_.add(rowsBox_);
  pack_start(scroll_, Gtk::PACK_SHRINK);
  pack_start(footerSlot_, Gtk::PACK_SHRINK);
  // Comes before the listener is added, so `fieldHadText_` and `field_` are set by the time the
  // first change of the text arrives.
  placeField();
  searchWatch_ = search_.addListener([this] {
    // True while the text stays empty or stays filled. From "a" to "ab" both sides are false and
    // only the rows follow; from "" to "a" they differ and the field is placed anew.
    if (search_.text().empty() == !fieldHadText_) {
      refreshLater();
    } else {
      placeField();  // the clear button comes or goes
      refreshLater();
    }
  });
  // Typing filters at once: the field takes the keyboard once the submenu is on screen.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // Drawing happens many times, but the keyboard is asked for once, so a later redraw does
        // not pull it back from another widget.
        if (!focusAsked_) {
          focusAsked_ = true;
          // The focus is moved from an idle callback, outside the drawing. Its false makes it run
          // once, while the false of the draw handler lets the normal drawing go on.
          focusSoon_ = Glib::signal_idle().connect([this] {
            if (field_) field_->field().entry().grab_focus_without_selecting();
            return false;
          });
        }
        return false;
      },
      false);
  // Calls the builders in `options_` with this object, so they must be able to run before the
  // constructor has returned.
  refresh();
  show_all();
}

SearchableSubmenu::~SearchableSubmenu() {
  // The idle callback and the search listener both use this object, so they are cut off before any
  // widget is taken apart.
  focusSoon_.disconnect();
  searchWatch_ = {};
  rowViews_.clear();
  for (auto& row : rowsOwned_) {
    if (Gtk::Container* parent = row->get_parent()) parent->remove(*row);
  }
  if (empty_ && empty_->get_parent()) rowsBox_.remove(*empty_);
  if (divider_ && divider_->get_parent()) footerSlot_.remove(*divider_);
  if (footer_ && footer_->get_parent()) footerSlot_.remove(*footer_);
  if (field_ && field_->get_parent()) fieldSlot_.remove(*field_);
}

// Makes the field again from the current text, which decides whether it has a clear button. The
// text itself lives in `search_`, so it outlasts the widget that showed it.
void SearchableSubmenu::placeField() {
  // Read before the old field is removed, because the new entry starts without the keyboard.
  const bool focused = field_ && field_->field().entry().has_focus();
  if (field_) fieldSlot_.remove(*field_);
  fieldHadText_ = !search_.text().empty();
  field_ = std::make_unique<ToolbarSearch>(ToolbarSearch::Options{.controller = &search_,
                                                                 .query = search_.text(),
                                                                 .onClear = [this] { search_.clear(); },
                                                                 .hint = options_.hint});
  fieldSlot_.pack_start(*field_, Gtk::PACK_SHRINK);
  field_->show_all();
  if (focused) {
    auto& entry = field_->field().entry();
    entry.grab_focus_without_selecting();
    // A position of -1 puts the cursor after the last character, so typing goes on where it was.
    // After the first letter "a", the next key gives "ab" and not "ba".
    entry.set_position(-1);
  }
}

// Throws away all rows, the empty text and the footer, then builds them again from the options.
// Nothing is carried over, so the builders must read whatever they show from the current state.
void SearchableSubmenu::refresh() {
  refreshSoon_.cancel();
  // The plain pointers go before the rows they point to. Each row then leaves its box before its
  // owner destroys it.
  rowViews_.clear();
  for (auto& row : rowsOwned_) {
    if (Gtk::Container* parent = row->get_parent()) parent->remove(*row);
  }
  rowsOwned_.clear();
  if (empty_) rowsBox_.remove(*empty_);
  empty_.reset();
  if (divider_) footerSlot_.remove(*divider_);
  if (footer_) footerSlot_.remove(*footer_);
  divider_.reset();
  footer_.reset();

  // The footer gets the text with only the outer blanks cut, so " My Work " becomes "My Work" with
  // its capitals kept for a group name. The rows get the result of submenuQuery instead.
  const std::string typed(trimWhitespace(search_.text()));
  if (options_.rows) rowsOwned_ = options_.rows(*this, devices::submenuQuery(search_.text()));
  for (auto& row : rowsOwned_) {
    rowsBox_.pack_start(*row, Gtk::PACK_SHRINK);
    rowViews_.push_back(row.get());
  }
  // Also reached when there is no row builder. Without an emptyText the label is there but blank.
  if (rowsOwned_.empty()) {
    empty_ = std::make_unique<Gtk::Label>(options_.emptyText ? options_.emptyText() : std::string());
    empty_->set_xalign(0);
    empty_->set_margin_start(kInsetX);
    empty_->set_margin_top(8);
    empty_->set_margin_bottom(8);
    applyTextStyle(*empty_, AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textMuted()}));
    rowsBox_.pack_start(*empty_, Gtk::PACK_SHRINK);
  }
  if (options_.footer) {
    divider_ = hairline();
    footer_ = options_.footer(*this, typed);
    footerSlot_.pack_start(*divider_, Gtk::PACK_SHRINK);
    // A footer builder may return null; the divider is still shown then.
    if (footer_) footerSlot_.pack_start(*footer_, Gtk::PACK_SHRINK);
  }
  rowsBox_.show_all();
  // Widgets made after the submenu was first shown start hidden, so both boxes are shown again
  // after each rebuild.
  footerSlot_.show_all();
}

// ---- The submenus ---------------------------------------------------------------------------------------------

AppSubmenuBuilder GroupsSubmenu(std::vector<std::string> phoneIds, Gtk::Widget& anchor) {
  // Watches the view that opened the menu, not the menu itself, as the new group is made after the
  // menu has closed. The builder and the footer callbacks share this one watch.
  auto anchorWatch = std::make_shared<WidgetWatch>(&anchor);
  return [phoneIds = std::move(phoneIds), anchorWatch](Gtk::Widget& context) -> std::unique_ptr<Gtk::Widget> {
    AppState* found = AppScope::read(context);
    if (!found) return nullptr;
    AppState& state = *found;
    SearchableSubmenu::Options options{.hint = "Search groups"};
    // The ids are copied into each closure, because the rows are built and tapped long after the
    // builder has returned. The same ids serve for the ticks, the changes and the new group.
    options.rows = [&state, phoneIds](SearchableSubmenu& self, const std::string& query) {
      std::vector<std::unique_ptr<Gtk::Widget>> rows;
      for (const devices::GroupTick& tick : devices::groupTicks(state.groups().deviceGroups(), phoneIds, query)) {
        // Only `ticked` decides the direction, not `partial`. A group that is partly filled but
        // not ticked therefore gains the phones, and a ticked one loses them.
        const bool add = !tick.ticked;
        rows.push_back(std::make_unique<SubmenuTickRow>(
            SubmenuTickRow::Look{.label = tick.name,
                                 .ticked = tick.ticked,
                                 .partial = tick.partial,
                                 .trailing = std::to_string(tick.members)},
            [&state, &self, phoneIds, id = tick.id, add] {
              // `self` owns the row whose tap runs this, so the reference holds here. The change
              // itself copies its ids, as it goes on after the tap.
              spawnChange(self, state, "tick a group", [phoneIds, id, add](GroupsStore& groups) {
                return groups.setGroupMembers(id, phoneIds, add);
              });
            }));
      }
      return rows;
    };
    // Passes on whether there are any groups at all, so the text can tell a search without a match
    // from an account without groups.
    options.emptyText = [&state] {
      return std::string(devices::groupsEmptyText(!state.groups().deviceGroups().empty()));
    };
    options.footer = [&state, phoneIds, anchorWatch](SearchableSubmenu& self,
                                                     const std::string& typed) -> std::unique_ptr<Gtk::Widget> {
      return std::make_unique<NewGroupFooter>(typed, phoneIds.size(), [&state, &self, phoneIds, anchorWatch, typed] {
        // The menu goes first; the new group is named in the sidebar of the view that opened it.
        chooseInAppMenu(self, std::any());
        // From here on the closed menu is no longer used; the anchor must still be on screen to
        // carry the new group's warnings.
        Gtk::Widget* anchor = anchorWatch->shown();
        if (!anchor) return;
        // Text typed in the search becomes the name. With "Work" the group is saved under it at
        // once; with nothing typed, createGroupInline picks a default name and marks the group for
        // naming.
        std::optional<std::string> named;
        if (!typed.empty()) named = typed;
        spawn("groups", "new group from a menu", createGroupInline(anchor, phoneIds, std::move(named)),
              state.scope().token());
      });
    };
    auto submenu = std::make_unique<SearchableSubmenu>(std::move(options));
    SearchableSubmenu* self = submenu.get();
    // The submenu keeps its own subscription, so the listener goes with the `self` it points to.
    // The rows are not changed by a tap; a change reported by the store brings them up to date.
    self->keep(state.groups().changes().listen([self](const GroupsChanged&) { self->refreshLater(); }));
    return submenu;
  };
}

// Lists the phones of the account, not just those of the group, and ticks the members. A tap adds
// or removes that one phone.
AppSubmenuBuilder PhonesSubmenu(std::string groupId) {
  return [groupId = std::move(groupId)](Gtk::Widget& context) -> std::unique_ptr<Gtk::Widget> {
    AppState* found = AppScope::read(context);
    if (!found) return nullptr;
    AppState& state = *found;
    SearchableSubmenu::Options options{.hint = "Search phones"};
    options.rows = [&state, groupId](SearchableSubmenu& self, const std::string& query) {
      std::vector<std::unique_ptr<Gtk::Widget>> rows;
      // Looked up on each rebuild. If the group is deleted while the submenu is open, the phones
      // stay listed but none is ticked.
      const std::optional<models::DeviceGroup> group = state.groups().deviceGroup(groupId);
      for (const models::CloudPhone& phone : devices::phonesMatching(state.phones().devices(), query)) {
        const bool member =
            group && std::find(group->devices.begin(), group->devices.end(), phone.id) != group->devices.end();
        rows.push_back(std::make_unique<SubmenuTickRow>(
            SubmenuTickRow::Look{.label = phone.name, .ticked = member, .dot = phone.status.color()},
            [&state, &self, groupId, phoneId = phone.id, member] {
              spawnChange(self, state, "tick a phone", [groupId, phoneId, member](GroupsStore& groups) {
                // `member` is the state the row showed when it was built, so the tap asks for the
                // opposite of what the user saw.
                return groups.setGroupMembers(groupId, {phoneId}, !member);
              });
            }));
      }
      return rows;
    };
    options.emptyText = [] { return std::string("No phones match"); };
    auto submenu = std::make_unique<SearchableSubmenu>(std::move(options));
    SearchableSubmenu* self = submenu.get();
    self->keep(state.groups().changes().listen([self](const GroupsChanged&) { self->refreshLater(); }));
    // The ticks depend on the groups, while the names, the status dots and the list itself depend
    // on the phones, so both stores are followed.
    self->keep(state.phones().changes().listen([self](const PhonesChanged&) { self->refreshLater(); }));
    return submenu;
  };
}

// The colours are a short fixed set, so the swatches are shown directly, without the searchable
// frame.
AppSubmenuBuilder GroupColorSubmenu(std::string groupId) {
  return [groupId = std::move(groupId)](Gtk::Widget& context) -> std::unique_ptr<Gtk::Widget> {
    AppState* state = AppScope::read(context);
    if (!state) return nullptr;
    return std::make_unique<GroupColorSwatches>(*state, groupId);
  };
}

// ---- Colour swatches ------------------------------------------------------------------------------------------

GroupColorSwatches::GroupColorSwatches(AppState& state, std::string groupId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, kSwatchGap), state_(state), groupId_(std::move(groupId)) {
  set_name("group-color-swatches");
  set_halign(Gtk::ALIGN_CENTER);
  // Five swatches and the four gaps between them: 5 * 26 + 4 * 10 = 170 pixels. A last line with
  // fewer swatches does not narrow the block.
  set_size_request(kSwatchesPerRow * kSwatch + (kSwatchesPerRow - 1) * kSwatchGap, -1);
  set_margin_top(12);
  set_margin_bottom(12);
  // Posted and not run at once, because refresh destroys the swatches and a change may be reported
  // while one of them is still handling its tap.
  groupsWatch_ = state_.groups().changes().listen([this](const GroupsChanged&) { refreshSoon_.post(); });
  refresh();
}

GroupColorSwatches::~GroupColorSwatches() {
  swatchViews_.clear();
  while (!owned_.empty()) {
    if (Gtk::Container* parent = owned_.back()->get_parent()) parent->remove(*owned_.back());
    owned_.pop_back();
  }
}

// Rebuilds the swatches from the group's stored colour. The chosen ring is part of how a swatch is
// painted, so a new choice means new swatches.
void GroupColorSwatches::refresh() {
  refreshSoon_.cancel();
  swatchViews_.clear();
  // Emptied from the back, which takes a swatch before its face and the contents of a line before
  // the line itself. The order of insertion below is made for this.
  while (!owned_.empty()) {
    if (Gtk::Container* parent = owned_.back()->get_parent()) parent->remove(*owned_.back());
    owned_.pop_back();
  }
  const std::optional<models::DeviceGroup> group = state_.groups().deviceGroup(groupId_);
  // Empty when the group is gone or GroupColors finds no colour for it; the "No colour" swatch is
  // then the chosen one.
  const std::optional<devices::GroupColor> current = group ? devices::GroupColors::of(group->color) : std::nullopt;
  struct Choice {
    std::optional<std::string> key;
    std::string label;
    std::optional<theme::Color> colour;
  };
  // The first choice has no key. That empty key is what a tap sends to the store to take the
  // colour away.
  std::vector<Choice> choices{{std::nullopt, "No colour", std::nullopt}};
  for (const devices::GroupColor& colour : devices::GroupColors::all()) {
    choices.push_back({std::string(colour.key), std::string(colour.label), theme::Color::fromArgb(colour.argb)});
  }
  Gtk::Box* line = nullptr;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Starts a line at 0, 5, 10 and so on, so seven choices make one line of five and one of two.
    // Index 0 also makes sure `line` is set before it is used.
    if (i % kSwatchesPerRow == 0) {
      auto next = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kSwatchGap);
      line = next.get();
      pack_start(*line, Gtk::PACK_SHRINK);
      owned_.push_back(std::move(next));
    }
    const Choice& choice = choices[i];
    // A colour is chosen when its key equals the current one, and the entry without a key when
    // there is no current colour.
    const bool chosen = choice.key ? (current && current->key == *choice.key) : !current;
    // The painter copies the colour and the flag, as it runs whenever the face is drawn and
    // `choices` is gone by then.
    auto face = std::make_unique<PaintedBox>(
        [](int& w, int& h) { w = h = kSwatch; },
        [colour = choice.colour, chosen](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
          cairo_t* cr = canvas->cobj();
          const double r = std::min(w, h) / 2;
          // One pixel smaller than the outer circle, so the fill ends under the border and does
          // not show outside it. With a size of 26, `r` is 13 and the fill reaches 12.
          cairo_arc(cr, w / 2, h / 2, r - 1, 0, 2 * M_PI);
          setSourceColor(cr, colour.value_or(AppColors::surface1()));
          cairo_fill(cr);
          // The swatch without a colour shows its cross even when chosen, so there the thicker,
          // stronger border alone marks the choice.
          if (!colour) {
            paintIconAt(canvas, icons::closeCross, AppColors::textMuted(), w / 2 - 6, h / 2 - 6, 12);
          } else if (chosen) {
            paintIconAt(canvas, icons::checkMark, theme::Color::fromArgb(0xFFFFFFFF), w / 2 - 7, h / 2 - 7, 14);
          }
          const double border = chosen ? 2 : 1;
          // A stroke lies half on each side of its path, so the path is drawn in by half the
          // width. With `r` at 13, a border of 2 runs from 11 to 13 and one of 1 from 12 to 13,
          // both inside the box.
          cairo_arc(cr, w / 2, h / 2, r - border / 2, 0, 2 * M_PI);
          cairo_set_line_width(cr, border);
          setSourceColor(cr, chosen ? AppColors::textPrimary() : AppColors::border());
          cairo_stroke(cr);
        });
    // Copied for the tap, which comes after the list of choices has been destroyed.
    const std::optional<std::string> key = choice.key;
    auto swatch = std::make_unique<PressScale>(PressScale::Options{
        .onTap =
            [this, key] {
              // The tap leaves the swatches as they are. The ring moves when the store reports the
              // change, so a refused colour is not shown as chosen.
              AppState& state = state_;
              spawn("groups", "colour a group",
                    changeGroupsFrom(this, [id = groupId_, key](GroupsStore& groups) {
                      return groups.setDeviceGroupColor(id, key);
                    }),
                    state.scope().token());
            },
        .hoverTint = false,
        .semanticLabel = chosen ? choice.label + ", chosen" : choice.label,
        .focusRadius = kSwatch / 2.0});
    swatch->add(*face);
    line->pack_start(*swatch, Gtk::PACK_SHRINK);
    swatchViews_.push_back(swatch.get());
    owned_.push_back(std::move(swatch));  // after its face, so it goes first
    // Inserted just before the swatch added above. One line with two swatches is held as line,
    // face, swatch, face, swatch, and taking from the back removes each swatch ahead of its own
    // face.
    owned_.insert(owned_.end() - 1, std::move(face));
  }
  show_all();
}

}  // namespace zelvo::ui
