/*
 * Looks up a widget's page colour through ColorScope, falling back to the palette's background.
 */
#include "ui/theme/panel_ground.h"

#include "core/theme/app_colors.h"

namespace zelvo::ui {

theme::Color PanelGround::pageOf(const Gtk::Widget& from) {
  const theme::Color* ground = ColorScope::read(from);
  return ground ? *ground : theme::AppColors::bg();
}

}  // namespace zelvo::ui
