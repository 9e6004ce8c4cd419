/*
 * Runs the phone list page: it reads the phones, search, filters, group and sort in force, and
 * turns them into a body, a column of banners and a toolbar. Stores, scopes, the selection and
 * width changes post to rebuildSoon_, and rebuild() then works the page out afresh from current
 * state. showBody() leaves its result in body_ and visibleIds_, which drawing, clicks and
 * select-all read until the next rebuild. Callbacks look the app state up when they run and do
 * nothing without one. Work that can finish after the screen has gone checks an alive watch before
 * touching it.
 */
#include "ui/screens/devices/devices_screen.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <map>
#include <unordered_set>

#include "core/api/cloud_phone_api.h"
#include "core/devices/list_layout.h"
#include "core/devices/phone_warming.h"
#include "core/devices/visible_phones.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/theme/app_colors.h"
#include "core/util/async/spawn.h"
#include "core/util/startup_steps.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_detail/phone_page_seams.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/screens/devices/device_list_stand_ins.h"
#include "ui/screens/devices/incident_banner.h"
#include "ui/screens/devices/phone_list_seams.h"
#include "ui/screens/devices/phone_list_toolbar.h"
#include "ui/screens/devices/phone_menu.h"
#include "ui/screens/devices/phone_taps.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/shell/app_shortcuts.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/draggable_device.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using devices::ListBody;
using models::CloudPhone;

namespace {
// Limits the content column only; the choice between grid and list goes by the canvas's allocated
// width.
constexpr int kMaxWidth = 1140;
// Names of the body stack's pages. The phones page is added once, while the other two come and go,
// so showBody() adds them before it switches to them by name.
constexpr const char* kPhonesPage = "phones";
constexpr const char* kSkeletonsPage = "skeletons";
constexpr const char* kStandInPage = "stand-in";
}  // namespace

// The refresh's view of the screen and the app state.
class DevicesScreen::PollHost final : public devices::ListPollHost {
 public:
  explicit PollHost(DevicesScreen& screen) : screen_(screen) {}
  bool anyPhoneChanging() const override {
    // Looked up on each call, since the host keeps only the screen; outside any app state no phone
    // counts as changing.
    AppState* state = AppScope::read(screen_);
    return state && devices::anyPhoneChanging(state->phones().devices());
  }
  bool onTop() const override {
    Route* route = Navigator::routeOf(screen_);
    // A screen outside any route counts as on top, so it still reloads when used alone.
    return !route || route->isCurrent();
  }
  Task<void> reload() override {
    AppState* state = AppScope::read(screen_);
    if (!state) co_return;
    co_await state->phones().refreshDevices();
  }
  void afterReload() override {
    AppState* state = AppScope::read(screen_);
    if (!state) return;
    // Spawned, not awaited, so the poll does not wait for pictures. The token is that of the app
    // state's scope, not of this screen.
    spawn("devices", "stale pictures", state->phones().refreshStalePreviews(), state->scope().token());
    state->viewerSupport().warmForOpen(false);
  }

 private:
  DevicesScreen& screen_;
};

