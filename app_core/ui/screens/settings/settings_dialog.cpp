/*
 * Runs the settings dialog: a section list, a header and one section's body, in a frame whose
 * height follows its content. Choosing a section goes through select, which renews the list, body,
 * header, address and published section in that order. Allocations feed back into the layout: the
 * width decides between rail and tabs, and the scrollers' sizes lead to a measure that moves the
 * height. Steps that would replace widgets inside their own handlers or during layout wait for an
 * idle, guarded by alive_. showSettingsDialog wraps the dialog in its card and stage and places
 * it.
 */
#include "ui/screens/settings/settings_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/api/api_exception.h"
#include "core/layout/modal_placement.h"
#include "core/platform/web_address.h"
#include "core/settings/settings_dialog_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/settings_host.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/settings/preference_change.h"
#include "ui/screens/settings/settings_body.h"
#include "ui/screens/settings/settings_rail.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_modal.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// The dialog whose section is published. It is set from the idle in publish and cleared by that
// dialog's destructor, so it stays null for a moment after the first dialog is made.
SettingsDialog* gPublishingDialog = nullptr;

// A local static is made on first use, so the builder can be set during start-up whatever the
// order of other globals. It is empty until setSupportThreadPage fills it.
SupportThreadPage& threadPageBuilder() {
  static SupportThreadPage builder;
  return builder;
}

// When no state can be reached, the list is the one for locked developer settings.
std::vector<SettingsSection> dialogSections(const Gtk::Widget& context) {
  AppState* state = AppScope::read(context);
  return settings::shownSections(state && state->preferences().developerUnlocked());
}

// The first vertically scrolling window at or below `widget`, depth first.
Gtk::ScrolledWindow* firstVerticalScroller(Gtk::Widget& widget) {
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) {
    Gtk::PolicyType horizontal = Gtk::POLICY_AUTOMATIC, vertical = Gtk::POLICY_AUTOMATIC;
    scroller->get_policy(horizontal, vertical);
    // A scroller that never scrolls vertically does not end the search; its children are looked
    // through instead.
    if (vertical != Gtk::POLICY_NEVER) return scroller;
  }
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (!container) return nullptr;
  for (Gtk::Widget* child : container->get_children()) {
    if (auto* found = firstVerticalScroller(*child)) return found;
  }
  return nullptr;
}

// How much more room than it has the scroller's content asks for (negative: room to spare); none before layout.
std::optional<double> scrollerWants(Gtk::ScrolledWindow* scroller) {
  if (!scroller || !scroller->get_mapped()) return std::nullopt;
  Gtk::Widget* child = scroller->get_child();
  const int height = scroller->get_allocated_height();
  // GTK widgets have a 1 by 1 allocation before their first layout, so such a height says nothing
  // about the room there is.
  if (!child || height <= 1) return std::nullopt;
  int minimum = 0, natural = 0;
  child->get_preferred_height_for_width(std::max(1, scroller->get_allocated_width()), minimum, natural);
  // The natural height is taken at the current width because wrapped text grows as it narrows.
  // Content of 640 in a scroller of 500 gives 140, and content of 380 gives -120.
  return static_cast<double>(natural - height);
}

// Paints one edge: the ground colour fading out toward the content, and a one-pixel divider on the
// outer side. The origin is moved to y first, so both edges count from 0, and for the bottom one
// the gradient runs from height up to 0. shown scales the alpha of both parts, so at 0.5 an opaque
// ground starts at half strength.
void paintEdgeShade(cairo_t* cr, double y, double width, double height, bool top, double shown) {
  cairo_save(cr);
  cairo_translate(cr, 0, y);
  const theme::Color ground = AppColors::bg();
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, top ? 0 : height, 0, top ? height : 0);
  cairo_pattern_add_color_stop_rgba(fade, 0, ground.red, ground.green, ground.blue, ground.alpha * shown);
  cairo_pattern_add_color_stop_rgba(fade, 1, ground.red, ground.green, ground.blue, 0);
  cairo_set_source(cr, fade);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_pattern_destroy(fade);
  const theme::Color divider = AppColors::divider();
  setSourceColor(cr, divider.withAlphaScaled(shown));
  cairo_rectangle(cr, 0, top ? 0 : height - 1, width, 1);
  cairo_fill(cr);
  cairo_restore(cr);
}

