// The sidebar's list area: phone groups that fold, open, take drops and rename in place, their phone rows, and the
// flat results of the search.
#include "ui/screens/sidebar/sidebar_groups.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/devices/group_actions.h"
#include "ui/screens/sidebar/sidebar_phone_row.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/draggable_device.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr int kRowHeight = 36;
constexpr int kPhoneIndent = 18;
constexpr int kEndSpace = 12;
// The chevron's turn and the rows' height move together.
constexpr std::chrono::milliseconds kFold{120};

template <class T>
T* packInto(Gtk::Box& box, std::vector<std::unique_ptr<Gtk::Widget>>& owned, std::unique_ptr<T> widget) {
  T* raw = widget.get();
  box.pack_start(*raw, Gtk::PACK_SHRINK);
  owned.push_back(std::move(widget));
  return raw;
}

}  // namespace

bool sidebarTransferOffered(AppState& state, const std::string& phoneId) {
  return state.sharing().outgoingOffer(phoneId).has_value();
}

// ---- The name field -------------------------------------------------------------------------------------------

GroupNameField::GroupNameField(const std::string& name, std::function<void(std::optional<std::string>)> done)
    : report_(std::move(done)) {
  set_name("group-name-field");
  set_text(name);
  set_max_length(kMaxLength);
  set_placeholder_text("Group name");
  set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
  set_has_frame(false);
  set_width_chars(4);
  set_hexpand(true);
  // The row's name style, so the text reads on the sidebar's ground; the thin accent outline is drawn here.
  styleEntry(*this, AppText::bodyFace(500, 13, 18, {.color = AppColors::textPrimary()}));
  auto inset = Gtk::CssProvider::create();
  inset->load_from_data("entry { padding: 3px 6px; }");
  get_style_context()->add_provider(inset, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 11);
  gtk_entry_set_attributes(gobj(), textAttributes(AppText::bodyFace(500, 13, 18), textScale()).get());
  // After its first frame: the row is on screen then.
  focusSoon_ = Glib::signal_idle().connect([this] {
    grab_focus();
    select_region(0, -1);
    return false;
  });
}

GroupNameField::~GroupNameField() { focusSoon_.disconnect(); }

void GroupNameField::finish(std::optional<std::string> name) {
  if (done_) return;
  done_ = true;
  if (report_) report_(std::move(name));
}

void GroupNameField::on_activate() { finish(get_text()); }

bool GroupNameField::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const bool drawn = Gtk::Entry::on_draw(canvas);
  cairo_t* cr = canvas->cobj();
  roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 6);
  setSourceColor(cr, AppColors::accent());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return drawn;
}

bool GroupNameField::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    finish(std::nullopt);
    return true;
  }
  return Gtk::Entry::on_key_press_event(event);
}

bool GroupNameField::on_focus_out_event(GdkEventFocus* event) {
  const bool handled = Gtk::Entry::on_focus_out_event(event);
  finish(get_text());
  return handled;
}

// ---- A group row ----------------------------------------------------------------------------------------------

