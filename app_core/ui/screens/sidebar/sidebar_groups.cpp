// The sidebar's list area: phone groups that fold, open, take drops and rename in place, their phone rows, and the
// flat results of the search.
#include "ui/screens/sidebar/sidebar_groups.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/models/device_words.h"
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

// Used for the group row and for the height of its chevron, so the chevron's press area fills the
// row from top to bottom.
constexpr int kRowHeight = 36;
// Only phone rows under a group are indented; search results have no drag source around them and
// sit flush with the column.
constexpr int kPhoneIndent = 18;
constexpr int kEndSpace = 12;
// The chevron's turn and the rows' height move together.
constexpr std::chrono::milliseconds kFold{120};
constexpr std::chrono::milliseconds kColourChange{120};

// Splits layout from ownership: the box only shows the widget, while `owned` keeps it alive, so
// the returned pointer is good until `owned` lets go of it. The order of calls matters, because
// the list empties `owned` from the back: whatever is packed later, such as the phone rows inside
// a fold, is destroyed before what was packed earlier.
template <class T>
T* packInto(Gtk::Box& box, std::vector<std::unique_ptr<Gtk::Widget>>& owned, std::unique_ptr<T> widget) {
  T* raw = widget.get();
  box.pack_start(*raw, Gtk::PACK_SHRINK);
  owned.push_back(std::move(widget));
  return raw;
}

// What the list shows of one phone: a change of anything else (live figures, pictures) leaves the rows alone.
struct ShownPhone {
  std::string id;
  std::string code;
  std::string plan;
  models::DeviceStatus status = models::DeviceStatus::offline;
  std::string dot;
  // Empty when the phone has no time-left label.
  std::string timeLeft;
  bool soon = false;
  std::string label;  // name, plan, state, time sentence, sharing and renewal
  bool operator==(const ShownPhone&) const = default;
};

// The vector compares in order, so the same phones in another order count as a change. `stored` is
// part of the value because buildGroups() hides the group counts while it is true: the switch must
// wake the list even when no phone differs.
struct ShownPhones {
  std::vector<ShownPhone> phones;
  bool stored = false;
  bool operator==(const ShownPhones&) const = default;
};

ShownPhones shownPhones(AppState& app) {
  ShownPhones shown{.stored = app.phones().storedListAccount().has_value()};
  // The clock is read once, so the sentence, the time left and the "soon" flag of all phones are
  // judged at the same instant.
  const Instant now = app.clock().now();
  for (const models::CloudPhone& phone : app.phones().devices()) {
    shown.phones.push_back(
        {.id = phone.id,
         .code = phone.code,
         .plan = phone.plan.name,
         .status = phone.status,
         .dot = models::deviceStatusSentence(phone, now),
         .timeLeft = models::deviceTimeLeftLabel(phone, models::TimeLabelForm::shortForm, now).value_or(std::string()),
         .soon = phone.expiringSoon(now),
         .label = shell::sidebarPhoneLabel(phone, {.plan = true}, now)});
  }
  return shown;
}

// Reduces the outgoing offers to the ids of listed phones that have one, in list order, so an
// offer for a phone outside the list does not alter the value.
std::vector<std::string> offeredPhones(AppState& app) {
  std::vector<std::string> ids;
  for (const models::CloudPhone& phone : app.phones().devices()) {
    if (sidebarTransferOffered(app, phone.id)) ids.push_back(phone.id);
  }
  return ids;
}

}  // namespace

// Both the watch on offers and the look of a phone row ask this one function, so what wakes the
// list and what the row shows cannot drift apart.
bool sidebarTransferOffered(AppState& state, const std::string& phoneId) {
  return state.sharing().outgoingOffer(phoneId).has_value();
}

// ---- The name field -------------------------------------------------------------------------------------------

GroupNameField::GroupNameField(const std::string& name, std::function<void(std::optional<std::string>)> done)
    : report_(std::move(done)) {
  set_name("group-name-field");
  set_text(name);
  // GTK cuts text already in the entry to a newly set limit, so the limit holds for the starting
  // name as well as for what is typed.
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
  // The padding comes from a provider of the field's own at a priority above the application's, so
  // application-level rules for entries do not override it.
  get_style_context()->add_provider(inset, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 11);
  gtk_entry_set_attributes(gobj(), textAttributes(AppText::bodyFace(500, 13, 18), textScale()).get());
}