constexpr std::chrono::milliseconds kEdgeShadeFade{120};

}  // namespace

SettingsBodyFrame::SettingsBodyFrame() {
  set_has_window(false);
  // The edges fade independently, so each has an animation. A step only asks for a redraw, and
  // on_draw reads the current values.
  aboveFade_ = makeAnimation(*this, {.duration = kEdgeShadeFade});
  belowFade_ = makeAnimation(*this, {.duration = kEdgeShadeFade});
  aboveTick_ = aboveFade_->onValue([this] { queue_draw(); });
  belowTick_ = belowFade_->onValue([this] { queue_draw(); });
}

SettingsBodyFrame::~SettingsBodyFrame() = default;

void SettingsBodyFrame::setEdges(bool above, bool below) {
  // Only an edge whose state flips starts an animation, so a repeated call with the same values
  // leaves a running fade alone.
  if (above != above_) above ? aboveFade_->forward() : aboveFade_->reverse();
  if (below != below_) below ? belowFade_->forward() : belowFade_->reverse();
  above_ = above;
  below_ = below;
}

// Drops both shades at once, without a fade, for when the content under them is replaced.
void SettingsBodyFrame::clearEdges() {
  above_ = below_ = false;
  aboveFade_->setValue(0);
  belowFade_->setValue(0);
  queue_draw();
}

double SettingsBodyFrame::aboveShown() const { return aboveFade_->value(); }
double SettingsBodyFrame::belowShown() const { return belowFade_->value(); }

bool SettingsBodyFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The child is drawn first, so that the shades lie over it.
  Gtk::Bin::on_draw(canvas);
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  if (aboveShown() > 0) paintEdgeShade(cr, 0, width, 18, true, aboveShown());
  // The bottom shade is twice as deep as the top one: in a frame 400 high it covers 364 to 400.
  if (belowShown() > 0) paintEdgeShade(cr, height - 36, width, 36, false, belowShown());
  return false;
}

// Runs the step once at a later idle, if the owner still exists then. The test is on expiry and
// not on the bool's value, so the owner must hold the last shared_ptr; a copy kept elsewhere would
// let the step run on a destroyed owner.
void runAfterHandlers(std::weak_ptr<bool> alive, std::function<void()> step) {
  Glib::signal_idle().connect_once([step = std::move(step), alive = std::move(alive)] {
    if (!alive.expired()) step();
  });
}

// Both cells ask for the same width whether or not they have content, so columns line up from row
// to row and a null widget leaves a blank cell.
ChannelCells::ChannelCells(int width, std::unique_ptr<Gtk::Widget> first, std::unique_ptr<Gtk::Widget> second)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), first_(std::move(first)), second_(std::move(second)) {
  for (auto [cell, content] : {std::pair{&firstCell_, first_.get()}, std::pair{&secondCell_, second_.get()}}) {
    cell->set_size_request(width, -1);
    if (content) {
      content->set_halign(Gtk::ALIGN_CENTER);
      content->set_valign(Gtk::ALIGN_CENTER);
      cell->set_center_widget(*content);
    }
    pack_start(*cell, false, false);
  }
  show_all();
}

ChannelCells::~ChannelCells() {
  // The contents belong to the unique_ptrs and the cells only hold them, so they are taken out
  // before either side is destroyed.
  if (first_) firstCell_.remove(*first_);
  if (second_) secondCell_.remove(*second_);
}

std::unique_ptr<Route> settingsPage(std::unique_ptr<Gtk::Widget> page) {
  return std::make_unique<PageRoute>(std::move(page), std::chrono::milliseconds(200), std::chrono::milliseconds(120));
}

void setSupportThreadPage(SupportThreadPage builder) { threadPageBuilder() = std::move(builder); }

