/*
 * Sets a warning mark beside a wrapping text and pins the mark to the top, so it stays with the
 * first line when the text runs over several.
 */
#include "ui/screens/auth/problem_line.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

ProblemLine::ProblemLine(const std::string& text)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), icon_(icons::warningMark, 17, AppColors::warning()), text_(text) {
  icon_.set_valign(Gtk::ALIGN_START);
  icon_.set_margin_top(1);
  text_.set_line_wrap(true);
  text_.set_xalign(0);
  applyTextStyle(text_, AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}));
  pack_start(icon_, false, false);
  pack_start(text_, true, true);
}

// The children are members and die before the Gtk::Box base, so they leave the container first.
ProblemLine::~ProblemLine() {
  remove(text_);
  remove(icon_);
}

}  // namespace zelvo::ui
