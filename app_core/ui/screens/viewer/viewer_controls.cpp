/*
 * Lays the viewer's controls over the picture: navigation keys, an orb or an edge tab as the
 * tray's handle, and the tray with a press catcher behind it. update() takes the host's view, and
 * place() derives from it, the preferences and the tray's animation status what is visible and
 * where. Drags, status changes and preference changes all end in place(). The handle's spot runs
 * from -1 to 1 on each axis; it is kept in spot_ for this viewer and saved by store().
 */
#include "ui/screens/viewer/viewer_controls.h"

#include <gtkmm/bin.h>

#include <algorithm>
#include <cmath>

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/viewer/viewer_layout.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

using namespace std::chrono_literals;

// Slides its child up from 1.1 of the child's height below its place and fades it in with `progress`.
class SlideUp : public Gtk::Bin {
 public:
  // The opacity is clamped but the position is not. The size stays the same, so a new allocation
  // is enough.
  void setProgress(double progress) {
    progress_ = progress;
    set_opacity(std::clamp(progress, 0.0, 1.0));
    queue_allocate();
  }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    if (Gtk::Widget* child = get_child(); child && child->get_visible()) {
      Gtk::Allocation placed = allocation;
      // With a height of 300 the child lies 330 lower at progress 0, 165 lower at 0.5 and in its
      // place at 1.
      placed.set_y(allocation.get_y() +
                   static_cast<int>(std::lround((1 - progress_) * 1.1 * allocation.get_height())));
      child->size_allocate(placed);
    }
  }

 private:
  double progress_ = 0;
};

namespace {
constexpr int kTrayMaxWidth = 560;
// Used for the slide and for trayValue(), so the host reads the same value the tray is placed
// with.
const animation::Curve& trayCurve() {
  static const animation::Curve curve = animation::Curves::easeOutCubic();
  return curve;
}
}  // namespace

ViewerControls::ViewerControls(Gtk::Overlay& layers, Gtk::Widget& screen, ViewerControlsHooks hooks,
                               Gtk::Widget* sideArea)
    : layers_(layers), screen_(screen), hooks_(std::move(hooks)), sideArea_(sideArea) {
  navKeys_ = std::make_unique<NavKeys>([this](const std::string& key) {
    if (hooks_.sendKey) hooks_.sendKey(key);
  });
  navKeys_->set_valign(Gtk::ALIGN_END);
  navKeys_->set_halign(Gtk::ALIGN_FILL);
  navKeys_->set_margin_bottom(static_cast<int>(viewer::kNavigationBottom));
  // Overlays stack in the order they are added: keys and side area lowest, then the handles, the
  // catcher and the tray on top. Changing the order would let the catcher cover the tray or miss a
  // handle.
  layers_.add_overlay(*navKeys_);
  if (sideArea_) layers_.add_overlay(*sideArea_);

  TrayHandle::Moves orbMoves{.onTap = [this] { openTray(); },
                             .onDrag = [this](double dx, double dy) { dragOrb(dx, dy); },
                             .onDragEnd = [this] { settleOrb(); }};
  orb_ = std::make_unique<ControlOrb>(orbMoves);
  orb_->set_halign(Gtk::ALIGN_START);
  orb_->set_valign(Gtk::ALIGN_START);
  // Keeps a show_all() further up from revealing the orb; its visibility is decided in place().
  orb_->set_no_show_all(true);
  layers_.add_overlay(*orb_);

  TrayHandle::Moves tabMoves{.onTap = [this] { openTray(); },
                             .onDrag = [this](double dx, double dy) { dragTab(dx, dy); },
                             .onDragEnd = [this] { releaseTab(); }};
  tab_ = std::make_unique<EdgeTab>(tabMoves);
  tab_->set_valign(Gtk::ALIGN_START);
  tab_->set_no_show_all(true);
  layers_.add_overlay(*tab_);

  // Behind the tray, over everything else: a press anywhere closes it.
  catcher_ = std::make_unique<Gtk::EventBox>();
  catcher_->set_visible_window(false);
  catcher_->set_above_child(true);
  catcher_->add_events(Gdk::BUTTON_PRESS_MASK);
  catcher_->signal_button_press_event().connect([this](GdkEventButton*) {
    closeTray();
    return true;
  });
  catcher_->set_no_show_all(true);
  layers_.add_overlay(*catcher_);

  ControlTrayActions actions = hooks_.tray;
  // These actions close the tray before they run. An action not listed here is passed on as the
  // host gave it, except flungDown, which is replaced.
  actions.switchPhone = closingFirst(actions.switchPhone);
  actions.screenshot = closingFirst(actions.screenshot);
  actions.files = closingFirst(actions.files);
  actions.reportProblem = closingFirst(actions.reportProblem);
  actions.phoneDetails = closingFirst(actions.phoneDetails);
  actions.flungDown = [this] { closeTray(); };
  tray_ = std::make_unique<ControlTray>(std::move(actions));
  slide_ = std::make_unique<SlideUp>();
  slide_->add(*tray_);
  tray_->show_all();
  slide_->set_valign(Gtk::ALIGN_END);
  slide_->set_halign(Gtk::ALIGN_CENTER);
  slide_->set_no_show_all(true);
  layers_.add_overlay(*slide_);

  trayMotion_ = makeAnimation(screen_, {.duration = 300ms, .reverseDuration = 200ms});
  trayValueWatch_ = trayMotion_->onValue([this] {
    slide_->setProgress(trayMotion_->curved(trayCurve()));
    if (hooks_.changed) hooks_.changed();
  });
  // Reaching dismissed is what hides the tray and brings the handle back after a close.
  trayStatusWatch_ = trayMotion_->onStatus([this](animation::AnimationStatus) { place(); });
  tabSettle_ = makeAnimation(screen_, {.duration = 700ms});
  settleWatch_ = tabSettle_->onValue([this] { tab_->setStretch(tabStretch()); });
}

