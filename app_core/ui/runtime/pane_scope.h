#pragma once

#include <gtkmm/bin.h>

#include <optional>

#include "core/util/scoped_connection.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// Publishes the width of a pane to the page inside it, so pages size themselves by the pane, not the window.
// The width follows the pane's allocation; dependents hear only when it differs from the last one, and after
// the layout pass rather than inside it.
class PaneScope : public Gtk::Bin {
 public:
  using WidthScope = Scope<PaneScope, double>;
  using Watch = ScopeWatch<WidthScope>;

  PaneScope();
  ~PaneScope() override;

  double width() const { return scope_.value(); }
  void setWidth(double width) { scope_.update(width); }

  // The width of the nearest pane above `from`, or none.
  static std::optional<double> widthOf(const Gtk::Widget& from);
  // The pane width above `from`, or the width of its window when no pane lies above.
  static std::optional<double> widthOrWindowOf(const Gtk::Widget& from);
  // Makes `dependent` hear of width changes of the nearest pane.
  [[nodiscard]] static Watch watch(Gtk::Widget& dependent, std::function<void()> onChange) {
    return Watch(dependent, std::move(onChange));
  }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  WidthScope scope_{*this, 0.0};
  ScopedConnection pendingWidth_;
};

}  // namespace zelvo::ui