SidebarGroupRow::SidebarGroupRow(Look look, Actions actions)
    : PressScale(Options{.onTap = look.renaming ? std::function<void()>() : actions.tap,
                         .semanticLabel = shell::sidebarGroupLabel(look.name, look.count),
                         .selected = look.selected,
                         .onSecondaryTap = look.renaming ? std::function<void(double, double)>() : actions.menu}),
      look_(std::move(look)),
      actions_(std::move(actions)) {
  set_name("sidebar-group");
  row_.set_size_request(-1, kRowHeight);
  row_.set_margin_end(10);

  // A right-pointing chevron, a quarter turn clockwise while open; it turns with the group's folding.
  chevronIcon_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = 12; },
      [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        canvas->save();
        canvas->translate(width / 2, height / 2);
        canvas->rotate(M_PI / 2 * chevronTurn());
        paintIconAt(canvas, icons::chevronRight, AppColors::textSecondary(), -6, -6, 12);
        canvas->restore();
      });
  chevronIcon_->set_halign(Gtk::ALIGN_CENTER);
  chevronIcon_->set_valign(Gtk::ALIGN_CENTER);
  chevron_ = std::make_unique<PressScale>(PressScale::Options{
      .onTap = actions_.fold, .semanticLabel = look_.open ? "Fold " + look_.name : std::string("Open out")});
  chevron_->set_size_request(28, kRowHeight);
  chevron_->add(*chevronIcon_);
  row_.pack_start(*chevron_, Gtk::PACK_SHRINK);

  theme::Color iconColor = look_.selected ? AppColors::accent() : AppColors::textSecondary();
  if (look_.color) iconColor = theme::Color::fromArgb(*look_.color);
  icon_ = std::make_unique<AppIcon>(look_.loose ? icons::phone : icons::folder, 15, iconColor);
  icon_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*icon_, Gtk::PACK_SHRINK);
  icon_->set_margin_end(9);

  if (look_.renaming) {
    field_ = std::make_unique<GroupNameField>(look_.name, actions_.rename);
    field_->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*field_, Gtk::PACK_EXPAND_WIDGET);
  } else {
    name_ = std::make_unique<Gtk::Label>(look_.name);
    name_->set_xalign(0);
    name_->set_ellipsize(Pango::ELLIPSIZE_END);
    applyTextStyle(*name_, AppText::bodyFace(500, 13, 18,
                                             {.color = look_.selected ? AppColors::accent() : AppColors::textPrimary()}));
    row_.pack_start(*name_, Gtk::PACK_EXPAND_WIDGET);
    if (look_.count) {
      count_ = std::make_unique<Gtk::Label>(std::to_string(*look_.count));
      applyTextStyle(*count_, AppText::bodyFace(500, 10.5, 14, {.color = AppColors::textMuted(), .tabular = true}));
      row_.pack_end(*count_, Gtk::PACK_SHRINK);
    }
  }
  add(row_);
  show_all_children();
  acceptDeviceDrops(
      *this, [this](const devices::DeviceDrag& drag) { return actions_.canAccept && actions_.canAccept(drag); },
      [this](const devices::DeviceDrag& drag) {
        if (actions_.accept) actions_.accept(drag);
      },
      [this](bool over) {
        if (over == dropHovered_) return;
        dropHovered_ = over;
        queue_draw();
      });
}

double SidebarGroupRow::chevronTurn() const { return look_.fold ? look_.fold->value() : (look_.open ? 1.0 : 0.0); }

bool SidebarGroupRow::chevronTurning() const { return look_.fold && look_.fold->isAnimating(); }

void SidebarGroupRow::redrawChevron() { chevronIcon_->queue_draw(); }

SidebarGroupRow::~SidebarGroupRow() {
  if (chevron_) chevron_->remove();
  remove();
}

bool SidebarGroupRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  if (look_.selected || dropHovered_) {
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 10);
    setSourceColor(cr, AppColors::accentSoft());
    cairo_fill(cr);
  } else if (hovered()) {
    roundedRectangle(cr, 0, 0, width, height, 10);
    setSourceColor(cr, AppColors::textPrimary().withAlpha(0.05));
    cairo_fill(cr);
  }
  if (dropHovered_) {
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 10);
    setSourceColor(cr, AppColors::accent());
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  return PressScale::on_draw(canvas);
}

// ---- The rows under a group ----------------------------------------------------------------------------------

GroupFold::GroupFold(std::function<double()> shown) : shown_(std::move(shown)) {
  set_name("sidebar-group-fold");
  // A window of its own, which cuts off what lies below the part shown.
  set_visible_window(true);
  add(rows_);
}

GroupFold::~GroupFold() { remove(); }

int GroupFold::part(int full) const {
  const double shown = shown_ ? std::clamp(shown_(), 0.0, 1.0) : 1.0;
  return static_cast<int>(std::lround(full * shown));
}

int GroupFold::fullHeight() const {
  int minimum = 0, natural = 0;
  rows_.get_preferred_height_for_width(std::max(get_allocated_width(), 1), minimum, natural);
  return natural;
}

void GroupFold::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int full = 0;
  rows_.get_preferred_height(minimum, full);
  minimum = natural = part(full);
}

void GroupFold::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int full = 0;
  rows_.get_preferred_height_for_width(width, minimum, full);
  minimum = natural = part(full);
}

// The rows keep their whole height inside the window, which shows only the part allocated to it.
void GroupFold::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  int minimum = 0, natural = 0;
  rows_.get_preferred_height_for_width(allocation.get_width(), minimum, natural);
  Gtk::Allocation inside(0, 0, allocation.get_width(), std::max(natural, allocation.get_height()));
  rows_.size_allocate(inside);
}

// The window cuts off input below the part shown, not drawing: the rows are drawn through the parent's context.
bool GroupFold::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  canvas->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  canvas->clip();
  return Gtk::EventBox::on_draw(canvas);
}

// ---- The list area --------------------------------------------------------------------------------------------

// One group's folding: its progress, and the row and rows built for it last (gone at every rebuild).
struct SidebarPhoneList::Fold {
  std::unique_ptr<animation::AnimationController> progress;
  bool open = false;
  SidebarGroupRow* row = nullptr;
  GroupFold* rows = nullptr;
  ScopedConnection moved;
  ScopedConnection ended;
};