// The watches go first, because their callbacks use the widgets taken apart below.
ViewerControls::~ViewerControls() {
  preferencesWatch_ = {};
  settleWatch_ = {};
  trayValueWatch_ = {};
  trayStatusWatch_ = {};
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{navKeys_.get(), sideArea_, orb_.get(), tab_.get(),
                                                                catcher_.get(), slide_.get()}) {
    // The cast reaches the container's remove(), which takes a widget; Gtk::Bin's own remove()
    // without arguments hides it. The parent check skips a widget that has already been moved
    // elsewhere.
    if (widget && widget->get_parent() == &layers_) static_cast<Gtk::Container&>(layers_).remove(*widget);
  }
  if (slide_ && tray_ && tray_->get_parent() == slide_.get()) slide_->remove();
}

AppState* ViewerControls::app() const { return AppScope::read(screen_); }

const models::Preferences& ViewerControls::preferences() const {
  static const models::Preferences defaults;
  AppState* state = app();
  return state ? state->preferences().preferences() : defaults;
}

// An empty action stays empty instead of becoming one that merely closes the tray, so its absence
// can still be seen.
std::function<void()> ViewerControls::closingFirst(std::function<void()> action) {
  if (!action) return {};
  return [this, action = std::move(action)] {
    closeTray();
    action();
  };
}

void ViewerControls::update(const ViewerControlsView& view) {
  view_ = view;
  // The style and the stored spot change from the settings while the viewer is open.
  if (AppState* state = app(); state && state != watched_) {
    // Listens once per AppState rather than at each update; the assignment drops the listener on
    // the former state.
    watched_ = state;
    preferencesWatch_ = state->preferences().changes().listen([this](const PreferencesChanged&) { place(); });
  }
  tray_->setFacts(view.facts);
  orb_->setLink(view.link);
  tab_->setLink(view.link);
  navKeys_->set_visible(view.phoneKnown);
  place();
}

void ViewerControls::placeNavKeys(int left, int right) {
  // At most 320 wide, centred under the picture. Each margin is set once: a passing value would lay the whole window
  // out again at every call, and the viewer calls this at each telemetry update.
  const int width = screen_.get_allocated_width() - left - right;
  // With a width of 1000, left 100 and right 0, 900 remain and extra is 290; margins of 390 and
  // 290 then leave the keys 320.
  const int extra = std::max(0, width - 320) / 2;
  navKeys_->set_margin_start(std::max(left, 0) + extra);
  navKeys_->set_margin_end(std::max(right, 0) + extra);
}

viewer::Spot ViewerControls::handleSpot() const { return viewer::orbAt(spot_, preferences()); }

void ViewerControls::place() {
  const bool handlesPlace = view_.mainWindow && view_.rightInsetZero && view_.phoneKnown;
  const bool closed = !trayOpen();
  const models::ControlStyle style = preferences().controlStyle;
  const int width = screen_.get_allocated_width();
  const int height = screen_.get_allocated_height();
  const viewer::Spot at = handleSpot();

  const bool orbShown = handlesPlace && closed && style == models::ControlStyle::floating;
  orb_->set_visible(orbShown);
  if (orbShown) {
    // Maps -1 to 1 onto the room the orb can move in: with 400 to spare, an x of 0.5 gives 1.5 / 2
    // * 400 = 300. A screen smaller than the orb gives 0.
    orb_->set_margin_start(static_cast<int>(std::lround((at.x + 1) / 2 * std::max(0, width - ControlOrb::kSize))));
    orb_->set_margin_top(static_cast<int>(std::lround((at.y + 1) / 2 * std::max(0, height - ControlOrb::kSize))));
  }
  const bool tabShown = handlesPlace && closed && style == models::ControlStyle::edgeTab;
  tab_->set_visible(tabShown);
  if (tabShown) {
    const models::ControlSide side = viewer::tabSideOf(at);
    tab_->setSide(side);
    const Gtk::Align align = side == models::ControlSide::left ? Gtk::ALIGN_START : Gtk::ALIGN_END;
    if (tab_->get_halign() != align) {
      tab_->set_halign(align);
      // An alignment change only re-allocates the child in place; the overlay must place it anew.
      layers_.queue_resize();
    }
    tab_->set_margin_top(static_cast<int>(std::lround((at.y + 1) / 2 * std::max(0, height - EdgeTab::kHeight))));
    tab_->setStretch(tabStretch());
  }
  const bool trayShown = view_.mainWindow && view_.rightInsetZero && view_.phoneKnown && !closed;
  catcher_->set_visible(trayShown);
  slide_->set_visible(trayShown);
  if (trayShown) slide_->set_size_request(std::min(width, kTrayMaxWidth), -1);
}

