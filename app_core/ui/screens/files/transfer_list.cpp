// The transfer list at the foot of a phone's file manager.
#include "ui/screens/files/transfer_list.h"

#include <algorithm>

#include "core/files/transfer_summary.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/file_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/text_lines.h"

namespace zelvo::ui {

using files::TransferSummary;
using models::FileTransfer;
using models::TransferState;
using theme::AppColors;
using theme::AppText;

namespace {

// Shows one phone's transfers as a summary line that unfolds into a scrolling list of rows. A
// watch on the app state keeps a copy of those transfers, and a transfer notice for this phone
// leads to rebuild(), as does a tap on the summary through setExpanded(). rebuild() hides the
// whole widget when there is nothing to sum up, otherwise renews the summary and, while expanded,
// either moves the progress of the rows it has or builds them again. For that choice rows_ and
// built_ must stay in step: same length, same order. Cancel and Retry in a row go to the files
// store, not back to the list.
constexpr int kSummaryMeterWidth = 120;
constexpr double kListShare = 0.3;  // of the window's height, then it scrolls

// The check mark after the switch serves done and also covers a value outside the enum.
const IconSpec& summaryIcon(TransferSummary::Mark mark) {
  switch (mark) {
    case TransferSummary::Mark::running:
      return icons::arrowUpFromLine;
    case TransferSummary::Mark::failed:
      return icons::warningMark;
    case TransferSummary::Mark::done:
      break;
  }
  return icons::checkMark;
}

}  // namespace

// One transfer: its direction, name and progress or outcome, and what can be done about it.
class TransferList::Row : public Gtk::Box {
 public:
  // The state picks the row's parts once: a meter while in progress and a line of text otherwise,
  // a check mark when done and a button otherwise. A row can't change state later; rebuild()
  // replaces it and only progress moves in place.
  Row(AppState* state, const std::string& phoneId, FilesStore::TransferRow row, const FileTransfer& shown,
      bool divided)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
        divided_(divided),
        direction_(shown.direction == models::TransferDirection::fromPhone ? icons::arrowDownToLine
                                                                             : icons::arrowUpFromLine,
                   18, AppColors::textSecondary()) {
    set_app_paintable(true);
    set_margin_start(16);
    set_margin_end(16);
    direction_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(direction_, Gtk::PACK_SHRINK);
    setTextLines(name_, shown.name, AppText::label().withColor(AppColors::textPrimary()));
    lines_.pack_start(name_, Gtk::PACK_SHRINK);
    lines_.set_valign(Gtk::ALIGN_CENTER);
    lines_.set_margin_top(10);
    lines_.set_margin_bottom(10);
    if (shown.state == TransferState::inProgress) {
      meter_ = std::make_unique<MeterBar>(MeterBar::Options{.value = shown.progress, .height = 3});
      lines_.pack_start(*meter_, Gtk::PACK_SHRINK);
    } else {
      const bool failed = shown.state == TransferState::failed;
      setTextLines(detail_, files::transferRowLine(shown),
                AppText::caption().withColor(failed ? AppColors::error() : AppColors::textMuted()), failed ? 2 : 1);
      lines_.pack_start(detail_, Gtk::PACK_SHRINK);
    }
    pack_start(lines_, Gtk::PACK_EXPAND_WIDGET);
    if (shown.state == TransferState::done) {
      check_ = std::make_unique<AppIcon>(icons::checkMark, 18, AppColors::online());
      check_->set_valign(Gtk::ALIGN_CENTER);
      pack_start(*check_, Gtk::PACK_SHRINK);
    } else {
      // Done was handled above, so whatever isn't in progress here gets Retry in the error colour.
      const bool running = shown.state == TransferState::inProgress;
      const theme::Color colour = running ? AppColors::textSecondary() : AppColors::error();
      // Captures copies and nothing of the Row itself. The value of running is fixed at this
      // point, which holds because a change of state brings a new row.
      auto act = [state, phoneId, row, running] {
        if (!state) return;
        if (running) {
          state->files().cancelTransfer(phoneId, row);
        } else {
          state->files().retryTransfer(row);
        }
      };
      action_ = std::make_unique<AppTextButton>(AppTextButton::Options{
          .label = running ? "Cancel" : "Retry",
          .onTap = std::move(act),
          .color = colour,
          .style = AppText::labelStrong().withColor(colour),
      });
      action_->set_valign(Gtk::ALIGN_CENTER);
      pack_start(*action_, Gtk::PACK_SHRINK);
    }
    show_all();
  }