std::unique_ptr<Gtk::Widget> buildSupportThreadPage(const std::string& ticketId) {
  // Null when no builder is set, which callers have to check before pushing the page.
  return threadPageBuilder() ? threadPageBuilder()(ticketId) : nullptr;
}

SettingsDialog::SettingsDialog(SettingsSection section, std::optional<std::string> ticketId, bool fillsWindow)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), section_(section), ticketId_(std::move(ticketId)), fills_(fillsWindow) {
  // A ticket opens a conversation above the support home, so the section counts as deep from the
  // start. rebuildBody calls onSupportStack, which clears the mark if the stack has nothing to go
  // back to.
  if (ticketId_) deepIn_ = section_;
  height_ = makeUnboundedAnimation(*this);
  // The preferred height is read from this value, so each step has to ask for a new layout.
  heightTick_ = height_->onValue([this] { queue_resize(); });

  header_.set_margin_start(20);
  header_.set_margin_end(20);
  header_.set_margin_top(16);
  header_.set_margin_bottom(14);
  header_.get_accessible()->set_role(Atk::ROLE_HEADING);
  column_.pack_start(header_, false, false);
  column_.pack_start(bodyLayer_, true, true);
  row_.pack_end(column_, true, true);
  // The width is not known yet, so the dialog starts with tabs; on_size_allocate brings in the
  // rail once there is room for it.
  buildFrame(false);
  rebuildBody();
  show_all();
  // Comes after show_all, which would make a header visible that headerShown wants hidden.
  updateHeader();
  announce();
  publish();
  // The rail, tabs and header take their colours when made.
  paletteWatch_ = onPaletteChanged([this] {
    refreshSections();
    updateHeader();
  });
}

SettingsDialog::~SettingsDialog() {
  *alive_ = false;
  // These handlers capture this, so they are cut off before the body and rail are taken apart
  // below.
  measureIdle_.disconnect();
  for (auto& connection : scrollWatch_) connection.disconnect();
  supportStack_ = {};
  heightTick_ = {};
  // Only the dialog that published last clears the value; if another has taken over, its section
  // stays.
  if (gPublishingDialog == this) {
    gPublishingDialog = nullptr;
    settings::settingsSectionShown().set(std::nullopt);
  }
  // Undoes the single cover made by the first announce; later sections were swapped in and need no
  // undoing of their own.
  if (announced_) WebAddress::uncover();
  // The body and the rail are owned by unique_ptrs, so they leave their containers before the
  // members are destroyed.
  if (body_ && body_->get_parent() == &bodyLayer_) bodyLayer_.remove();
  if (rail_ && rail_->get_parent() == &row_) row_.remove(*rail_);
}

// Walks up from the context, which may itself be the dialog, and gives null outside one.
SettingsDialog* SettingsDialog::of(const Gtk::Widget& context) {
  for (const Gtk::Widget* at = &context; at; at = at->get_parent()) {
    if (auto* dialog = dynamic_cast<const SettingsDialog*>(at)) return const_cast<SettingsDialog*>(dialog);
  }
  return nullptr;
}

SettingsDialog* SettingsDialog::open() { return gPublishingDialog; }

// Makes the title bar and section list again, with a rail beside the body or tabs inside the title
// bar. The row and the column with the body are only taken out and packed again, so the open page
// keeps its state.
void SettingsDialog::buildFrame(bool withRail) {
  if (titleBar_ && titleBar_->get_parent() == this) remove(*titleBar_);
  if (row_.get_parent() == this) remove(row_);
  if (rail_ && rail_->get_parent() == &row_) row_.remove(*rail_);
  rail_.reset();
  // Read while the old tabs still exist, so the new ones can start at the same scroll position.
  const double tabsScrolled = tabs_ ? tabs_->scrolled() : 0;
  tabs_ = nullptr;
  const auto shown = dialogSections(*this);
  std::unique_ptr<Gtk::Widget> strip;
  if (withRail) {
    rail_ = std::make_unique<SettingsRail>(SettingsRail::Options{
        .shown = shown,
        .selected = section_,
        .search = &searchText_,
        .onSearch = [this](const std::string& text) { later([this, text] { search(text); }); },
        .onSelect = [this](SettingsSection section) { later([this, section] { select(section); }); },
    });
    row_.pack_start(*rail_, false, false);
  } else {
    auto tabs = std::make_unique<SettingsTabs>(
        shown, section_, [this](SettingsSection section) { later([this, section] { select(section); }); },
        tabsScrolled);
    tabs_ = tabs.get();
    strip = std::move(tabs);
  }
  // The assignment destroys the old title bar together with any tabs in its strip, which is why
  // tabs_ was let go of earlier.
  titleBar_ = std::make_unique<AppModalTitleBar>("Settings", "Close settings", [this] { popModal(*this); },
                                                 std::move(strip));
  pack_start(*titleBar_, false, false);
  pack_start(row_, true, true);
  show_all();
  watchScrollers();
}

