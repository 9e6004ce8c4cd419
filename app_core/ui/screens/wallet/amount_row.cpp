/*
 * Shows the preset top-up amounts as a grid of chips, three to a row, with at most one marked when
 * the presets differ. A tap only reports its cents through the callback; the mark moves when the
 * owner calls setChosen(), which gives every chip its new state. A chip whose state changes keeps
 * its former look and runs a short animation, and each step redraws it as a blend of the two
 * looks.
 */
#include "ui/screens/wallet/amount_row.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "core/animation/animation_controller.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/fmt.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using namespace std::chrono_literals;
using theme::AppColors;
using theme::Color;

namespace {

constexpr int kChipHeight = 56;
constexpr int kChipGap = 8;
constexpr double kChipRadius = 14;

struct ChipLook {
  Color fill;
  Color border;
  double borderWidth;
  Color ink;
};

theme::TextStyle amountStyle(Color ink) {
  return theme::AppText::bodyFace(600, 15, 20, {.tabular = true}).withColor(ink);
}

// Gives one end of the fade; paint() blends two of these by the animation's value.
ChipLook lookOf(bool selected) {
  if (selected) return {AppColors::accentSubtleSolid(), AppColors::accent(), 1.5, AppColors::accent()};
  return {AppColors::surface1(), AppColors::border(), 1, AppColors::textPrimary()};
}

}  // namespace

// One preset: its amount centred in tabular figures; a change of selection fades between the two looks.
class AmountRow::Chip : public PressScale {
 public:
  // The animation starts at its end value and both states are equal, so a new chip appears in its
  // final look without a fade. The width is measured with an arbitrary ink, since colour doesn't
  // affect it, and the 24 extra pixels leave 12 on each side.
  Chip(std::int64_t cents, bool selected, std::function<void()> onTap)
      : PressScale(surface(cents, selected, std::move(onTap))),
        text_(Fmt::priceCents(cents)),
        selected_(selected),
        previous_(selected),
        face_(
            [this](int& w, int& h) {
              w = layoutWidth(lineLayout(face_, text_, amountStyle(AppColors::textPrimary()))) + 24;
              h = kChipHeight;
            },
              [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) { paint(canvas, w, h); }) {
    face_.set_hexpand(true);
    face_.set_halign(Gtk::ALIGN_FILL);
    add(face_);
    face_.show();
    change_ = makeAnimation(face_, {.duration = 120ms, .value = 1.0});
    changeConnection_ = change_->onValue([this] { face_.queue_draw(); });
  }

  bool selected() const { return selected_; }
  void setSelected(bool selected) {
    // The owner may set the same choice again on every rebuild; returning here keeps that from
    // restarting the fade.
    if (selected == selected_) return;
    previous_ = selected_;
    selected_ = selected;
    change_->forward(0.0);
    // Changes a copy of the current options, so the tap callback and the label stay as they were.
    PressScale::Options now = options();
    now.selected = selected;
    setOptions(std::move(now));
  }

 private:
  static PressScale::Options surface(std::int64_t cents, bool selected, std::function<void()> onTap) {
    return {.onTap = std::move(onTap),
            .semanticLabel = Fmt::priceCents(cents),
            .selected = selected,
            .inExclusiveGroup = true,
            .focusRadius = kChipRadius};
  }

  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
    cairo_t* cr = canvas->cobj();
    const double t = change_->value();
    const ChipLook before = lookOf(previous_);
    const ChipLook after = lookOf(selected_);
    // Halfway from unselected to selected, t is 0.5 and the line is 1 + (1.5 - 1) * 0.5 = 1.25
    // wide.
    const double stroke = before.borderWidth + (after.borderWidth - before.borderWidth) * t;
    if (w <= 2 * stroke || h <= 2 * stroke) return;
    // Cairo centres a line on its path, so the path is inset by half the stroke to keep the border
    // within the widget.
    roundedRectangle(cr, stroke / 2, stroke / 2, w - stroke, h - stroke,
                     std::min({kChipRadius, (w - stroke) / 2, (h - stroke) / 2}));
    setSourceColor(cr, mixColor(before.fill, after.fill, t));
    // Keeps the path, which the stroke below uses again.
    cairo_fill_preserve(cr);
    setSourceColor(cr, mixColor(before.border, after.border, t));
    cairo_set_line_width(cr, stroke);
    cairo_stroke(cr);
    auto layout = lineLayout(face_, text_, amountStyle(mixColor(before.ink, after.ink, t)));
    showLayoutFitted(cr, layout, w, (h - layoutHeight(layout)) / 2);
  }

  std::string text_;
  bool selected_;
  bool previous_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> change_;  // 0 … 1 from the previous look to the current
  ScopedConnection changeConnection_;
};

AmountRow::AmountRow(std::optional<std::int64_t> chosenCents, std::function<void(std::int64_t)> onPicked)
    : chosen_(chosenCents) {
  set_name("amount-row");
  set_row_spacing(kChipGap);
  set_column_spacing(kChipGap);
  set_column_homogeneous(true);
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const std::int64_t cents = models::kTopUpPresetCents[i];
    chips_[i] = std::make_unique<Chip>(cents, chosen_ == cents, [onPicked, cents] {
      if (onPicked) onPicked(cents);
    });
    chips_[i]->set_hexpand(true);
    chips_[i]->set_halign(Gtk::ALIGN_FILL);
    // Index 4 goes to column 1 of row 1, as 4 % 3 = 1 and 4 / 3 = 1.
    attach(*chips_[i], static_cast<int>(i % 3), static_cast<int>(i / 3));
    chips_[i]->show();
  }
}

AmountRow::~AmountRow() = default;

// With no value no preset matches, so every chip is cleared. The callback isn't called from here,
// so the owner can use this inside its own handler.
void AmountRow::setChosen(std::optional<std::int64_t> cents) {
  chosen_ = cents;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    chips_[i]->setSelected(chosen_ == models::kTopUpPresetCents[i]);
  }
}

std::optional<std::size_t> AmountRow::selectedIndex() const {
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    if (chips_[i]->selected()) return i;
  }
  return std::nullopt;
}

// at() throws std::out_of_range for an index past the last chip.
PressScale& AmountRow::chip(std::size_t index) { return *chips_.at(index); }

}  // namespace zelvo::ui