// Stays true while the tray slides out, so it remains visible until the end and the handle does
// not appear early.
bool ViewerControls::trayOpen() const { return trayMotion_->status() != animation::AnimationStatus::dismissed; }

double ViewerControls::trayValue() const { return trayMotion_->curved(trayCurve()); }

void ViewerControls::openTray() {
  if (hooks_.trayOpening) hooks_.trayOpening();
  trayMotion_->forward();
  place();
}

// No place() here: nothing is to be hidden until the slide ends, and the status watch handles
// that.
void ViewerControls::closeTray() {
  if (!trayOpen()) return;
  trayMotion_->reverse();
}

void ViewerControls::toggleTray() {
  if (trayOpen()) {
    closeTray();
  } else {
    openTray();
  }
}

// Without an offset the side is saved and the stored offset stays as it is.
void ViewerControls::store(models::ControlSide side, std::optional<double> offset) {
  AppState* state = app();
  if (!state) return;
  // Captures nothing and takes its values as parameters, because those are copied into the
  // coroutine's frame. Captures would live in the lambda object, which is gone once store()
  // returns, while the write may still be waiting.
  auto save = [](AppState* state, AliveWatch, models::ControlSide side, std::optional<double> offset) -> Task<void> {
    try {
      co_await state->preferences().updatePreferences([side, offset](models::Preferences& preferences) {
        preferences.controlSide = side;
        if (offset) preferences.setControlOffset(*offset);
      });
    } catch (const std::exception&) {
      // The service kept the old spot; this viewer keeps the handle where it was put.
    }
  };
  spawn("viewer", "store the controls' place", save(state, alive_.watch(), side, offset));
}

void ViewerControls::dragOrb(double dx, double dy) {
  spot_ = viewer::dragOrb(handleSpot(), dx, dy, screen_.get_allocated_width(), screen_.get_allocated_height());
  place();
}

// Ends a drag of either handle. spot_ is set before saving, so the handle does not wait for the
// write.
void ViewerControls::settleOrb() {
  const viewer::Settled settled = viewer::settleOrb(handleSpot(), preferences());
  spot_ = settled.spot;
  if (settled.store) store(settled.side, settled.spot.y);
  place();
}

void ViewerControls::dragTab(double dx, double dy) {
  const viewer::TabDrag drag = viewer::dragTab(handleSpot(), tabPull_, dx, dy, screen_.get_allocated_width(),
                                               screen_.get_allocated_height());
  // Crossing to the other side saves that side in mid-drag, without a height; releaseTab() goes
  // through settleOrb(), which can save both.
  if (drag.flipped) {
    relaxTab(viewer::kTabFlipSpring);
    store(drag.side, std::nullopt);
  }
  tabPull_ = drag.pull;
  spot_ = drag.spot;
  place();
}

void ViewerControls::releaseTab() {
  // The spring takes over the pull as its start before it is cleared; with tabPull_ at 0, the tab
  // rests unstretched once the spring ends.
  if (tabPull_ > 0) relaxTab(tabPull_);
  tabPull_ = 0;
  settleOrb();
}

void ViewerControls::relaxTab(double from) {
  // Start and curve are set before forward(), as settleWatch_ reads them through tabStretch() when
  // the value changes. Passing 0.0 restarts a spring still running.
  tabSettleFrom_ = from;
  tabSettleCurve_ = animation::Curves::elasticOut();
  tabSettle_->forward(0.0);
}

double ViewerControls::tabStretch() const {
  // A running spring takes precedence over the pull. From 10, a curve value of 0.5 gives 5; the
  // elastic curve also passes 1, and 1.1 gives -1, so the result can be negative.
  if (tabSettle_->isAnimating() && tabSettleCurve_) {
    return animation::lerp(tabSettleFrom_, 0, tabSettleCurve_->transform(tabSettle_->value()));
  }
  return tabPull_;
}

}  // namespace zelvo::ui