void SettingsDialog::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  // The hierarchy can change several times; one listener is enough, and it is taken the first time
  // a state can be reached.
  if (developerWatch_.connected()) return;
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // Developer settings come and go in the list as they are turned on or off.
  developerWatch_ = state->preferences().changes().listen([this](const PreferencesChanged& changed) {
    if (changed.topic == PreferencesChanged::Topic::developer) refreshSections();
  });
  refreshSections();
}

// The rail and tabs are made anew by what their own handlers ask for: that runs once the handler has returned.
void SettingsDialog::later(std::function<void()> step) { runAfterHandlers(alive_, std::move(step)); }

void SettingsDialog::refreshSections() {
  const auto shown = dialogSections(*this);
  if (std::find(shown.begin(), shown.end(), section_) == shown.end()) {
    // The current section can drop out of the list, as developer settings do when they are turned
    // off. front relies on shownSections giving at least one section.
    select(shown.front());
  } else if (rail_) {
    rail_->update(shown, section_);
  } else {
    buildFrame(false);
  }
}

void SettingsDialog::rebuildBody() {
  if (body_ && body_->get_parent() == &bodyLayer_) bodyLayer_.remove();
  // The observer and the borrowed navigator pointer go before the body, which owns the navigator.
  supportStack_ = {};
  supportNavigator_ = nullptr;
  body_.reset();
  body_ = makeSettingsBody(section_, ticketId_, [this](auto change) { this->change(std::move(change)); },
                           supportNavigator_);
  bodyLayer_.add(*body_);
  body_->show();
  if (supportNavigator_) {
    supportStack_ = supportNavigator_->observe([this](const RouteEvent&) { onSupportStack(); });
    // The pages pushed while the stack was built came before the observer, so the depth is read
    // once by hand.
    onSupportStack();
  }
  // Reset together with the shades, so that the next trackEdges sees a difference and fades in an
  // edge the new content needs.
  edgeAbove_ = edgeBelow_ = false;
  bodyLayer_.clearEdges();
  watchScrollers();
}

void SettingsDialog::updateHeader() {
  // get_children gives a separate list, so removing a child does not disturb the loop.
  for (Gtk::Widget* child : header_.get_children()) header_.remove(*child);
  auto* title = Gtk::make_managed<Gtk::Label>(std::string(settings::sectionTitle(section_)));
  title->set_xalign(0);
  applyTextStyle(*title, AppText::titleXs());
  auto* subtitle = Gtk::make_managed<Gtk::Label>(std::string(settings::sectionInfo(section_).subtitle));
  subtitle->set_xalign(0);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle->set_margin_top(2);
  applyTextStyle(*subtitle, AppText::bodyFace(400, 12, 16, {.color = AppColors::textSecondary()}));
  header_.pack_start(*title, false, false);
  header_.pack_start(*subtitle, false, false);
  // Assistive tools read the title and subtitle as one heading.
  header_.get_accessible()->set_name(title->get_text() + ". " + subtitle->get_text());
  header_.show_all();
  header_.set_visible(headerShown());
}

bool SettingsDialog::headerShown() const {
  return !settings::settingsHeaderHidden(section_ == SettingsSection::support, deepIn_ == section_);
}