struct SidebarPhoneList::Watches {
  std::optional<AppScope::Watch> state;
  ScopedConnection groups;
  ScopedConnection phones;
  ScopedConnection sharing;
  AliveGuard alive;
};

SidebarPhoneList::SidebarPhoneList(const AppSidebar::Inputs& inputs, const Clock& clock)
    : inputs_(inputs), taps_(clock), watches_(std::make_unique<Watches>()) {
  set_name("sidebar-phone-list");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(10);
  column_.set_margin_end(10);
  column_.set_margin_bottom(kEndSpace);
  add(column_);
  watches_->state.emplace(AppScope::of(*this, [this] {
    follow();
    rebuildLater();
  }));
  follow();
  namingWatch_ = devices::groupNaming().addListener([this] { naming(); });
  setInputs(inputs);
  rebuild();
}

void SidebarPhoneList::follow() {
  watches_->groups = ScopedConnection();
  watches_->phones = ScopedConnection();
  watches_->sharing = ScopedConnection();
  AppState* app = state();
  if (!app) return;
  watches_->groups = app->groups().changes().listen([this](const GroupsChanged&) { rebuildLater(); });
  watches_->phones = app->phones().changes().listen([this](const PhonesChanged&) { rebuildLater(); });
  watches_->sharing = app->sharing().changes().listen([this](const SharingChanged& change) {
    if (change.topic == SharingChanged::Topic::outgoingOffers) rebuildLater();
  });
}

// Rows are rebuilt from the loop, never inside the handler of a row that the rebuild takes away.
void SidebarPhoneList::rebuildLater(bool force) {
  forceRebuild_ = forceRebuild_ || force;
  if (rebuildSoon_.connected()) return;
  rebuildSoon_ = Glib::signal_idle().connect([this] {
    rebuild();
    return false;
  });
}

bool SidebarPhoneList::nameFieldOpen() const {
  return std::any_of(groupRows_.begin(), groupRows_.end(), [](const SidebarGroupRow* row) {
    return row->nameField() && !row->nameField()->reported();
  });
}

SidebarPhoneList::~SidebarPhoneList() {
  rebuildSoon_.disconnect();
  folds_.clear();
  groupRows_.clear();
  phoneRows_.clear();
  while (!owned_.empty()) owned_.pop_back();
  remove();
}

AppState* SidebarPhoneList::state() const { return AppScope::read(*this); }

void SidebarPhoneList::setInputs(const AppSidebar::Inputs& inputs) {
  const bool newController = inputs.search != inputs_.search || !searchWatch_.connected();
  inputs_ = inputs;
  if (newController) {
    searchWatch_ = inputs_.search ? inputs_.search->addListener([this] {
      const std::string text = inputs_.search ? inputs_.search->text() : std::string();
      if (shownSearch_ != text) rebuildLater();
    })
                                  : ScopedConnection();
  }
  rebuildLater();
}

void SidebarPhoneList::rebuild() {
  rebuildSoon_.disconnect();
  // A name being typed is not thrown away by a change elsewhere: the list catches up when the naming ends.
  const bool force = std::exchange(forceRebuild_, false);
  if (!force && nameFieldOpen()) return;
  // A row held down must stay until its release, or the click is lost (the list changes every few seconds
  // while phones start), as must the row being dragged until the drop: try again once they are over.
  const bool held = std::any_of(phoneRows_.begin(), phoneRows_.end(), [](const SidebarDevice* row) {
    return row->pressed();
  }) || std::any_of(groupRows_.begin(), groupRows_.end(), [](const SidebarGroupRow* row) { return row->pressed(); });
  pressWaits_ = held ? pressWaits_ + 1 : 0;
  if (DraggableDevice::current() || (held && pressWaits_ <= 20)) {
    forceRebuild_ = force;
    rebuildSoon_ = Glib::signal_timeout().connect([this] {
      rebuild();
      return false;
    }, 100);
    return;
  }
  for (SidebarGroupRow* row : groupRows_) {
    if (row->nameField()) row->nameField()->silence();
  }
  AppState* app = state();
  const std::string search = inputs_.search ? inputs_.search->text() : std::string();
  shownSearch_ = search;
  // The rows go before the column that packs them.
  for (auto& widget : owned_) {
    if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
  }
  groupRows_.clear();
  phoneRows_.clear();
  noMatches_ = hint_ = nullptr;
  for (auto& item : folds_) {
    item.second->row = nullptr;
    item.second->rows = nullptr;
  }
  while (!owned_.empty()) owned_.pop_back();
  if (!app) return;
  if (search.empty()) {
    buildGroups(*app);
  } else {
    buildMatches(*app, search);
  }
  column_.show_all();
  for (auto& item : folds_) {
    if (item.second->rows && item.second->progress->value() <= 0) item.second->rows->hide();
  }
}