  // Rows without a meter ignore this, so rebuild() can call it on every row without looking at the
  // state.
  void setProgress(double progress) {
    if (meter_) meter_->setValue(progress);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    if (divided_) {
      cairo_t* cr = canvas->cobj();
      setSourceColor(cr, AppColors::divider());
      // Inset by 16 at both ends of the row's own allocation and one pixel high at its bottom: a
      // row 400 wide gets a rule from x = 16 to 384.
      cairo_rectangle(cr, 16, get_allocated_height() - 1, get_allocated_width() - 32, 1);
      cairo_fill(cr);
    }
    return Gtk::Box::on_draw(canvas);
  }

 private:
  bool divided_;
  AppIcon direction_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label name_;
  Gtk::Label detail_;
  std::unique_ptr<MeterBar> meter_;
  std::unique_ptr<AppIcon> check_;
  std::unique_ptr<AppTextButton> action_;
};

TransferList::TransferList(std::string phoneId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), phoneId_(std::move(phoneId)) {
  set_app_paintable(true);
  summaryIcon_ = std::make_unique<AppIcon>(icons::checkMark, 16, AppColors::accent());
  meter_ = std::make_unique<MeterBar>(MeterBar::Options{.height = 4});
  meter_->set_size_request(kSummaryMeterWidth, -1);
  meter_->set_valign(Gtk::ALIGN_CENTER);
  chevron_ = std::make_unique<AppIcon>(icons::chevronUp, 16, AppColors::textSecondary());
  summaryIcon_->set_valign(Gtk::ALIGN_CENTER);
  chevron_->set_valign(Gtk::ALIGN_CENTER);
  summaryText_.set_valign(Gtk::ALIGN_CENTER);
  summaryLine_.set_margin_start(16);
  summaryLine_.set_margin_end(16);
  summaryLine_.set_margin_top(10);
  summaryLine_.set_margin_bottom(10);
  summaryLine_.pack_start(*summaryIcon_, Gtk::PACK_SHRINK);
  summaryLine_.pack_start(summaryText_, Gtk::PACK_SHRINK);
  summaryLine_.pack_start(*meter_, Gtk::PACK_SHRINK);
  summaryLine_.pack_end(*chevron_, Gtk::PACK_SHRINK);
  summary_ = std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this] { setExpanded(!expanded_); },
      .semanticLabel = std::string(files::kShowTransfers),
  });
  summary_->add(summaryLine_);
  pack_start(*summary_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Lets the list take the height its rows need, up to the limit that fitListHeight() sets; past
  // that it scrolls.
  scroller_.set_propagate_natural_height(true);
  scroller_.add(list_);
  pack_start(scroller_, Gtk::PACK_SHRINK);
  // Has to come before set_no_show_all(true), because GTK's show_all() does nothing on a widget
  // with that flag and the children would stay hidden.
  show_all();
  // Shown only while there are transfers, whatever shows the page around it.
  set_no_show_all(true);
  watch_.emplace(AppScope::select<FilesChanged>(
      *this, [](AppState& state) -> EventStream<FilesChanged>& { return state.files().changes(); },
      [phone = phoneId_](AppState& state) {
        Shown shown;
        // Pairs the handle, which cancel and retry need, with a copy of the transfer as it stands
        // now.
        for (const FilesStore::TransferRow& row : state.files().transfersFor(phone)) shown.emplace_back(row, *row);
        return shown;
      },
      [this] { rebuild(); },
      [phone = phoneId_](const FilesChanged& change) {
        // Session ends speak for every phone at once.
        return change.topic == FilesChanged::Topic::transfers && (change.phoneId.empty() || change.phoneId == phone);
      }));
  // Settles whether the widget is visible at all, which the show_all() above left switched on.
  rebuild();
}

TransferList::~TransferList() = default;