void SettingsDialog::go(SettingsSection section) {
  section_ = section;
  // The mark belongs to the section being left; onSupportStack sets it again if the new body opens
  // deep.
  deepIn_ = std::nullopt;
}

// The header is updated after the body, because building the support stack can change deepIn_,
// which decides whether the header shows. Choosing the current section again still makes its body
// anew, while announce skips a section it has already given out.
void SettingsDialog::select(SettingsSection section) {
  go(section);
  if (rail_) {
    rail_->update(dialogSections(*this), section_);
  } else {
    buildFrame(false);
  }
  rebuildBody();
  updateHeader();
  announce();
  publish();
}

void SettingsDialog::openPage(std::unique_ptr<Gtk::Widget> page) {
  // Selecting support makes the navigator that the page needs. If there is still none afterwards,
  // the page is dropped.
  if (section_ != SettingsSection::support || !supportNavigator_) select(SettingsSection::support);
  if (supportNavigator_) supportNavigator_->push(settingsPage(std::move(page)));
}

void SettingsDialog::search(const std::string& text) {
  const auto shown = dialogSections(*this);
  const SettingsSection next = settings::selectionAfterSearch(shown, text, section_);
  // The body is replaced only when the search moves the selection; otherwise the open page is left
  // alone and just the rail is refreshed.
  if (next != section_) {
    select(next);
  } else if (rail_) {
    rail_->update(shown, section_);
  }
}

void SettingsDialog::onSupportStack() {
  if (!supportNavigator_) return;
  // A page to go back to makes the section deep: opening a conversation from the home sets the
  // mark, and returning clears it.
  const std::optional<SettingsSection> deep =
      supportNavigator_->canPop() ? std::optional<SettingsSection>(section_) : std::nullopt;
  if (deep == deepIn_) return;
  deepIn_ = deep;
  header_.set_visible(headerShown());
  // The page now on top has its own scroller, so the edge shades and the height must follow that
  // one.
  watchScrollers();
  scheduleMeasure();
}

void SettingsDialog::announce() {
  if (announced_ == section_) return;
  std::string address = "/settings/" + std::string(settings::sectionName(section_));
  std::string title(settings::sectionTitle(section_));
  // The first section covers the address and later ones replace it: opening the dialog and moving
  // twice makes one cover and two swaps, matched by one uncover in the destructor.
  if (!announced_) {
    WebAddress::cover(std::move(address), std::move(title));
  } else {
    WebAddress::swap(std::move(address), std::move(title));
  }
  announced_ = section_;
}

void SettingsDialog::publish() {
  auto& shown = settings::settingsSectionShown();
  // Both halves count: the same section published by another dialog still has to change hands.
  if (shown.value() == section_ && gPublishingDialog == this) return;
  const SettingsSection seen = section_;
  // Waits until the constructor or select has finished. After a quick move from profile to
  // security, the first idle finds that section_ no longer matches what it saw and leaves the
  // publishing to the second.
  Glib::signal_idle().connect_once([this, seen, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired() || section_ != seen) return;
    gPublishingDialog = this;
    settings::settingsSectionShown().set(seen);
  });
}

void SettingsDialog::on_map() {
  Gtk::Box::on_map();
  // The preferences the rows show are asked for once the dialog is up; a failure leaves what the state holds.
  if (AppState* state = AppScope::read(*this)) {
    spawn("settings", "load preferences", state->preferences().loadPreferences(), state->scope().token());
  }
  scheduleMeasure();
}

void SettingsDialog::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const bool wantsRail = settings::settingsShowsRail(allocation.get_width());
  if (wantsRail != showsRail()) {
    // The frame is not rebuilt in the middle of an allocation. The width is read again in the
    // idle, so after several allocations the latest one decides and further idles find nothing to
    // do.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.expired()) return;
      const bool wants = settings::settingsShowsRail(get_allocated_width());
      if (wants != showsRail()) buildFrame(wants);
    });
  }
}