DevicesScreen::DevicesScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("devices-screen");
  // The canvas works with ids and asks for the phone when it needs it; a phone that has left the
  // store, or a missing app state, gives null.
  auto lookup = [this](const std::string& id) -> const CloudPhone* {
    AppState* state = AppScope::read(*this);
    return state ? state->phones().deviceOrNull(id) : nullptr;
  };
  DeviceCanvas::Actions actions;
  actions.tap = [this](const std::string& id) { deviceTileTap(*this, id); };
  actions.toggle = [this](const std::string& id) { toggleChosen(id); };
  actions.click = [this](const std::string& id, devices::ClickKeys keys) { clickTile(id, keys); };
  actions.selection = [this] { return selection_.chosen(); };
  actions.marquee = [this](std::vector<std::string> ids) {
    // With the focus on the canvas, Escape and Ctrl+A pressed after the marquee reach bodyKey().
    focusBody();
    selection_.replace(std::move(ids));
  };
  actions.emptyTap = [this] { selection_.clear(); };
  actions.key = [this](const GdkEventKey& event) { return bodyKey(event); };
  actions.drag = [this](const std::string& id, GdkEvent* event, int x, int y) {
    AppState* state = AppScope::read(*this);
    const CloudPhone* phone = state ? state->phones().deviceOrNull(id) : nullptr;
    if (!phone) return;
    devices::DeviceDrag drag;
    drag.phoneIds = selection_.dragIds(id);
    // The drag carries at least one id: when the selection offers none, the dragged phone goes
    // alone. One id is labelled with the phone's name, three ids with "3 phones".
    if (drag.phoneIds.empty()) drag.phoneIds = {id};
    drag.fromGroup = groupId();
    const std::string label =
        drag.phoneIds.size() == 1 ? phone->name : std::to_string(drag.phoneIds.size()) + " phones";
    startDeviceDrag(canvas_->area(), std::move(drag), label, event, x, y);
  };
  actions.start = [this](const std::string& id) {
    AppState* state = AppScope::read(*this);
    if (const CloudPhone* phone = state ? state->phones().deviceOrNull(id) : nullptr) startPhone(*this, *state, *phone);
  };
  actions.add = [this] { newPhone(); };
  // The row's menu opens 300 to the left of the point the row reports, never left of 8.
  actions.more = [this](const std::string& id, double x, double y) {
    showPhoneMenu(*this, id, std::pair{devices::menuLeftOf(x), y});
  };
  actions.hold = [this](const std::string& id) {
    // The menu is placed at the middle of the tile's lower edge, 2 below it: a tile at (100, 50)
    // sized 200 by 300 gives (200, 352), which toRoot() then converts. Without a rectangle the
    // point stays empty and the menu gets no position.
    std::optional<std::pair<double, double>> point;
    if (std::optional<Gdk::Rectangle> rect = canvas_->rectOf(id)) {
      point = canvas_->toRoot(rect->get_x() + rect->get_width() / 2.0, rect->get_y() + rect->get_height() + 2.0);
    }
    showPhoneMenu(*this, id, point);
  };
  actions.menu = [this](const std::string& id, double x, double y) { tileMenu(id, x, y); };
  actions.ring = [this](const std::string& id) {
    // Resting on a tile warms what opening that phone needs, once per tile rested on.
    if (AppState* state = AppScope::read(*this); state && id != warmedFor_) {
      // Only the last id is remembered: staying on A warms it once, but going from A to B and back
      // warms A again.
      warmedFor_ = id;
      state->viewerSupport().warmForOpen(true, id);
    }
    return deviceRingActions(*this, id);
  };
  // A press warms the phone it may open; one that is not then the warm phone has at least its connection warmed.
  actions.pressBegan = [this](const std::string& id) {
    AppState* state = AppScope::read(*this);
    if (!state) return;
    if (!devices::beginWarming(*state, id, WarmStage::press)) {
      state->viewerSupport().warmForOpen(true, id);
      return;
    }
    // The shell's open at the release will show the phone's stage: its page is made while the press lasts.
    if (AppShell* shell = AppShell::of(*this)) shell->prepareStage(id);
  };
  // Both calls are made without asking what pressBegan got done, so both have to accept an id for
  // which nothing was begun.
  actions.pressEnded = [this](const std::string& id) {
    if (AppState* state = AppScope::read(*this)) state->warmups().pressEnded(id);
    if (AppShell* shell = AppShell::of(*this)) shell->letPreparedStageGo(id);
  };
  actions.pull = [this] {
    AppState* state = AppScope::read(*this);
    if (!state) return;
    // The coroutine takes its values as parameters instead of captures: parameters are copied into
    // its frame, while captures would die with this temporary lambda at the first suspension. The
    // canvas pointer is used only after the watch confirms that the screen, its owner, is still
    // there.
    spawn("devices", "pull to refresh", [](PhonesStore& phones, AliveWatch alive, DeviceCanvas* canvas) -> Task<void> {
      co_await phones.refresh();
      if (alive) canvas->setRefreshing(false);
    }(state->phones(), alive_.watch(), canvas_.get()), state->scope().token());
  };
  canvas_ = std::make_unique<DeviceCanvas>(lookup, actions);
  canvas_->area().signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    // A change of height alone posts nothing; otherwise a rebuild that alters the content's height
    // could set off the next one.
    if (allocation.get_width() == static_cast<int>(lastWidth_)) return;
    lastWidth_ = allocation.get_width();
    // The list layout needs 640: crossing it swaps grid and list without a new choice.
    rebuildSoon_.post();
  });

  // This page stays in the stack for the screen's whole life, hidden while another body shows.
  body_stack_.add(*canvas_, kPhonesPage);
  body_stack_.set_vexpand(true);
  toolbar_ = std::make_unique<PhoneListToolbar>(*this);
  content_.pack_start(*toolbar_, false, false);
  bannerColumn_.set_margin_start(20);
  bannerColumn_.set_margin_end(20);
  bannerColumn_.set_margin_top(10);
  // A primary click on a banner empties the selection and still reaches the banner: heard on the way down.
  bannerPress_ = Gtk::GestureMultiPress::create(bannerColumn_);
  bannerPress_->set_button(GDK_BUTTON_PRIMARY);
  bannerPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  bannerPress_->signal_pressed().connect([this](int, double, double) { selection_.clear(); });
  content_.pack_start(bannerColumn_, false, false);
  content_.pack_start(body_stack_, true, true);
  column_ = std::make_unique<ContentColumn>(kMaxWidth);
  column_->add(content_);
  announcer_ = std::make_unique<LoadingAnnouncer>(false, "");
  announcer_->add(*column_);
  pack_start(*announcer_, true, true);
  show_all_children();

  selectionListening_ = selection_.addListener([this] { rebuildSoon_.post(); });
  pollHost_ = std::make_unique<PollHost>(*this);
  // The poll is given the host by reference, so the host is made first and, being declared before
  // poll_, is destroyed after it. The clock comes through a function because the screen has no
  // place in a window yet during construction.
  poll_ = std::make_unique<devices::ListPoll>(*pollHost_, [this]() -> Clock& { return clockOf(*this); });
  watchScopes();
}

