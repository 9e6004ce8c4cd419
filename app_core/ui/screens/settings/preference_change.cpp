/*
 * Sends one preference edit through the app state, reports a refusal, and paints the note box of
 * settings pages. The save suspends, so the widget it started from is looked up again before a
 * toast is shown on it. An ApiException ends here, while other exceptions pass on to whoever
 * awaits the task.
 */
#include "ui/screens/settings/preference_change.h"

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

Task<void> changePreferences(Gtk::Widget* shownFrom, std::function<void(models::Preferences&)> change) {
  AppState* state = shownFrom ? AppScope::read(*shownFrom) : nullptr;
  if (!state) co_return;
  // Set up before the save suspends, because the page may be closed by the time a refusal arrives.
  WidgetWatch watch(shownFrom);
  try {
    co_await state->preferences().updatePreferences(std::move(change));
  } catch (const api::ApiException& error) {
    Gtk::Widget* still = watch.shown();
    if (still && Navigator::inActiveRoute(*still)) Toast::show(*still, "Couldn't save: " + error.message(), Toast::warning());
  }
}

NotKeptNote::NotKeptNote(const std::string& text) {
  label_.set_text(text);
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  applyTextStyle(label_, AppText::bodyFace(400, 12.5, 18, {.color = AppColors::textSecondary()}));
  label_.set_margin_start(14);
  label_.set_margin_end(14);
  label_.set_margin_top(12);
  label_.set_margin_bottom(12);
  pack_start(label_, true, true);
  show_all();
}

bool NotKeptNote::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The half-pixel inset puts the one-pixel border on whole pixels: a box 200 wide is outlined
  // from 0.5 to 199.5.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 12);
  setSourceColor(cr, AppColors::surface1());
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The base class draws last, so the label lands on top of the fill.
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
