/*
 * Decides which gate stands between the user and the pages, and swaps views to match. Gate holds
 * one child at a time, either the borrowed inner view or a screen it builds for a kind; GateStack
 * nests three of them around the main navigator. Account, session and release watchers all lead to
 * sync(), which asks every gate's chooser for its kind, lets only the outermost one that applies
 * show a screen, and resets the main navigator when the pages become covered or uncovered.
 */
#include "ui/screens/gates/gates.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "core/state/app_state.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/account/deletion_pending_screen.h"
#include "ui/screens/gates/date_of_birth_screen.h"
#include "ui/screens/gates/support_only_screen.h"
#include "ui/screens/gates/update_required_screen.h"

namespace zelvo::ui {

namespace {

// A navigator of the gate's own, so that what its screen opens stays under the gate.
std::unique_ptr<Gtk::Widget> ownNavigator(std::unique_ptr<Gtk::Widget> first) {
  auto navigator = std::make_unique<Navigator>();
  navigator->push(std::make_unique<PageRoute>(std::move(first)));
  navigator->show();
  return navigator;
}

}  // namespace

// The inner view is only referenced, never owned, and has to outlive the gate.
Gate::Gate(const char* name, Gtk::Widget& inner, Choose choose, Build build)
    : inner_(inner), choose_(std::move(choose)), build_(std::move(build)) {
  set_name(name);
  add(inner_);
}

Gate::~Gate() {
  // The idle callback captures this, so it is cut off before anything is torn down; screens still
  // in retired_ are then freed with the member.
  reap_.disconnect();
  if (get_child()) remove();
}

void Gate::show(Kind kind) {
  // The second test compares the kind with the screen really held: if build_ threw last time,
  // shown_ is set but screen_ is empty, and the same kind is tried again.
  if (kind == shown_ && (kind.has_value() == static_cast<bool>(screen_))) return;
  if (get_child()) remove();
  if (screen_) retired_.push_back(std::move(screen_));
  shown_ = kind;
  if (kind) {
    screen_ = build_(*kind);
    screen_->show();
    add(*screen_);
  } else {
    add(inner_);
    inner_.show();
  }
  // One idle run clears everything retired until then, so a second one is not queued while the
  // first is connected. Returning false makes it run once.
  if (!retired_.empty() && !reap_.connected()) {
    reap_ = Glib::signal_idle().connect([this] {
      retired_.clear();
      return false;
    });
  }
}

// Built from the inside out, because each gate takes a reference to the view it wraps: the
// navigator goes into the date-of-birth gate, that into the support-only gate, and that into the
// update gate.
GateStack::GateStack(Navigator& main) : main_(main) {
  set_name("gates");
  gates_[dateOfBirth] = std::make_unique<Gate>(
      "date-of-birth-gate", main_,
      [](AppState& state) -> Gate::Kind {
        if (state.signedIn() && state.account().dateOfBirthRequired()) return 0;
        return std::nullopt;
      },
      [](int) { return ownNavigator(std::make_unique<DateOfBirthScreen>()); });
  gates_[supportOnly] = std::make_unique<Gate>(
      "support-only-gate", *gates_[dateOfBirth],
      [](AppState& state) -> Gate::Kind {
        if (!state.suspension()) return std::nullopt;
        return state.suspension()->deletion ? kDeletionPending : kSuspended;
      },
      [](int kind) {
        if (kind == kDeletionPending) return ownNavigator(std::make_unique<DeletionPendingScreen>());
        return ownNavigator(std::make_unique<SupportOnlyScreen>());
      });
  gates_[update] = std::make_unique<Gate>(
      "update-gate", *gates_[supportOnly],
      [](AppState& state) -> Gate::Kind {
        if (state.releases().updateRequired()) return 0;
        return std::nullopt;
      },
      [](int) { return std::make_unique<UpdateRequiredScreen>(); });
  add(*gates_[update]);
  show_all();
  auto kinds = [this](AppState& state) { return kindsOf(state); };
  accountWatch_.emplace(AppScope::select<AccountChanged>(
      *this, [](AppState& state) -> EventStream<AccountChanged>& { return state.account().changes(); }, kinds,
      [this] { sync(); }));
  sessionWatch_.emplace(watchSession(*this, kinds, [this] { sync(); }));
  releaseWatch_.emplace(AppScope::select<ReleasesChanged>(
      *this, [](AppState& state) -> EventStream<ReleasesChanged>& { return state.releases().changes(); },
      [](AppState& state) { return ReleaseFacts{state.releases().updateRequired(), state.releases().release()}; },
      [this] { sync(); }));
  // Brings the gates in line with the present state at once instead of waiting for a first change.
  sync();
}

GateStack::~GateStack() {
  // The watchers go first, so that no change can call sync() while the nesting is being taken
  // apart.
  releaseWatch_.reset();
  sessionWatch_.reset();
  accountWatch_.reset();
  remove();
  // Inner first: each gate lets go of the view it holds.
  for (auto& gate : gates_) {
    if (gate->get_child()) gate->remove();
  }
}

// sync() leaves at most one gate with a kind, so the first one found is the only one.
std::optional<GateStack::Which> GateStack::standing() const {
  for (Which which : {update, supportOnly, dateOfBirth}) {
    if (gates_[which]->shown()) return which;
  }
  return std::nullopt;
}

// Asks all three choosers, including those of gates that another one covers; picking the outermost
// is left to sync().
GateStack::Kinds GateStack::kindsOf(AppState& state) const {
  Kinds kinds;
  for (Which which : {update, supportOnly, dateOfBirth}) kinds[which] = gates_[which]->choose(state);
  return kinds;
}

void GateStack::sync() {
  AppState* state = AppScope::read(*this);
  // Without the state (before it is found, or while the layout goes) the gates stay as they are.
  if (!state) return;
  std::optional<Which> outer;
  const Kinds kinds = kindsOf(*state);
  // Runs from the outermost inwards, so the first kind found wins. With an update required and a
  // suspended account, both gates have kind 0, outer is update, and the support-only gate is given
  // none.
  for (Which which : {update, supportOnly, dateOfBirth}) {
    if (kinds[which] && !outer) outer = which;
  }
  // Gates inside the one that stands let go of their screens, so they start afresh when it goes.
  for (Which which : {dateOfBirth, supportOnly, update}) {
    gates_[which]->show(outer == which ? kinds[which] : std::nullopt);
  }
  const bool covered = outer.has_value();
  // Going from one gate straight to another leaves covered_ true, so the navigator is not reset
  // again. It starts out false, so a first sync() without a gate leaves the navigator's pages
  // alone.
  if (covered == covered_) return;
  covered_ = covered;
  if (covered) {
    // The pages go with the navigation they stood in.
    main_.replaceAll(std::make_unique<PageRoute>(std::make_unique<Gtk::Box>()));
  } else {
    main_.replaceAll(std::make_unique<PageRoute>(Pages::build(PageKey::splash, {.from = &main_})));
  }
}

}  // namespace zelvo::ui