DevicesScreen::~DevicesScreen() {
  // The canvas may be holding bannerColumn_, a member of this screen, as its lead. Handing it back
  // first keeps the two from being torn down while still joined.
  if (canvas_) canvas_->setLead(nullptr);
}

void DevicesScreen::tileMenu(const std::string& id, double x, double y) {
  std::optional<devices::CellRect> cell;
  if (std::optional<Gdk::Rectangle> rect = canvas_->rectOf(id)) {
    // The click arrives in root coordinates, so the tile's corner is converted to match before the
    // two are compared; width and height carry over unchanged. A tile the canvas has no rectangle
    // for is passed on as null.
    const auto [left, top] = canvas_->toRoot(rect->get_x(), rect->get_y());
    cell = devices::CellRect{left, top, double(rect->get_width()), double(rect->get_height())};
  }
  const devices::MenuAt at = devices::clearOfLabels(cell ? &*cell : nullptr, x, y);
  const std::pair<double, double> point{at.x, at.y};
  // A right click on one of several chosen phones is about all of them.
  if (selection_.secondaryClick(id)) {
    showChosenPhonesMenu(*this, selection_.chosen(), point, [this, alive = alive_.watch()] {
      // This can run well after tileMenu() has returned, hence the check that the screen still
      // exists.
      if (alive) selection_.clear();
    });
    return;
  }
  showPhoneMenu(*this, id, point);
}

// ---- Scopes and holders

void DevicesScreen::watchScopes() {
  appWatch_.emplace(watchSession(
      *this, [](AppState& state) { return std::pair(state.signedIn(), state.supportOnly()); },
      [this] { rebuildSoon_.post(); }));
  listScope_.emplace(DeviceListScope::maybeOf(*this, [this] { rebuildSoon_.post(); }));
  groupScope_.emplace(DeviceGroupScope::maybeOf(*this, [this] { rebuildSoon_.post(); }));
  searchScope_.emplace(DeviceSearchScope::maybeOf(*this, [this] {
    // The listener belongs to the previous search object. Dropping it makes the connected() test
    // in rebuild() fail, and that is what attaches the screen to the new one.
    searchListening_.disconnect();
    rebuildSoon_.post();
  }));
}

// The shell's holder wins whenever there is one. The screen's own is made on first need and kept,
// so its listener is attached only once.
DeviceListViewHolder& DevicesScreen::holder() {
  if (listScope_) {
    if (DeviceListViewHolder* const* shell = listScope_->value()) return **shell;
  }
  if (!ownView_) {
    ownView_ = std::make_unique<DeviceListViewHolder>();
    viewListening_ = ownView_->addListener([this] { rebuildSoon_.post(); });
  }
  return *ownView_;
}