// Asks for the focus once the frame that first drew it is painted: the row is on screen then.
void GroupNameField::askFocusAfterFrame() {
  // on_draw() calls this at every draw. The flag lets it through once; otherwise a later redraw
  // would take the focus back and select the whole text again in the middle of typing.
  if (focusAsked_) return;
  focusAsked_ = true;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock) return;
  // The clock is referenced so that the handler can still be disconnected after the widget has
  // lost its own link to the clock. The handler holds a bare pointer to the field, which is why
  // the destructor must end the wait too.
  frameClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
  afterPaint_ = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](GroupNameField* field) {
                                           // Disconnecting first makes this a single shot. The
                                           // whole name is then selected, so the first key typed
                                           // replaces it.
                                           field->stopWaitingForFrame();
                                           field->grab_focus();
                                           field->select_region(0, -1);
                                         }),
                                         this);
}

// A null `frameClock_` means nobody is waiting, which makes this harmless to call twice: once from
// the handler itself and again from the destructor.
void GroupNameField::stopWaitingForFrame() {
  if (!frameClock_) return;
  g_signal_handler_disconnect(frameClock_, afterPaint_);
  g_object_unref(frameClock_);
  frameClock_ = nullptr;
}

GroupNameField::~GroupNameField() { stopWaitingForFrame(); }

// The first report wins. Escape reports no name, and the field then loses the focus as its row
// goes; without `done_`, that focus-out would report the text and save the very name the user gave
// up. The flag is set before the callback runs, so a report caused by the callback itself is
// dropped as well.
void GroupNameField::finish(std::optional<std::string> name) {
  if (done_) return;
  done_ = true;
  if (report_) report_(std::move(name));
}

void GroupNameField::on_activate() { finish(get_text()); }

bool GroupNameField::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const bool drawn = Gtk::Entry::on_draw(canvas);
  askFocusAfterFrame();
  cairo_t* cr = canvas->cobj();
  // The half-pixel inset puts the centre of a 1-wide line in the middle of a pixel: at a width of
  // 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100, sharp and inside the field.
  roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 6);
  setSourceColor(cr, AppColors::accent());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return drawn;
}

bool GroupNameField::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    // No name means "leave it as it was". Returning true stops the key here, so nothing further up
    // also acts on Escape.
    finish(std::nullopt);
    return true;
  }
  return Gtk::Entry::on_key_press_event(event);
}

bool GroupNameField::on_focus_out_event(GdkEventFocus* event) {
  const bool handled = Gtk::Entry::on_focus_out_event(event);
  // Leaving the field counts as accepting it. GTK also sends focus-out when the whole window loses
  // the focus, so switching to another window ends the naming as well. The text is passed on as it
  // stands, even if empty or unchanged.
  finish(get_text());
  return handled;
}

// ---- A group row ----------------------------------------------------------------------------------------------

