#pragma once

#include "core/theme/color.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// The ground colour a panel publishes to what lies inside it, so that knockouts and edge fades blend with the
// panel rather than the window's page colour.
class PanelGround {
 public:
  using ColorScope = Scope<PanelGround, theme::Color>;

  PanelGround(Gtk::Widget& host, theme::Color color) : scope_(host, color) {}

  theme::Color color() const { return scope_.value(); }
  void setColor(theme::Color color) { scope_.update(color); }

  // The colour of the nearest ground above `from`, else the palette's page colour.
  static theme::Color pageOf(const Gtk::Widget& from);

 private:
  ColorScope scope_;
};

}  // namespace zelvo::ui