// The cast is needed because the first read may create the screen's own holder.
DeviceListView DevicesScreen::view() const { return const_cast<DevicesScreen*>(this)->holder().value(); }

void DevicesScreen::setView(DeviceListView view) { holder().set(std::move(view)); }

std::optional<std::string> DevicesScreen::groupId() const {
  if (groupScope_) {
    if (DeviceGroupChoice* const* shell = groupScope_->value()) return (*shell)->value();
  }
  return ownGroup_;
}

void DevicesScreen::setGroup(std::optional<std::string> id) {
  if (groupScope_) {
    // With a shell choice the id goes there alone: ownGroup_ keeps its value and no rebuild is
    // posted from here.
    if (DeviceGroupChoice* const* shell = groupScope_->value()) {
      (*shell)->set(std::move(id));
      return;
    }
  }
  ownGroup_ = std::move(id);
  rebuildSoon_.post();
}

// Returns a reference that callers may change even from const methods, which is why ownChoices_ is
// mutable.
devices::ListChoices& DevicesScreen::choices() const {
  AppState* state = AppScope::read(*this);
  return state ? state->listChoices() : ownChoices_;
}

DeviceSort DevicesScreen::sort() const { return devices::sortInForce(view(), choices().sort()); }

void DevicesScreen::setSort(DeviceSort sort) {
  // chooseSort() compares against the sort now in force, so it has to run before setView() changes
  // what sort() returns. On false, neither the view nor the list is touched.
  if (!choices().chooseSort(this->sort(), sort)) return;
  setView(view().copyWith({.sort = DeviceListView::Change<DeviceSort>::to(sort)}));
  rebuildSoon_.post();
}

void DevicesScreen::setListView(bool list) {
  // The layout lives in the choices, not in the view, so no view listener would announce it and
  // the rebuild is posted here.
  if (choices().chooseLayout(list)) rebuildSoon_.post();
}

// ---- Choosing several phones

void DevicesScreen::focusBody() {
  // Before it is realized the area has no window to take the keyboard, so the request is skipped.
  if (canvas_->area().get_realized() && !canvas_->area().has_focus()) canvas_->area().grab_focus();
}

void DevicesScreen::startChoosing() {
  focusBody();
  selection_.startChoosing();
}

void DevicesScreen::stopChoosing() { selection_.stopChoosing(); }

void DevicesScreen::toggleChosen(const std::string& id) {
  focusBody();
  selection_.toggle(id);
}

void DevicesScreen::selectAll() {
  focusBody();
  // These are the ids of the last rebuild, so phones hidden by the search, group or filters are
  // left out.
  selection_.replace(visibleIds_);
}

void DevicesScreen::clickTile(const std::string& id, devices::ClickKeys keys) {
  // Only clicks about selecting take the focus; a plain click that just opens a phone leaves it
  // where it was.
  if (selection_.choosing() || keys.controlOrMeta || keys.shift) focusBody();
  // The visible ids go along in display order, which a Shift range needs to find the phones
  // between its two ends.
  if (selection_.click(id, visibleIds_, keys) == devices::ClickOutcome::open) deviceTileTap(*this, id);
}

bool DevicesScreen::bodyKey(const GdkEventKey& event) {
  const shell::KeyPress press = AppShortcuts::keyPress(event);
  if (press.key == shell::keys::escape && !press.control && !press.shift && !press.alt && !press.meta) {
    // With nothing to leave, Escape is reported as not taken, so it can go on to other handlers.
    if (!selection_.ticking()) return false;
    stopChoosing();
    return true;
  }
  if (press.key == shell::keys::letter('a') && (press.control || press.meta)) {
    // While the user types in the search field, Ctrl+A belongs to the field's text.
    if (searchField_ && searchField_->has_focus()) return false;
    selection_.replace(visibleIds_);
    return true;
  }
  return false;
}

DeviceSearch* DevicesScreen::sharedSearch() const {
  if (!searchScope_) return nullptr;
  // The scope's value is a pointer to a pointer; a null outer one means that no shell provides a
  // search.
  DeviceSearch* const* shared = searchScope_->value();
  return shared ? *shared : nullptr;
}