SidebarGroupRow::SidebarGroupRow(Look look, Actions actions)
    : PressScale(Options{}), look_(std::move(look)), actions_(std::move(actions)) {
  set_name("sidebar-group");
  // The base was constructed with blank options because pressOptions() reads `look_` and
  // `actions_`, which do not exist until the base is done. The real ones are set here.
  setOptions(pressOptions());
  row_.set_size_request(-1, kRowHeight);
  row_.set_margin_end(10);

  // A right-pointing chevron, a quarter turn clockwise while open; it turns with the group's folding.
  chevronIcon_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = 12; },
      [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        canvas->save();
        // With the origin moved to the centre, the 12-pixel icon is painted from -6, -6 and so
        // turns about its own middle. A turn of 0 points right, 0.5 stands at 45 degrees and 1
        // points down.
        canvas->translate(width / 2, height / 2);
        canvas->rotate(M_PI / 2 * chevronTurn());
        paintIconAt(canvas, icons::chevronRight, AppColors::textSecondary(), -6, -6, 12);
        canvas->restore();
      });
  chevronIcon_->set_halign(Gtk::ALIGN_CENTER);
  chevronIcon_->set_valign(Gtk::ALIGN_CENTER);
  // A press target of its own inside the row: present() gives it the fold action, while the row
  // keeps the tap that opens the group.
  chevron_ = std::make_unique<PressScale>(PressScale::Options{});
  chevron_->set_size_request(28, kRowHeight);
  chevron_->add(*chevronIcon_);
  row_.pack_start(*chevron_, Gtk::PACK_SHRINK);

  icon_ = std::make_unique<AppIcon>(icons::folder, 15);
  icon_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*icon_, Gtk::PACK_SHRINK);
  icon_->set_margin_end(9);

  // Decided once, here: the row has either a field, or a name and a count. Code that touches
  // `name_`, `count_` or `field_` later must therefore expect null.
  if (look_.renaming) {
    field_ = std::make_unique<GroupNameField>(look_.name, [this](std::optional<std::string> name) {
      if (actions_.rename) actions_.rename(std::move(name));
    });
    field_->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*field_, Gtk::PACK_EXPAND_WIDGET);
  } else {
    name_ = std::make_unique<Gtk::Label>();
    name_->set_xalign(0);
    name_->set_ellipsize(Pango::ELLIPSIZE_END);
    row_.pack_start(*name_, Gtk::PACK_EXPAND_WIDGET);
    count_ = std::make_unique<Gtk::Label>();
    // Keeps the show_all calls, in this constructor and after a rebuild, from revealing a count
    // that present() has hidden.
    count_->set_no_show_all(true);
    row_.pack_end(*count_, Gtk::PACK_SHRINK);
  }
  add(row_);
  const bool accented = look_.selected;
  // Starts at its end value, so a selected row that a rebuild has just made again appears selected
  // at once instead of fading in.
  accentShade_ = makeAnimation(*this, {.duration = kColourChange, .value = accented ? 1.0 : 0.0});
  hoverShade_ = makeAnimation(*this, {.duration = kColourChange});
  borderShade_ = makeAnimation(*this, {.duration = kColourChange});
  for (auto* shade : {accentShade_.get(), hoverShade_.get(), borderShade_.get()}) {
    shadeTicks_.push_back(shade->onValue([this] { queue_draw(); }));
  }
  shadeTicks_.push_back(onStateChanged([this] { shade(); }));
  present();
  show_all_children();
  // The callbacks look into `actions_` at the moment of the drag, so actions replaced by update()
  // take effect without registering the row as a drop target again.
  acceptDeviceDrops(
      *this, [this](const devices::DeviceDrag& drag) { return actions_.canAccept && actions_.canAccept(drag); },
      [this](const devices::DeviceDrag& drag) {
        if (actions_.accept) actions_.accept(drag);
      },
      [this](bool over) {
        if (over == dropHovered_) return;
        dropHovered_ = over;
        shade();
      });
}

PressScale::Options SidebarGroupRow::pressOptions() const {
  // While the name is being typed the row has neither tap nor menu, so a click beside the text
  // does not open the group. The built-in hover tint is off because on_draw() paints the row's own
  // hover shade.
  return Options{.onTap = look_.renaming ? std::function<void()>() : actions_.tap,
                 .hoverTint = false,
                 .semanticLabel = shell::sidebarGroupLabel(look_.name, look_.count),
                 .selected = look_.selected,
                 .onSecondaryTap = look_.renaming ? std::function<void(double, double)>() : actions_.menu};
}

void SidebarGroupRow::update(Look look, Actions actions) {
  // The children were chosen for one value of `renaming` in the constructor and are not swapped
  // here, so the old value is kept. A change of it reaches the screen through a full rebuild,
  // since layoutOf() marks the group being named in its key.
  look.renaming = look_.renaming;
  look_ = std::move(look);
  actions_ = std::move(actions);
  setOptions(pressOptions());
  present();
  shade();
}

void SidebarGroupRow::present() {
  chevron_->setOptions(
      {.onTap = actions_.fold, .semanticLabel = look_.open ? "Fold " + look_.name : std::string("Open out")});
  theme::Color iconColor = look_.selected ? AppColors::accent() : AppColors::textSecondary();
  // A group's own colour beats the selection colour on the icon; the name still turns to the
  // accent when selected.
  if (look_.color) iconColor = theme::Color::fromArgb(*look_.color);
  icon_->setSpec(look_.loose ? icons::phone : icons::folder);
  icon_->setColor(iconColor);
  if (name_) {
    if (name_->get_text() != look_.name) name_->set_text(look_.name);
    const theme::Color color = look_.selected ? AppColors::accent() : AppColors::textPrimary();
    applyTextStyle(*name_, AppText::bodyFace(500, 13, 18, {.color = color}));
  }
  if (count_) {
    // No count and a count of zero differ: an empty group shows "0", while a missing count hides
    // the label.
    const std::string count = look_.count ? std::to_string(*look_.count) : std::string();
    if (count_->get_text() != count) count_->set_text(count);
    applyTextStyle(*count_, AppText::bodyFace(500, 10.5, 14, {.color = AppColors::textMuted(), .tabular = true}));
    count_->set_visible(look_.count.has_value());
  }
  redrawChevron();
}