SidebarDevice& SidebarPhoneList::phoneRow(Gtk::Box& into, const models::CloudPhone& phone,
                                          std::optional<std::string> dragFrom) {
  AppState& app = *state();
  const std::string id = phone.id;
  SidebarDevice::Look look{.selected = inputs_.selectedPhoneId == id,
                           .inWindow = inputs_.windowedIds.count(id) > 0,
                           .opening = inputs_.openingIds.count(id) > 0,
                           .transferOffered = sidebarTransferOffered(app, id)};
  auto row = std::make_unique<SidebarDevice>(
      phone, look,
      // The page table's open rule: the shell's own once the stage page is there, the phone list's until then.
      [this, id] { Pages::run(ActionKey::deviceTap, {.phoneId = id, .from = this}); },
      [this, id](double x, double y) {
        if (!inputs_.onPhoneMenu) return;
        if (AppState* now = state()) {
          if (const models::CloudPhone* found = now->phones().deviceOrNull(id)) inputs_.onPhoneMenu(*found, x, y);
        }
      });
  SidebarDevice* raw = row.get();
  phoneRows_.push_back(raw);
  if (!dragFrom) {
    packInto(into, owned_, std::move(row));
    return *raw;
  }
  auto source = std::make_unique<DraggableDevice>(phone, dragFrom, std::vector<std::string>{}, *raw);
  source->set_margin_start(kPhoneIndent);
  owned_.push_back(std::move(row));  // before its source, so it goes after it
  packInto(into, owned_, std::move(source));
  return *raw;
}

void SidebarPhoneList::buildGroups(AppState& app) {
  GroupsStore& groups = app.groups();
  const std::vector<models::DeviceGroup> shown = groups.deviceGroups();
  const std::vector<models::CloudPhone>& list = app.phones().devices();
  std::vector<std::vector<models::CloudPhone>> inGroup;
  for (const models::DeviceGroup& group : shown) inGroup.push_back(devices::devicesInGroup(groups, list, group.id));
  const shell::SidebarGroupList entries = shell::sidebarGroupList(shown, inGroup, groups.ungroupedDevices());
  // Counts only while the list is the service's answer, not the copy kept from the last run.
  const bool counted = !app.phones().storedListAccount();
  const std::optional<std::string>& renaming = devices::groupNaming().value();
  std::set<std::string> keys;

  for (const shell::SidebarGroupEntry& entry : entries.entries) {
    const std::string id = entry.id;
    const std::string key = entry.key;
    keys.insert(key);
    const bool open = openGroups_.count(key) > 0;
    Fold& folding = fold(key, open);
    SidebarGroupRow::Look look{.name = entry.name,
                               .color = entry.color,
                               .count = counted ? std::optional<std::size_t>(entry.phones.size()) : std::nullopt,
                               .open = open,
                               .selected = inputs_.activeGroupId == id,
                               .renaming = renaming == id,
                               .loose = entry.loose,
                               .fold = folding.progress.get()};
    SidebarGroupRow::Actions actions;
    actions.tap = [this, id, key] { tapGroup(id, key); };
    actions.fold = [this, key] { toggle(key); };
    actions.menu = [this, id](double x, double y) {
      // "Show its phones" opens the group in the phone list but leaves it folded here.
      Pages::run(ActionKey::showDeviceGroupMenu, {.from = this,
                                                  .groupId = id,
                                                  .point = std::pair{x, y},
                                                  .onOpen = [this, id] {
                                                    if (inputs_.onOpenGroup) inputs_.onOpenGroup(id);
                                                  }});
    };
    actions.canAccept = [this, id](const devices::DeviceDrag& drag) {
      AppState* now = state();
      return now && devices::canDropOnGroup(now->groups(), drag, id);
    };
    actions.accept = [this, id, key](const devices::DeviceDrag& drag) {
      openGroups_.insert(key);
      rebuildLater();
      if (AppState* now = state()) {
        spawn("sidebar", "drop on a group", dropDeviceOnGroup(this, drag, id), now->scope().token());
      }
    };
    actions.rename = [this, id](std::optional<std::string> name) {
      if (devices::groupNaming().value() == id) {
        // Cleared after this report returns: the field reporting is still on the stack.
        Glib::signal_idle().connect_once([] { devices::groupNaming().set(std::nullopt); });
      }
      if (!name) return;
      if (AppState* now = state()) {
        spawn("sidebar", "rename a group", renameGroup(this, id, *name), now->scope().token());
      }
    };
    folding.row = packInto(column_, owned_, std::make_unique<SidebarGroupRow>(look, std::move(actions)));
    groupRows_.push_back(folding.row);
    // Folding rows stay until they are out of sight.
    if (open || folding.progress->value() > 0) {
      animation::AnimationController* progress = folding.progress.get();
      folding.rows = packInto(column_, owned_, std::make_unique<GroupFold>([progress] { return progress->value(); }));
      for (const models::CloudPhone& phone : entry.phones) phoneRow(folding.rows->rows(), phone, id);
    }
    if (entry.loose && entries.hint) {
      auto hint = std::make_unique<Gtk::Label>(std::string(shell::kGroupsHint));
      hint->set_line_wrap(true);
      hint->set_xalign(0);
      hint->set_margin_start(12);
      hint->set_margin_end(8);
      hint->set_margin_top(8);
      applyTextStyle(*hint, AppText::bodyFace(400, 11.5, 16, {.color = AppColors::textMuted()}));
      hint_ = packInto(column_, owned_, std::move(hint));
    }
  }
  std::erase_if(folds_, [&keys](const auto& item) { return !keys.count(item.first); });
}