void DevicesScreen::setQuery(const std::string& text) {
  if (DeviceSearch* shared = sharedSearch()) {
    // The view is not written here: the listener attached in rebuild() copies the shared text into
    // the view's query.
    shared->text.set(text);
    return;
  }
  if (text != view().query()) setView(view().copyWith({.query = text}));
}

void DevicesScreen::refresh() {
  if (AppState* state = AppScope::read(*this)) {
    spawn("devices", "refresh", state->phones().refresh(), state->scope().token());
  }
}

void DevicesScreen::focusSearch() {
  Gtk::Entry* field = searchField_ && searchField_->is_visible() ? searchField_ : nullptr;
  // The shell's sidebar field is the fallback when the screen's own field is unset or not visible;
  // it may be null too, and then nothing happens.
  if (!field && searchScope_) {
    if (DeviceSearch* const* shared = searchScope_->value()) field = (*shared)->sidebarField;
  }
  if (!field) return;
  field->grab_focus();
  // An end of -1 means the end of the text, so typing replaces the old search.
  field->select_region(0, -1);
}

// Published in on_realize() and emptied in on_unrealize(), so a screen outside a window does not
// hold on to these keys.
void DevicesScreen::publishShortcuts() {
  const auto refresh = [this] { this->refresh(); };
  shortcuts_.setMap({{shell::control(shell::keys::letter('f')), [this] { focusSearch(); }},
                     {shell::control(shell::keys::letter('n')), [this] { newPhone(); }},
                     {shell::activator({.key = GDK_KEY_F5}), refresh},
                     {shell::control(shell::keys::letter('r')), refresh}});
}

// ---- Lifecycle

bool DevicesScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The page's ground under the content column and beside it.
  setSourceColor(canvas->cobj(), theme::AppColors::bg());
  canvas->paint();
  // Once per process: every later frame pays only for the flag.
  static bool phonesReported = false;
  if (!phonesReported && body_ == devices::ListBody::phones) {
    phonesReported = true;
    startupStep("phones drawn");
  }
  // body_ starts as skeletons, so a frame drawn before the first rebuild does not count as
  // settled. The call repeats on every later frame that qualifies and has to tolerate that.
  if (body_ != devices::ListBody::skeletons && body_ != devices::ListBody::waitingForAnswers) markStartSettled();
  // The children are drawn last, on top of the ground painted above.
  return Gtk::Box::on_draw(canvas);
}

void DevicesScreen::on_realize() {
  Gtk::Box::on_realize();
  publishShortcuts();
  // The top-level window is known only now and may differ after the screen moves, so the
  // connection is made at each realize and dropped at each unrealize.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    windowState_ = window->signal_window_state_event().connect([this](GdkEventWindowState* event) {
      onWindowState(event);
      // False lets the window's other handlers see the event too.
      return false;
    });
  }
  // A screen shown again after it left the window counts as coming back to the foreground.
  poll_->setVisible(true);
  poll_->start();
  AliveWatch alive = alive_.watch();
  // After the first frame: warm the service connection for the phone about to be opened.
  Glib::signal_idle().connect_once([this, alive] {
    // The idle callback is not tied to the widget's life, so the screen may be gone when it runs.
    if (!alive) return;
    if (AppState* state = AppScope::read(*this)) state->viewerSupport().warmForOpen();
  });
  if (AppState* state = AppScope::read(*this)) {
    // Captures nothing, because the coroutine outlives this local lambda; what it needs is passed
    // as parameters.
    auto read = [](devices::ListChoices& choices, api::LocalStore store, AliveWatch watch,
                   DevicesScreen* screen) -> Task<void> {
      const bool arrived = co_await choices.readOnce(std::move(store));
      // The saved choices may arrive after the list was first built, so the sort and layout are
      // applied by another rebuild.
      if (arrived && watch) screen->rebuildSoon_.post();
    };
    spawn("devices", "saved choices", read(state->listChoices(), state->api().localStore(), alive, this),
          alive_.token());
  }
  rebuildSoon_.post();
}

void DevicesScreen::on_unrealize() {
  shortcuts_.setMap({});
  windowState_.disconnect();
  poll_->setVisible(false);
  Gtk::Box::on_unrealize();
}