// Each shade moves toward what the row shows now.
void SidebarGroupRow::shade() {
  const auto toward = [](animation::AnimationController& shade, bool on) {
    const double target = on ? 1.0 : 0.0;
    // The value alone is not enough. A shade just sent from 0 to 1 still reads 0 until its first
    // tick; if the pointer leaves right then, the target 0 equals the value, and without the
    // isAnimating() test the shade would run on to 1.
    if (shade.value() != target || shade.isAnimating()) shade.animateTo(target);
  };
  toward(*accentShade_, look_.selected || dropHovered_);
  toward(*hoverShade_, hovered());
  toward(*borderShade_, dropHovered_);
}

double SidebarGroupRow::accentShade() const { return accentShade_->value(); }
double SidebarGroupRow::hoverShade() const { return hoverShade_->value(); }
double SidebarGroupRow::borderShade() const { return borderShade_->value(); }

// `look_.fold` belongs to the list's Fold, not to the row. Reading it live keeps the chevron in
// step with the height of the rows, and it means the row must not be drawn once that fold has been
// erased.
double SidebarGroupRow::chevronTurn() const { return look_.fold ? look_.fold->value() : (look_.open ? 1.0 : 0.0); }

bool SidebarGroupRow::chevronTurning() const { return look_.fold && look_.fold->isAnimating(); }

void SidebarGroupRow::redrawChevron() { chevronIcon_->queue_draw(); }

SidebarGroupRow::~SidebarGroupRow() {
  // The icon and the row box are members, held by containers that do not own them. Both links are
  // cut while both sides are still whole.
  if (chevron_) chevron_->remove();
  remove();
}

bool SidebarGroupRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double accent = accentShade_->value();
  // The hover shade shows only where the accent does not.
  const double hover = hoverShade_->value() * (1 - accent);
  if (accent > 0 || hover > 0) {
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 10);
    // With the hover at 1 and the accent at 0.25, the hover left is 0.75 and its alpha 0.0375; at
    // full accent it is 0. The path is preserved so that the accent fills the same shape on top.
    setSourceColor(cr, AppColors::textPrimary().withAlpha(0.05 * hover));
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::accentSoft().withAlphaScaled(accent));
    cairo_fill(cr);
  }
  if (const double border = borderShade_->value(); border > 0) {
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 10);
    setSourceColor(cr, AppColors::accent().withAlphaScaled(border));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // Drawn last, so the icon, name and count lie over the shades and the border.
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

// Turns the progress into whole pixels: a full height of 108 at 0.4 gives 43.2, shown as 43. The
// clamp keeps a progress outside 0 to 1 from asking for a negative height or more than the rows
// have. Without a callback the rows show whole.
int GroupFold::part(int full) const {
  const double shown = shown_ ? std::clamp(shown_(), 0.0, 1.0) : 1.0;
  return static_cast<int>(std::lround(full * shown));
}

int GroupFold::fullHeight() const {
  int minimum = 0, natural = 0;
  // The height the rows would take when fully open, whatever the progress. The width is kept at 1
  // or more for a call before a real allocation.
  rows_.get_preferred_height_for_width(std::max(get_allocated_width(), 1), minimum, natural);
  return natural;
}

void GroupFold::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int full = 0;
  rows_.get_preferred_height(minimum, full);
  // Minimum and natural are made equal, so the column gets one fixed answer per tick and the
  // groups below slide along with it. The rows' own minimum is overwritten; otherwise a folding
  // group could not become smaller than its rows.
  minimum = natural = part(full);
}

void GroupFold::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int full = 0;
  rows_.get_preferred_height_for_width(width, minimum, full);
  minimum = natural = part(full);
}

// The rows keep their whole height inside the window, which shows only the part allocated to it.
void GroupFold::on_size_allocate(Gtk::Allocation& allocation) {
  // The base gives the rows only the small allocation, so they are allocated a second time below
  // at their natural height. With 108 natural and 43 allocated, they are laid out 108 high and the
  // top 43 show; without this they would be squeezed together while folding. The position is 0, 0
  // because the widget has a window of its own.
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
  // `progress` is where the folding is now and `open` the side it is heading for, so the two
  // disagree during the animation. The connections are declared after the controller and are
  // therefore destroyed before it.
  std::unique_ptr<animation::AnimationController> progress;
  bool open = false;
  SidebarGroupRow* row = nullptr;
  GroupFold* rows = nullptr;
  ScopedConnection moved;
  ScopedConnection ended;
};