double SettingsDialog::maxHeight() const {
  Navigator* root = Navigator::rootOf(*this);
  if (!root || root->get_allocated_height() <= 1) return settings::kSettingsDefaultMaxHeight;
  const auto frame = layout::modalFrame(
      {static_cast<double>(root->get_allocated_width()), static_cast<double>(root->get_allocated_height())}, true);
  // An infinite or non-positive limit gives no usable bound, so the default stands in, as it does
  // before the root has a size.
  return std::isfinite(frame.heightLimit) && frame.heightLimit > 0 ? frame.heightLimit
                                                                   : settings::kSettingsDefaultMaxHeight;
}

// Until the first fit the dialog asks for all the height it may have; after that the animated
// value decides.
double SettingsDialog::shownHeight() const { return fitted_ ? height_->value() : maxHeight(); }

void SettingsDialog::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
  if (fills_) return;
  // The upper bound is raised to at least the lower one, as std::clamp requires, so in a very low
  // window the minimum height wins. The children's own minimum is the floor below the result.
  natural = std::max(minimum, static_cast<int>(std::lround(
                                  std::clamp(shownHeight(), settings::kSettingsMinHeight,
                                             std::max(settings::kSettingsMinHeight, maxHeight())))));
}

void SettingsDialog::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  if (fills_) return;
  int ignored = 0;
  get_preferred_height_vfunc(ignored, natural);
  // The minimum at this width can exceed the natural height taken from the other method, for
  // example with wrapped text, and GTK needs natural to be no smaller than minimum.
  natural = std::max(minimum, natural);
}

void SettingsDialog::watchScrollers() {
  // Called whenever the frame, the body or the top support page changes; the old connections go
  // first so that one allocation is not answered twice.
  for (auto& connection : scrollWatch_) connection.disconnect();
  scrollWatch_.clear();
  auto follow = [this](Gtk::ScrolledWindow* scroller, bool isBody) {
    if (!scroller) return;
    scrollWatch_.push_back(scroller->signal_size_allocate().connect([this](Gtk::Allocation&) { scheduleMeasure(); }));
    if (Gtk::Widget* child = scroller->get_child()) {
      scrollWatch_.push_back(child->signal_size_allocate().connect([this](Gtk::Allocation&) { scheduleMeasure(); }));
    }
    // Only the body has edge shades. The first signal tells of scrolling, the second of new
    // bounds, such as content that has grown.
    if (isBody) {
      auto adjustment = scroller->get_vadjustment();
      scrollWatch_.push_back(adjustment->signal_value_changed().connect([this] { trackEdges(); }));
      scrollWatch_.push_back(adjustment->signal_changed().connect([this] { trackEdges(); }));
    }
  };
  if (body_) follow(firstVerticalScroller(supportNavigator_ && supportNavigator_->current()
                                              ? supportNavigator_->current()->widget()
                                              : *body_),
                    true);
  if (rail_) follow(&rail_->scroller(), false);
}