void DevicesScreen::onWindowState(GdkEventWindowState* event) {
  // An unfocused window still counts as in the foreground; a minimised or withdrawn one does not.
  const bool hidden = (event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
  // Judged from the full new state, not from what changed: a window both maximised and minimised
  // is hidden, and restoring it makes the poll visible again.
  poll_->setVisible(!hidden);
}

// ---- Building

void DevicesScreen::rebuildNow() {
  // Drops a rebuild already posted, which would only repeat this one.
  rebuildSoon_.cancel();
  rebuild();
}

void DevicesScreen::rebuild() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // Connected here, not in the constructor, because the app state may not be reachable that early.
  // The three listeners are made together, so testing one covers all.
  if (!phonesListening_.connected()) {
    phonesListening_ = state->phones().changes().listen([this](const PhonesChanged&) { rebuildSoon_.post(); });
    preferencesListening_ = state->preferences().changes().listen([this](const auto&) { rebuildSoon_.post(); });
    // Answers waiting change the body; an offer made or withdrawn changes its phone's transfer sign.
    sharingListening_ = state->sharing().changes().listen([this](const SharingChanged& change) {
      using Topic = SharingChanged::Topic;
      if (change.topic == Topic::invitations || change.topic == Topic::ownershipOffers ||
          change.topic == Topic::outgoingOffers)
        rebuildSoon_.post();
    });
  }
  if (searchScope_ && !searchListening_.connected()) {
    if (DeviceSearch* const* shared = searchScope_->value()) {
      // The shell's search text is the query.
      auto apply = [this, search = *shared] {
        // Writing only on a difference keeps the view from being announced, and the page rebuilt,
        // for a query it already has.
        if (search->text.value() != view().query()) setView(view().copyWith({.query = search->text.value()}));
      };
      searchListening_ = (*shared)->text.addListener(apply);
      // The shared text may already hold a search. Applying it now, before the lens below reads
      // view(), brings it into this same rebuild.
      apply();
    }
  }
  PhonesStore& phones = state->phones();
  devices::ListLens lens{view(), groupId(), state->groups().deviceGroups(), sort()};
  // These pointers lead into the store and are used only during this rebuild; what is kept
  // afterwards is the ids.
  std::vector<const CloudPhone*> visible = devices::visiblePhones(phones.byRecentlyUsedRefs(), lens);
  // Counts all phones, not the visible ones, so an account without phones can be told from a
  // search without matches.
  const std::size_t count = phones.devices().size();
  const ListBody body = devices::chooseBody({.loading = phones.devicesLoading(),
                                             .firstLoadFailed = phones.devicesFailed(),
                                             .phones = count,
                                             .answersPending = answersWaiting(*state),
                                             .visible = visible.size()});
  // Loading is announced only while there is nothing to show: a reload with 12 phones present
  // still announces the count of 12.
  announcer_->update(phones.devicesLoading() && count == 0, devices::phoneCountWords(count));
  rebuildBanners(*state);
  showBody(*state, body, std::move(visible));
  // After the body: the chosen count tells apart the phones it shows now.
  toolbar_->update();
}

