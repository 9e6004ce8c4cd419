#pragma once

#include <gtkmm/bin.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "core/models/app_release.h"
#include "core/state/releases_store.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class Navigator;

// One gate: either its inner view, or a screen of its own in the inner view's place.
class Gate : public Gtk::Bin {
 public:
  // Which screen stands in the inner view's place; a new kind gets a new screen. None lets the inner view through.
  using Kind = std::optional<int>;
  using Choose = std::function<Kind(AppState&)>;
  using Build = std::function<std::unique_ptr<Gtk::Widget>(int kind)>;

  Gate(const char* name, Gtk::Widget& inner, Choose choose, Build build);
  ~Gate() override;

  Kind choose(AppState& state) const { return choose_(state); }
  Kind shown() const { return shown_; }
  // The gate's own screen while it stands, else null.
  Gtk::Widget* screen() const { return screen_.get(); }
  // Shows the screen of `kind` (kept when it is the one shown), or the inner view for none.
  void show(Kind kind);

 private:
  Gtk::Widget& inner_;
  Choose choose_;
  Build build_;
  Kind shown_;
  std::unique_ptr<Gtk::Widget> screen_;
  // Screens taken down, destroyed once the handler that took them down has returned.
  std::vector<std::unique_ptr<Gtk::Widget>> retired_;
  ScopedConnection reap_;
};

// The three gates between the root view and the page navigation, outermost first: a build too old to use, an
// account held to support (suspended, or its deletion pending), a signed-in account whose date of birth is missing.
// While any gate stands, the pages inside are taken down; when the last one goes, the navigation starts over from
// its first page, the splash.
class GateStack : public Gtk::Bin {
 public:
  enum Which { update, supportOnly, dateOfBirth };
  // The support-only gate's kinds.
  static constexpr int kSuspended = 0;
  static constexpr int kDeletionPending = 1;

  explicit GateStack(Navigator& main);
  ~GateStack() override;

  Gate& gate(Which which) { return *gates_[which]; }
  // The outermost gate standing, or none.
  std::optional<Which> standing() const;

 private:
  using ReleaseFacts = std::tuple<bool, std::optional<models::AppRelease>>;
  void sync();

  Navigator& main_;
  std::array<std::unique_ptr<Gate>, 3> gates_;
  bool covered_ = false;
  using Kinds = std::array<Gate::Kind, 3>;
  Kinds kindsOf(AppState& state) const;
  std::optional<AppScope::Selected<AccountChanged, Kinds>> accountWatch_;
  std::optional<SessionWatch<Kinds>> sessionWatch_;
  std::optional<AppScope::Selected<ReleasesChanged, ReleaseFacts>> releaseWatch_;
};

}  // namespace zelvo::ui
