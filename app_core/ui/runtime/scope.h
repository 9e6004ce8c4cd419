#pragma once

#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "core/util/scoped_connection.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

namespace scope_detail {
void attach(Gtk::Widget& host, const char* key, void* scope);
void detach(Gtk::Widget& host, const char* key, void* scope);
// The scope stored under `key` on `from` or its nearest ancestor that has one.
void* nearest(const Gtk::Widget& from, const char* key);
// Runs `onHierarchyChanged` whenever `dependent` is anchored in a window or taken out of one.
sigc::connection watchHierarchy(Gtk::Widget& dependent, std::function<void()> onHierarchyChanged);
// Clears `*host` when the host widget is finalized, so a scope never touches a dead widget.
void trackHost(Gtk::Widget& host, Gtk::Widget** slot);
void untrackHost(Gtk::Widget& host, Gtk::Widget** slot);
}  // namespace scope_detail

// A value a widget publishes to every widget below it, found by walking up the widget's ancestors. `Tag` tells
// scopes of the same value type apart. Dependents (ScopeWatch) hear when the value changes; readers do not.
// A scope lives no longer than its host (usually it is a member of the host).
template <class Tag, class T>
class Scope {
 public:
  using Value = T;

  Scope(Gtk::Widget& host, T value) : host_(&host), value_(std::move(value)) {
    scope_detail::attach(host, key(), this);
    scope_detail::trackHost(host, &host_);
  }
  ~Scope() {
    if (host_) {
      scope_detail::untrackHost(*host_, &host_);
      scope_detail::detach(*host_, key(), this);
    }
    gone_.emit();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  const T& value() const { return value_; }

  // Sets the value; dependents hear of it only when it differs from the old one.
  void update(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    notifyDependents();
  }

  static Scope* nearest(const Gtk::Widget& from) { return static_cast<Scope*>(scope_detail::nearest(from, key())); }

  // The nearest value without becoming a dependent, or null when no scope of this kind lies above.
  static const T* read(const Gtk::Widget& from) {
    const Scope* scope = nearest(from);
    return scope ? &scope->value_ : nullptr;
  }

  [[nodiscard]] ScopedConnection addDependent(std::function<void()> onChange) {
    return sigc::connection(changed_.connect(std::move(onChange)));
  }
  [[nodiscard]] ScopedConnection onGone(std::function<void()> gone) {
    return sigc::connection(gone_.connect(std::move(gone)));
  }

 protected:
  void notifyDependents() { changed_.emit(); }

 private:
  static const char* key() { return typeid(Scope).name(); }

  Gtk::Widget* host_;
  T value_;
  sigc::signal<void()> changed_;
  sigc::signal<void()> gone_;
};

// A widget's dependency on the nearest scope of kind S. The scope is looked up again whenever the widget is
// anchored in a window or taken out of one; `onChange` runs when another scope (or none) takes the place of the
// one found before, and whenever that scope tells its dependents of a change. Scopes are made with their hosts,
// before the widgets below are anchored: a scope added above an anchored dependent is found at its next anchoring.
template <class S>
class ScopeWatch {
 public:
  ScopeWatch(Gtk::Widget& dependent, std::function<void()> onChange)
      : state_(std::make_unique<State>(dependent, std::move(onChange))) {
    state_->resolve(false);
    state_->hierarchy = scope_detail::watchHierarchy(dependent, [state = state_.get()] { state->resolve(true); });
  }

  // The scope the dependent depends on, or null.
  S* scope() const { return state_->current; }
  const typename S::Value* value() const {
    S* found = scope();
    return found ? &found->value() : nullptr;
  }

 private:
  struct State {
    State(Gtk::Widget& widget, std::function<void()> changed) : dependent(widget), onChange(std::move(changed)) {}
    void resolve(bool tell) {
      S* found = S::nearest(dependent);
      if (found == current) return;
      current = found;
      changes = found ? found->addDependent([this] { onChange(); }) : ScopedConnection{};
      gone = found ? found->onGone([this] {
        current = nullptr;
        changes.disconnect();
      })
                   : ScopedConnection{};
      if (tell) onChange();
    }
    Gtk::Widget& dependent;
    std::function<void()> onChange;
    S* current = nullptr;
    ScopedConnection changes;
    ScopedConnection gone;
    ScopedConnection hierarchy;
  };
  std::unique_ptr<State> state_;
};

}  // namespace zelvo::ui