void DevicesScreen::rebuildBanners(AppState& state) {
  // Each banner has a key naming what it shows: an unchanged column keeps its widgets (and their hover).
  struct Piece {
    std::string key;
    std::string title;
    std::function<std::unique_ptr<Gtk::Widget>()> make;
  };
  std::vector<Piece> pieces;
  auto alert = [&](AlertBanner::Options options) {
    // The message is part of the key, so the same title with new words gets a new banner.
    std::string key = options.title + "\n" + options.message;
    std::string title = options.title;
    pieces.push_back({std::move(key), std::move(title),
                      [options = std::move(options)] { return std::make_unique<AlertBanner>(options); }});
  };
  PhonesStore& phones = state.phones();
  // With no phones there is no banner: the failure is passed to chooseBody() instead.
  if (phones.devicesFailed() && !phones.devices().empty()) {
    alert({"Couldn't refresh your phones", "These may be out of date. Check the connection, then tap to try again.",
           theme::AppColors::palette().warning, [this] {
             if (AppState* s = AppScope::read(*this)) spawn("devices", "retry", s->retryFirstLoad());
           }});
  }
  const std::vector<models::NewsPost>& incidents = state.learn().incidents();
  const Instant now = state.clock().now();
  if (std::optional<devices::IncidentWords> words = devices::incidentWords(incidents, now)) {
    // Title, message, severity and address all enter the key, so a change in any of them makes a
    // new banner, while a later time that leaves them alone does not.
    pieces.push_back(
        {"incident\n" + words->title + "\n" + words->message + "\n" + (words->severe ? "!" : "") + words->address,
         words->title, [incidents, now] { return std::make_unique<IncidentBanner>(incidents, now); }});
  }
  std::vector<ListBannerPiece> renewals = renewalBanners(*this, state);
  // The storage alert is considered only when no renewal banner is due.
  if (!renewals.empty()) {
    for (ListBannerPiece& piece : renewals) pieces.push_back({piece.key, piece.key, std::move(piece.make)});
  } else if (std::optional<devices::StorageAlert> storage = devices::storageAlertFor(phones.devices())) {
    alert({storage->title, storage->message, theme::AppColors::palette().warning,
           [this, id = storage->phoneId] { showPhonePage(*this, id); }});
  }
  for (ListBannerPiece& piece : answerBanners(*this, state)) {
    pieces.push_back({piece.key, piece.key, std::move(piece.make)});
  }

  std::vector<std::string> keys;
  for (const Piece& piece : pieces) keys.push_back(piece.key);
  // The order counts as well: the same keys in another order go through the full pass below.
  if (keys == bannerKeys_) return;
  // A banner whose key stays keeps its widget (an answer on its way keeps its busy buttons).
  std::map<std::string, std::unique_ptr<Gtk::Widget>> kept;
  // Widgets and keys are parallel lists, matched by index. Going from keys A, B to B, C moves B's
  // widget across, makes C, and destroys A when the map goes out of scope, by then already out of
  // the column.
  for (std::size_t i = 0; i < bannerWidgets_.size(); ++i) {
    bannerColumn_.remove(*bannerWidgets_[i]);
    if (i < bannerKeys_.size()) kept[bannerKeys_[i]] = std::move(bannerWidgets_[i]);
  }
  bannerKeys_ = std::move(keys);
  bannerTitles_.clear();
  bannerWidgets_.clear();
  for (Piece& piece : pieces) {
    std::unique_ptr<Gtk::Widget> banner;
    // Taking a widget leaves a null in the map, so a second piece with the same key finds nothing
    // there and is made anew.
    if (auto found = kept.find(piece.key); found != kept.end() && found->second) banner = std::move(found->second);
    if (!banner) {
      banner = piece.make();
      banner->set_margin_top(8);
      banner->set_margin_bottom(4);
    }
    bannerColumn_.pack_start(*banner, false, false);
    banner->show_all();
    bannerWidgets_.push_back(std::move(banner));
    bannerTitles_.push_back(piece.title);
  }
}

void DevicesScreen::newPhone() {
  // The store is the shell's tab; alone the screen has nowhere to send it.
  if (AppShell* app = AppShell::of(*this)) app->select(shell::ShellTab::store);
}

void DevicesScreen::clearAll() {
  setView(view().copyWith({.query = std::string(),
                           .status = DeviceListView::Change<models::DeviceFilter>::to(std::nullopt),
                           .region = DeviceListView::Change<std::string>::to(std::nullopt),
                           .share = DeviceListView::Change<models::ShareFilter>::to(std::nullopt),
                           .renew = DeviceListView::Change<models::RenewFilter>::to(std::nullopt)}));
  // The view was emptied first, so the listener on the shared text finds both equal and does not
  // write again. Left filled, the shared text would disagree with the cleared query.
  if (searchScope_) {
    if (DeviceSearch* const* shared = searchScope_->value()) (*shared)->text.set(std::string());
  }
  // Cleared directly as well, because setGroup() skips it when the shell holds the choice.
  ownGroup_.reset();
  setGroup(std::nullopt);
}

void DevicesScreen::placeBanners(bool withPhones) {
  // Over the phones the banners scroll with them under the pinned toolbar; above any other body they stand alone.
  Gtk::Widget* parent = bannerColumn_.get_parent();
  if (withPhones) {
    if (canvas_->lead() == &bannerColumn_) return;
    // The column is not the canvas's lead here, so a parent can only be content_. A widget has one
    // parent at a time and must leave it before joining another.
    if (parent) content_.remove(bannerColumn_);
    canvas_->setLead(&bannerColumn_);
  } else {
    if (parent == &content_) return;
    if (parent) canvas_->setLead(nullptr);
    content_.pack_start(bannerColumn_, false, false);
    // pack_start() appends, so the column is moved to index 1, between the toolbar at 0 and the
    // body stack.
    content_.reorder_child(bannerColumn_, 1);
  }
  bannerColumn_.show();
}