struct SidebarPhoneList::Watches {
  std::optional<AppScope::Selected<PhonesChanged, ShownPhones>> phones;
  std::optional<AppScope::Selected<GroupsChanged, std::vector<models::DeviceGroup>>> groups;
  std::optional<AppScope::Selected<SharingChanged, std::vector<std::string>>> offers;
  AliveGuard alive;
};

SidebarPhoneList::SidebarPhoneList(const AppSidebar::Inputs& inputs, const Clock& clock)
    : inputs_(inputs), clock_(clock), taps_(clock), watches_(std::make_unique<Watches>()) {
  set_name("sidebar-phone-list");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(10);
  column_.set_margin_end(10);
  column_.set_margin_bottom(kEndSpace);
  add(scrolled_);
  scrolled_.show();
  // Only what the rows show wakes the list: live figures and pictures come and go many times a minute.
  watches_->phones.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); }, shownPhones,
      [this] { rebuildLater(); }));
  watches_->groups.emplace(AppScope::select<GroupsChanged>(
      *this, [](AppState& app) -> EventStream<GroupsChanged>& { return app.groups().changes(); },
      [](AppState& app) { return app.groups().deviceGroups(); }, [this] { rebuildLater(); }));
  watches_->offers.emplace(AppScope::select<SharingChanged>(
      *this, [](AppState& app) -> EventStream<SharingChanged>& { return app.sharing().changes(); }, offeredPhones,
      [this] { rebuildLater(); },
      [](const SharingChanged& change) { return change.topic == SharingChanged::Topic::outgoingOffers; }));
  namingWatch_ = devices::groupNaming().addListener([this] { naming(); });
  // Setting the same inputs again looks idle, but `searchWatch_` is not connected yet, so this
  // call is what attaches the search listener. The rebuild it posts is cancelled by the direct
  // rebuild() that follows.
  setInputs(inputs);
  rebuild();
}

void SidebarPhoneList::rebuildLater(bool force) {
  // A forced request sticks: an ordinary one arriving before the rebuild does not weaken it. While
  // the retry timer is running nothing is posted, since the timer will rebuild with the flag as it
  // stands by then.
  forceRebuild_ = forceRebuild_ || force;
  if (!rebuildRetry_.connected()) rebuildSoon_.post();
}

bool SidebarPhoneList::nameFieldOpen() const {
  return std::any_of(groupRows_.begin(), groupRows_.end(), [](const SidebarGroupRow* row) {
    // A field that has already reported no longer counts, so the rebuild that ends a naming is not
    // held up by the field it has to replace.
    return row->nameField() && !row->nameField()->reported();
  });
}

SidebarPhoneList::~SidebarPhoneList() {
  // The folds go first because their controllers call into the rows at each tick.
  folds_.clear();
  groupRows_.clear();
  phoneRows_.clear();
  while (!owned_.empty()) owned_.pop_back();
  remove();
}

AppState* SidebarPhoneList::state() const { return AppScope::read(*this); }

void SidebarPhoneList::setInputs(const AppSidebar::Inputs& inputs) {
  // Compared before `inputs_` is overwritten below. The callbacks among the inputs are left out of
  // the comparison on purpose: the rows' actions read them from `inputs_` when used, so new ones
  // work without touching a row.
  const bool newController = inputs.search != inputs_.search || !searchWatch_.connected();
  // The shell passes its inputs on at every change of the app state: only what the rows show wakes the list.
  const bool shownChanged = newController || inputs.selectedPhoneId != inputs_.selectedPhoneId ||
                            inputs.windowedIds != inputs_.windowedIds || inputs.openingIds != inputs_.openingIds ||
                            inputs.activeGroupId != inputs_.activeGroupId;
  inputs_ = inputs;
  if (newController) {
    searchWatch_ = inputs_.search ? inputs_.search->addListener([this] {
      const std::string text = inputs_.search ? inputs_.search->text() : std::string();
      // A notification that leaves the text as it was does not rebuild the list.
      if (shownSearch_ != text) rebuildLater();
    })
                                  : ScopedConnection();
  }
  if (shownChanged) rebuildLater();
}