// Returns a reference in both cases, so the empty list is static: before the watch exists or has a
// value, callers still get something that outlives the call.
const TransferList::Shown& TransferList::shown() const {
  static const Shown kNone;
  const Shown* value = watch_ ? watch_->value() : nullptr;
  return value ? *value : kNone;
}

void TransferList::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  rebuild();
}

// Runs for each accepted notice and each fold or unfold. The summary is renewed every time, the
// rows only when they have to be.
void TransferList::rebuild() {
  ++rebuilds_;
  const Shown& transfers = shown();
  std::vector<FileTransfer> values;
  for (const auto& [row, value] : transfers) values.push_back(value);
  const std::optional<TransferSummary> summary = files::summarizeTransfers(values);
  set_visible(summary.has_value());
  if (!summary) {
    clearRows();
    return;
  }

  summaryIcon_->setSpec(summaryIcon(summary->mark));
  summaryIcon_->setColor(summary->inErrorColour ? AppColors::error() : AppColors::accent());
  setTextLines(summaryText_, summary->text, AppText::label().withColor(AppColors::textPrimary()));
  // A summary without a fraction hides the meter, which then keeps its old value unseen.
  meter_->set_visible(summary->fraction.has_value());
  if (summary->fraction) meter_->setValue(*summary->fraction);
  chevron_->setSpec(expanded_ ? icons::chevronDown : icons::chevronUp);
  // Starts from the current options so that the tap handler survives; only the spoken label
  // changes.
  PressScale::Options options = summary_->options();
  options.semanticLabel = std::string(expanded_ ? files::kHideTransfers : files::kShowTransfers);
  summary_->setOptions(std::move(options));

  scroller_.set_visible(expanded_);
  // Folding drops the rows and empties built_, so the next unfolding builds them from the values
  // of that moment.
  if (!expanded_) {
    clearRows();
    return;
  }
  std::vector<std::pair<FilesStore::TransferRow, TransferState>> wanted;
  for (const auto& [row, value] : transfers) wanted.emplace_back(row, value.state);
  // Compares handles and states in order. If one transfer goes from 0.4 to 0.6 the lists are equal
  // and its meter just moves, which keeps a button alive under the pointer; if it finishes, they
  // differ and the rows are built again.
  if (wanted == built_) {
    // The same transfers in the same states: only their progress moved.
    for (std::size_t i = 0; i < transfers.size(); ++i) rows_[i]->setProgress(transfers[i].second.progress);
    return;
  }
  // Must precede the assignment to built_, since clearRows() empties that too.
  clearRows();
  ++rowBuilds_;
  built_ = std::move(wanted);
  AppState* state = AppScope::read(*this);
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    // The last row gets no rule: of three rows, those at index 0 and 1 are divided.
    auto row = std::make_unique<Row>(state, phoneId_, transfers[i].first, transfers[i].second, i + 1 < transfers.size());
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    rows_.push_back(std::move(row));
  }
  // Sets the limit for the new rows now instead of waiting for the next allocation.
  fitListHeight();
}

// The rows belong to rows_, not to the box, so they leave the box before they are destroyed.
// built_ goes with them, or a later rebuild() could match it and index rows that no longer exist.
void TransferList::clearRows() {
  for (auto& row : rows_) list_.remove(*row);
  rows_.clear();
  built_.clear();
}

void TransferList::fitListHeight() {
  const Gtk::Widget* window = get_toplevel();
  // Outside a window get_toplevel() returns the topmost ancestor, which needn't be a window, hence
  // the second test.
  const int height = window && window->get_is_toplevel() ? window->get_allocated_height() : 0;
  // A height of 1 or less means the window has no real size yet; the limit stays as it was until a
  // later allocation.
  if (height <= 1) return;
  // Rounds down and stays at least 1: a window 805 high gives 241.
  const int most = std::max(1, static_cast<int>(height * kListShare));
  // This also runs during allocation, so the limit is touched only when it differs, to avoid
  // asking for another layout each time.
  if (scroller_.get_max_content_height() != most) scroller_.set_max_content_height(most);
}

// Keeps the limit in proportion when the window is resized.
void TransferList::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  fitListHeight();
}

// The ground is painted first, then the base class draws the children over it.
bool TransferList::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintBarGround(canvas->cobj(), get_allocated_width(), AppColors::surface1());
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