void DevicesScreen::showBody(AppState& state, ListBody body, std::vector<const CloudPhone*> visible) {
  body_ = body;
  visibleIds_.clear();
  visibleIds_.reserve(visible.size());
  for (const CloudPhone* phone : visible) visibleIds_.push_back(phone->id);
  // Before the canvas gets its first allocation lastWidth_ is 0 and the screen's own width stands
  // in; the allocation then posts a rebuild with the real one.
  const double width = lastWidth_ > 0 ? lastWidth_ : get_allocated_width();
  placeBanners(body == ListBody::phones);

  if (body == ListBody::skeletons) {
    if (!shimmer_) {
      // Made only while the first load runs, so that its sweep stops with it.
      skeletons_ = std::make_unique<DeviceCanvas>([](const std::string&) { return nullptr; }, DeviceCanvas::Actions{});
      skeletons_->get_accessible()->set_name("Loading your phones");
      shimmer_ = std::make_unique<Shimmer>(*skeletons_);
      body_stack_.add(*shimmer_, kSkeletonsPage);
      shimmer_->show();
    }
    skeletons_->setContent({.mode = DeviceCanvas::Mode::skeletons});
    body_stack_.set_visible_child(kSkeletonsPage);
    return;
  }
  if (shimmer_) {
    // Undone from the outside in: the stack lets go of the shimmer, then the shimmer goes before
    // the canvas it wraps.
    body_stack_.remove(*shimmer_);
    shimmer_.reset();
    skeletons_.reset();
  }
  if (body == ListBody::phones) {
    const DeviceListView shown = view();
    DeviceCanvas::Content content;
    content.mode =
        devices::listShown(choices().listLayout(), width) ? DeviceCanvas::Mode::list : DeviceCanvas::Mode::grid;
    const bool ticking = selection_.ticking();
    content.addCell =
        devices::addCellShown(visible.size(), ticking, !shown.query().empty(), devices::isFiltered(shown));
    content.choosing = ticking;
    content.chosen.insert(selection_.chosen().begin(), selection_.chosen().end());
    for (const CloudPhone* phone : visible) {
      if (devices::startOffered(ticking, *phone, state.phones().phoneSettled(*phone))) content.startable.insert(phone->id);
      // Asked only while ticking, since outside it there is nothing to tick.
      if (ticking && batchLeftOut(state, *phone)) content.unselectable.insert(phone->id);
      if (transferOffered(state, phone->id)) content.transferOffered.insert(phone->id);
    }
    content.ids = visibleIds_;
    canvas_->setContent(std::move(content));
    body_stack_.set_visible_child(kPhonesPage);
    return;
  }
  const bool hasPhones = !state.phones().devices().empty();
  if (!standIn_ || standInFor_ != body || standInHasPhones_ != hasPhones) {
    if (standIn_) body_stack_.remove(*standIn_);
    // Waiting for answers is the remaining case; its action stays empty, as that view has no
    // button.
    DeviceListStandIn::Kind kind = DeviceListStandIn::Kind::waitingForAnswers;
    std::function<void()> action;
    if (body == ListBody::loadFailed) {
      kind = DeviceListStandIn::Kind::loadFailed;
      action = [this] {
        if (AppState* s = AppScope::read(*this)) spawn("devices", "retry", s->retryFirstLoad());
      };
    } else if (body == ListBody::noResults) {
      kind = hasPhones ? DeviceListStandIn::Kind::noMatches : DeviceListStandIn::Kind::noPhones;
      action = hasPhones ? std::function<void()>([this] { clearAll(); }) : std::function<void()>([this] { newPhone(); });
    }
    standIn_ = std::make_unique<DeviceListStandIn>(kind, std::move(action));
    standInFor_ = body;
    standInHasPhones_ = hasPhones;
    body_stack_.add(*standIn_, kStandInPage);
    // GtkStack switches only to a child that is itself visible, so it is shown before the switch
    // below.
    standIn_->show();
  }
  body_stack_.set_visible_child(kStandInPage);
}

}  // namespace zelvo::ui