shell::SidebarGroupList SidebarPhoneList::entriesOf(AppState& app) const {
  GroupsStore& groups = app.groups();
  const std::vector<models::DeviceGroup> shown = groups.deviceGroups();
  const std::vector<models::CloudPhone>& list = app.phones().devices();
  // Runs parallel to `shown`: the phones at index i belong to the group at index i.
  std::vector<std::vector<models::CloudPhone>> inGroup;
  for (const models::DeviceGroup& group : shown) inGroup.push_back(devices::devicesInGroup(groups, list, group.id));
  return shell::sidebarGroupList(shown, inGroup, groups.ungroupedDevices());
}

// The rows shown, in order, by their keys, with what makes a group row or its rows another build.
std::vector<std::string> SidebarPhoneList::layoutOf(AppState& app, const std::string& search) const {
  // An open group g1 with phones a and b gives "group-g1/open", "phone-g1/a", "phone-g1/b". The
  // group is part of the phone's key, so moving a phone changes the layout. Names, colours, counts
  // and selection are left out, because existing rows can take those in place.
  std::vector<std::string> keys;
  if (!search.empty()) {
    const std::vector<models::CloudPhone> matches = shell::sidebarMatches(app.phones().devices(), search);
    if (matches.empty()) keys.push_back("none");
    for (const models::CloudPhone& phone : matches) keys.push_back("phone-" + phone.id);
    return keys;
  }
  const std::optional<std::string>& renaming = devices::groupNaming().value();
  const shell::SidebarGroupList entries = entriesOf(app);
  for (const shell::SidebarGroupEntry& entry : entries.entries) {
    const bool open = openGroups_.count(entry.key) > 0;
    auto found = folds_.find(entry.key);
    // A group being folded keeps its rows until the progress reaches 0. So g1 first changes from
    // "group-g1/open" to "group-g1" with its phones still listed, and loses them in a second
    // rebuild when the animation ends.
    const bool rows = open || (found != folds_.end() && found->second->progress->value() > 0);
    keys.push_back("group-" + entry.id + (open ? "/open" : "") + (renaming == entry.id ? "/naming" : ""));
    if (rows) {
      for (const models::CloudPhone& phone : entry.phones) keys.push_back("phone-" + entry.id + "/" + phone.id);
    }
    if (entry.loose && entries.hint) keys.push_back("hint");
  }
  return keys;
}

void SidebarPhoneList::rebuild() {
  // Whatever was scheduled is answered by this run, whether posted or waiting on the retry timer.
  rebuildSoon_.cancel();
  rebuildRetry_.disconnect();
  AppState* app = state();
  const std::string search = inputs_.search ? inputs_.search->text() : std::string();
  // The same rows in the same order: each shows its new content in place, so hover, focus, tooltips and colour
  // changes go on.
  if (app && shownLayout_ && layoutOf(*app, search) == *shownLayout_) {
    shownSearch_ = search;
    // In this mode the build methods create nothing: they walk the rows already there by running
    // index. That is sound only because the equal layouts prove that the same rows come in the
    // same order.
    updating_ = true;
    nextGroup_ = nextPhone_ = 0;
    if (search.empty()) {
      buildGroups(*app);
    } else {
      buildMatches(*app, search);
    }
    updating_ = false;
    return;
  }
  // A name being typed is not thrown away by a change elsewhere: the list catches up when the naming ends.
  const bool force = std::exchange(forceRebuild_, false);
  // `shownLayout_` still describes the old rows, so the next rebuild sees the difference and does
  // the work skipped now.
  if (!force && nameFieldOpen()) return;
  // A row held down must stay until its release, or the click is lost (the list changes every few seconds
  // while phones start), as must the row being dragged until the drop: try again once they are over.
  const bool held = std::any_of(phoneRows_.begin(), phoneRows_.end(), [](const SidebarDevice* row) {
    return row->pressed();
  }) || std::any_of(groupRows_.begin(), groupRows_.end(), [](const SidebarGroupRow* row) { return row->pressed(); });
  // Counts the attempts in a row that found a row held down. The first 20 are put off by 100 ms
  // each, so after about two seconds the rebuild goes ahead despite the press. A drag has no such
  // limit.
  pressWaits_ = held ? pressWaits_ + 1 : 0;
  if (DraggableDevice::current() || (held && pressWaits_ <= 20)) {
    // The flag was taken out above and is put back for the next attempt, which would otherwise
    // stop at an open name field. The timer fires once; a further wait starts a new one.
    forceRebuild_ = force;
    rebuildRetry_ = Glib::signal_timeout().connect([this] {
      rebuild();
      return false;
    }, 100);
    return;
  }
  // A field taken out of the window loses the focus, and losing the focus reports its text as a
  // finished name. That is not the user's doing here, so the fields are dealt with before any row
  // is removed.
  for (SidebarGroupRow* row : groupRows_) {
    if (row->nameField()) row->nameField()->silence();
  }
  shownSearch_ = search;
  // The rows go before the column that packs them.
  for (auto& widget : owned_) {
    if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
  }
  groupRows_.clear();
  phoneRows_.clear();
  sources_.clear();
  noMatches_ = hint_ = nullptr;
  // The folds themselves outlive the rebuild, so an animation under way carries on with the new
  // rows. The pointers must be cleared before the widgets are destroyed, as each tick of the
  // progress follows them.
  for (auto& item : folds_) {
    item.second->row = nullptr;
    item.second->rows = nullptr;
  }
  while (!owned_.empty()) owned_.pop_back();
  shownLayout_.reset();
  // Without the app state the list stays empty and no layout is recorded, so the next rebuild
  // builds in full instead of updating rows that are not there.
  if (!app) return;
  if (search.empty()) {
    buildGroups(*app);
  } else {
    buildMatches(*app, search);
  }
  column_.show_all();
  for (auto& item : folds_) {
    // show_all has also shown the rows of a group that is only about to open. They are hidden
    // until the first tick above 0, or they would take up a pixel at once.
    if (item.second->rows && item.second->progress->value() <= 0) item.second->rows->hide();
  }
  // Taken after the build, because the layout depends on `folds_`, which buildGroups() fills and
  // prunes.
  shownLayout_ = layoutOf(*app, search);
}