// The folding of `key`, made at rest where the group is now; one that changes side moves from where it is.
SidebarPhoneList::Fold& SidebarPhoneList::fold(const std::string& key, bool open) {
  std::unique_ptr<Fold>& slot = folds_[key];
  if (!slot) {
    slot = std::make_unique<Fold>();
    slot->open = open;
    // On the list's frame clock: the list outlives the rows that a rebuild replaces.
    slot->progress = makeAnimation(*this, {.duration = kFold, .value = open ? 1.0 : 0.0});
    Fold* raw = slot.get();
    slot->moved = raw->progress->onValue([raw] {
      if (raw->row) raw->row->redrawChevron();
      if (raw->rows) {
        // Out of sight it takes no place at all (an allocation is at least one pixel high).
        raw->rows->set_visible(raw->progress->value() > 0);
        raw->rows->queue_resize();
      }
    });
    slot->ended = raw->progress->onStatus([this, raw](animation::AnimationStatus status) {
      // Folded out of sight: the rows go.
      if (status == animation::AnimationStatus::dismissed && raw->rows) rebuildLater();
    });
  }
  if (slot->open != open) {
    slot->open = open;
    slot->progress->animateTo(open ? 1.0 : 0.0, std::nullopt, animation::Curves::easeInOut());
  }
  return *slot;
}

GroupFold* SidebarPhoneList::foldOf(const std::string& key) const {
  auto found = folds_.find(key);
  return found == folds_.end() ? nullptr : found->second->rows;
}

void SidebarPhoneList::buildMatches(AppState& app, const std::string& search) {
  const std::vector<models::CloudPhone> matches = shell::sidebarMatches(app.phones().devices(), search);
  if (matches.empty()) {
    auto none = std::make_unique<Gtk::Label>("No phones match");
    none->set_margin_top(12);
    applyTextStyle(*none, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}));
    noMatches_ = packInto(column_, owned_, std::move(none));
    return;
  }
  for (const models::CloudPhone& phone : matches) phoneRow(column_, phone, std::nullopt);
}

void SidebarPhoneList::tapGroup(const std::string& id, const std::string& key) {
  AppState* app = state();
  const bool real = app && app->groups().deviceGroup(id).has_value();
  if (taps_.tap(id, real) == shell::GroupTapRule::Outcome::rename) {
    devices::groupNaming().set(id);
    return;
  }
  if (inputs_.onOpenGroup) inputs_.onOpenGroup(id);
  openGroups_.insert(key);
  rebuildLater(true);
}

void SidebarPhoneList::toggle(const std::string& key) {
  if (!openGroups_.erase(key)) openGroups_.insert(key);
  rebuildLater(true);
}

void SidebarPhoneList::naming() {
  if (!get_mapped() && !get_realized()) return;
  const std::optional<std::string>& id = devices::groupNaming().value();
  if (id && inputs_.search && !inputs_.search->text().empty()) inputs_.search->clear();
  rebuildLater(true);
  AppState* app = state();
  if (!id || !app) return;
  const std::vector<models::DeviceGroup> shown = app->groups().deviceGroups();
  if (!shown.empty() && shown.front().id == *id) {
    Glib::signal_idle().connect_once([this, alive = watches_->alive.watch()] {
      if (alive) get_vadjustment()->set_value(0);
    });
  }
}

}  // namespace zelvo::ui