void SettingsDialog::scheduleMeasure() {
  // A pending idle serves all requests that come before it runs, so a burst of allocations leads
  // to one measure. Returning false ends the connection, which lets the next request through.
  if (fills_ || measureIdle_.connected()) return;
  measureIdle_ = Glib::signal_idle().connect(
      [this] {
        measure();
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

void SettingsDialog::measure() {
  if (fills_ || !get_mapped()) return;
  ++measures_;
  const double current = get_allocated_height();
  if (current <= 1 || !body_) return;
  Gtk::Widget& bodyRoot =
      supportNavigator_ && supportNavigator_->current() ? supportNavigator_->current()->widget() : *body_;
  const auto body = scrollerWants(firstVerticalScroller(bodyRoot));
  if (!body) return;
  double extra = *body;
  if (rail_) {
    // The rail and the body share one height, so the one most short of room decides: 40 and 90
    // give 90, while -120 and -30 give -30.
    if (const auto rail = scrollerWants(&rail_->scroller())) extra = std::max(extra, *rail);
  }
  const auto fit = settings::nextHeightFit(fitted_, current, extra, maxHeight());
  // Without this exit every measure would ask for a resize, whose allocation schedules the next
  // measure.
  if (!fit) return;
  // Holds the height aimed for, while height_ may still be on its way there.
  fitted_ = fit->height;
  if (fit->animate) {
    height_->animateTo(fit->height, std::chrono::milliseconds(200), animation::Curves::easeOutCubic());
  } else {
    height_->setValue(fit->height);
  }
  queue_resize();
}

void SettingsDialog::trackEdges() {
  if (!body_) return;
  Gtk::ScrolledWindow* scroller = firstVerticalScroller(
      supportNavigator_ && supportNavigator_->current() ? supportNavigator_->current()->widget() : *body_);
  if (!scroller) return;
  auto adjustment = scroller->get_vadjustment();
  const bool above = adjustment->get_value() > 1;
  // The one-pixel slack absorbs fractions: with upper 900, page 500 and value 399.5 only 0.5 is
  // left, so no shade shows below.
  const bool below = adjustment->get_upper() - adjustment->get_value() - adjustment->get_page_size() > 1;
  if (above == edgeAbove_ && below == edgeBelow_) return;
  edgeAbove_ = above;
  edgeBelow_ = below;
  bodyLayer_.setEdges(above, below);
}

void SettingsDialog::change(std::function<void(models::Preferences&)> change) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // The save runs under the state's token and not one of the dialog's; changePreferences watches
  // the dialog itself to decide whether a refusal can still be shown.
  spawn("settings", "save a preference", changeNow(std::move(change)), state->scope().token());
}

Task<void> SettingsDialog::changeNow(std::function<void(models::Preferences&)> change) {
  return changePreferences(this, std::move(change));
}

// ---- showSettingsDialog

Future<std::optional<bool>> showSettingsDialog(Gtk::Widget& context, SettingsSection section,
                                               std::optional<std::string> ticketId) {
  Navigator* navigator = Navigator::rootOf(context);
  const layout::Size window{navigator ? static_cast<double>(navigator->get_allocated_width()) : 0.0,
                            navigator ? static_cast<double>(navigator->get_allocated_height()) : 0.0};
  // Decided once from the size at opening and then fixed for the card and the dialog, while the
  // placement below works out its frame again from the size it is given.
  const bool fills = layout::modalFrame(window, true).fills;
  auto dialog = std::make_unique<SettingsDialog>(section, std::move(ticketId), fills);
  auto host = std::make_unique<SettingsHost>(std::make_unique<AppModalCard>(fills, std::move(dialog)));
  auto stage = std::make_unique<ModalStage>(std::move(host), [](layout::Size size, Gtk::Widget& content) {
    const auto frame = layout::modalFrame(size, true);
    int minimum = 0, natural = 0;
    // The height depends on the width, so it is asked for at the width the frame allows. The
    // answer includes the dialog's animated height, so the box follows each step.
    content.get_preferred_height_for_width(static_cast<int>(frame.width), minimum, natural);
    layout::Rect box = layout::modalBox(size, true, layout::kModalMaxWidth, natural);
    if (frame.fills) return box;
    // Leans toward the pane's centre, measured in the stage's own coordinates.
    std::optional<double> paneCentre;
    AppShell* shell = AppShell::current();
    Gtk::Widget* stage = content.get_parent();
    if (shell && stage && stage->get_toplevel() && stage->get_toplevel()->get_window()) {
      if (const auto pane = shell->paneRect()) {
        int x = 0, y = 0, rootX = 0, rootY = 0;
        if (stage->translate_coordinates(*stage->get_toplevel(), 0, 0, x, y)) {
          stage->get_toplevel()->get_window()->get_origin(rootX, rootY);
          // The stage's screen position is subtracted from the pane's centre: a pane at 300 that
          // is 900 wide has its centre at 750, which is 650 for a stage starting at 100.
          paneCentre = pane->get_x() + pane->get_width() / 2.0 - (rootX + x);
        }
      }
    }
    // With no shell, window or pane the centre stays empty, and the shift is worked out from the
    // width alone.
    box.x += settings::settingsContentShift(size.width, paneCentre);
    return box;
  });
  return showModalPage<bool>(context, std::move(stage), "Close settings");
}

}  // namespace zelvo::ui