void SidebarPhoneList::phoneRow(Gtk::Box& into, const models::CloudPhone& phone, std::optional<std::string> dragFrom) {
  AppState& app = *state();
  // A copy for the actions, which outlive the `phone` reference passed in.
  const std::string id = phone.id;
  SidebarDevice::Look look{.selected = inputs_.selectedPhoneId == id,
                           .inWindow = inputs_.windowedIds.count(id) > 0,
                           .opening = inputs_.openingIds.count(id) > 0,
                           .transferOffered = sidebarTransferOffered(app, id)};
  // The page table's open rule: the shell's own once the stage page is there, the phone list's until then.
  auto tap = [this, id] { Pages::run(ActionKey::deviceTap, {.phoneId = id, .from = this}); };
  auto menu = [this, id](double x, double y) {
    if (!inputs_.onPhoneMenu) return;
    // The phone is looked up when the menu is asked for, so the shell gets its present data; if it
    // has left the list meanwhile, nothing opens.
    if (AppState* now = state()) {
      if (const models::CloudPhone* found = now->phones().deviceOrNull(id)) inputs_.onPhoneMenu(*found, x, y);
    }
  };
  if (updating_) {
    const std::size_t at = nextPhone_++;
    phoneRows_[at]->update(phone, look, tap, menu);
    // `sources_` has an entry for each phone row, null for those that cannot be dragged, so one
    // index serves both lists.
    if (sources_[at]) sources_[at]->renamed(phone.name);
    return;
  }
  auto row = std::make_unique<SidebarDevice>(phone, look, tap, menu, clock_);
  SidebarDevice* raw = row.get();
  phoneRows_.push_back(raw);
  // No group to drag from means a search result: the row is packed directly, without a drag
  // source.
  if (!dragFrom) {
    sources_.push_back(nullptr);
    packInto(into, owned_, std::move(row));
    return;
  }
  auto source = std::make_unique<DraggableDevice>(phone, dragFrom, std::vector<std::string>{}, *raw);
  source->set_margin_start(kPhoneIndent);
  sources_.push_back(source.get());
  owned_.push_back(std::move(row));  // before its source, so it goes after it
  packInto(into, owned_, std::move(source));
}

void SidebarPhoneList::buildGroups(AppState& app) {
  const shell::SidebarGroupList entries = entriesOf(app);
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
    // The actions capture ids and keys by value, since `entries` is gone once this method returns.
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
      // A drop opens the group here, so the phone can be seen where it landed. This happens at
      // once, without waiting for the move to finish.
      openGroups_.insert(key);
      rebuildLater();
      if (AppState* now = state()) {
        spawn("sidebar", "drop on a group", dropDeviceOnGroup(this, drag, id), now->scope().token());
      }
    };
    actions.rename = [this, id](std::optional<std::string> name) {
      // Comes before the check for a missing name, so that Escape ends the naming too. If the
      // naming has already passed to another group, it is left alone.
      if (devices::groupNaming().value() == id) {
        // Cleared after this report returns: the field reporting is still on the stack.
        Glib::signal_idle().connect_once([] { devices::groupNaming().set(std::nullopt); });
      }
      if (!name) return;
      if (AppState* now = state()) {
        spawn("sidebar", "rename a group", renameGroup(this, id, *name), now->scope().token());
      }
    };
    const bool rows = open || folding.progress->value() > 0;
    if (updating_) {
      groupRows_[nextGroup_++]->update(look, std::move(actions));
      // Equal layouts mean the rows in view are the ones built last time, so the phones are
      // visited in the order they were created in.
      if (rows && folding.rows) {
        for (const models::CloudPhone& phone : entry.phones) phoneRow(folding.rows->rows(), phone, id);
      }
      continue;
    }
    // Packed before its fold, which puts the group's rows directly below it in the column.
    folding.row = packInto(column_, owned_, std::make_unique<SidebarGroupRow>(look, std::move(actions)));
    groupRows_.push_back(folding.row);
    // Folding rows stay until they are out of sight.
    if (rows) {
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
  // Forgets the folding of groups that are gone. Only a full build may do so: by then the old
  // rows, which point at these controllers, have been destroyed.
  if (!updating_) std::erase_if(folds_, [&keys](const auto& item) { return !keys.count(item.first); });
}

// The folding of `key`, made at rest where the group is now; one that changes side moves from where it is.
SidebarPhoneList::Fold& SidebarPhoneList::fold(const std::string& key, bool open) {
  // Each Fold is allocated on its own, so the address captured by the two callbacks below holds
  // while others are added to or erased from `folds_`.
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
    // Starts from the present value: a group folded again at 0.6 goes back down from 0.6 instead
    // of jumping to 1 first.
    slot->progress->animateTo(open ? 1.0 : 0.0, std::nullopt, animation::Curves::easeInOut());
  }
  return *slot;
}

GroupFold* SidebarPhoneList::foldOf(const std::string& key) const {
  auto found = folds_.find(key);
  // Null has two meanings: the key has no folding at all, or its group is folded and has no rows
  // built.
  return found == folds_.end() ? nullptr : found->second->rows;
}

void SidebarPhoneList::buildMatches(AppState& app, const std::string& search) {
  const std::vector<models::CloudPhone> matches = shell::sidebarMatches(app.phones().devices(), search);
  if (matches.empty()) {
    // The equal layout says the label is already there, and its text does not depend on the
    // search.
    if (updating_) return;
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
  // False for an entry that the groups store does not know by this id; the tap rule is told, as it
  // decides between opening and renaming.
  const bool real = app && app->groups().deviceGroup(id).has_value();
  if (taps_.tap(id, real) == shell::GroupTapRule::Outcome::rename) {
    devices::groupNaming().set(id);
    return;
  }
  if (inputs_.onOpenGroup) inputs_.onOpenGroup(id);
  // A tap only opens: on an open group the insert changes nothing, and folding is left to the
  // chevron. The rebuild is forced so that a name field open elsewhere does not hold it back.
  openGroups_.insert(key);
  rebuildLater(true);
}

void SidebarPhoneList::toggle(const std::string& key) {
  // erase() returns 0 when the key was not in the set, that is when the group was folded, and only
  // then is it inserted.
  if (!openGroups_.erase(key)) openGroups_.insert(key);
  rebuildLater(true);
}

void SidebarPhoneList::naming() {
  if (!get_mapped() && !get_realized()) return;
  const std::optional<std::string>& id = devices::groupNaming().value();
  // Group rows are built only while the search is empty, so a search in progress is cleared or the
  // name field would have no row to appear in.
  if (id && inputs_.search && !inputs_.search->text().empty()) inputs_.search->clear();
  rebuildLater(true);
  AppState* app = state();
  if (!id || !app) return;
  const std::vector<models::DeviceGroup> shown = app->groups().deviceGroups();
  // Only when the first group is the one being named is the list scrolled to its top.
  if (!shown.empty() && shown.front().id == *id) {
    // Runs once the present event has been dealt with. The list may be destroyed before then,
    // hence the guard.
    Glib::signal_idle().connect_once([this, alive = watches_->alive.watch()] {
      if (alive) get_vadjustment()->set_value(0);
    });
  }
}

}  // namespace zelvo::ui
