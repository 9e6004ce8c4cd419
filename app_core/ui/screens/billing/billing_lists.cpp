/*
 * Builds two billing pages, the wallet's activity and one phone's invoices, together with the
 * sheet that picks their custom day range. Each page loads in a coroutine, stores the result and
 * calls its rebuild(), which empties the body, adds chips and rows through the shared
 * BillingListPage helpers and hands the old widgets over for later destruction. A rebuild must
 * therefore start with clearBody() and end with finishBody(). Period, custom range and the running
 * download live in the base page, so a tap changes that state and rebuilds instead of editing
 * widgets. Coroutines check their watch on the page before using it after a wait.
 */
#include "ui/screens/billing/billing_lists.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <utility>

#include "core/api/api_exception.h"
#include "core/billing/invoice_page_rules.h"
#include "core/models/date_bounds.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/list_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/fmt.h"
#include "ui/app/pages.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/route.h"
#include "ui/screens/billing/invoice_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/bounded_calendar.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/swipe_row.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using billing::DayRange;
using billing::InvoicePeriod;
using theme::AppColors;
using theme::AppText;

namespace {

DateBounds boundsOfRange(const DayRange& range) { return DateBounds{range.first, range.last}; }

// Today's date in the local time zone by the widget's clock, with the time of day left out so that
// it serves as a plain day.
CivilTime todayOn(const Gtk::Widget& widget) {
  const CivilTime now = TimeZone::local().civil(clockOf(widget).now());
  return CivilTime{.year = now.year, .month = now.month, .day = now.day};
}

std::string longDayText(const CivilTime& day) {
  // Noon stands for the day because midnight can be skipped or repeated where the clocks change,
  // while 12:00 stays well inside the date.
  const TimeZone zone = TimeZone::local();
  return Fmt::dateLong(zone.instant(CivilTime{.year = day.year, .month = day.month, .day = day.day, .hour = 12}), zone);
}

// A failed read of the activity leaves what the wallet holds.
Task<void> readWalletActivity(WalletStore* wallet) {
  try {
    co_await wallet->loadWalletActivity();
  } catch (const api::ApiException& error) {
    // Cancellation has to travel on so that the awaiting load stops too; other API errors end
    // here.
    if (error.isCancelled()) throw;
  }
}

}  // namespace

// ---- The range sheet

DayRangeSheet::DayRangeSheet(std::string title, DayRange bounds, DayRange start)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), range_(start) {
  setPlainText(title_, title, AppText::displayFace(700, 20, 26).withColor(AppColors::textPrimary()), true);
  title_.set_xalign(0);
  pack_start(title_, false, false);
  pack_start(ends_, false, false);
  calendar_ = std::make_unique<BoundedCalendar>(BoundedCalendar::Options{
      .bounds = boundsOfRange(bounds), .start = range_.first, .onPicked = [this](CivilTime day) { picked(day); }});
  calendar_->showDay(range_.first);
  pack_start(*calendar_, true, true);
  cancel_ = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Cancel", .onPressed = [this] { popModal(*this); }, .expand = true});
  ok_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "Show", .onPressed = [this] { confirm(); }, .height = 48, .expand = true});
  buttons_.pack_start(*cancel_, true, true);
  buttons_.pack_start(*ok_, true, true);
  pack_start(buttons_, false, false);
  refreshEnds();
  show_all();
}

DayRangeSheet::~DayRangeSheet() = default;

// Chooses which end the next calendar tap sets and moves the calendar to that end's present day.
void DayRangeSheet::editStart(bool start) {
  editingStart_ = start;
  calendar_->showDay(start ? range_.first : range_.last);
  refreshEnds();
}

// Keeps first <= last by dragging the other end along. With 3 to 10 March and the start being
// edited, a tap on 12 March gives 12 to 12 March; with the end being edited, a tap on 1 March
// gives 1 to 1 March. The edited end stays the same after a tap.
void DayRangeSheet::picked(const CivilTime& day) {
  if (editingStart_) {
    range_.first = day;
    if (compareDays(range_.last, day) < 0) range_.last = day;
  } else {
    range_.last = day;
    if (compareDays(day, range_.first) < 0) range_.first = day;
  }
  refreshEnds();
}

// Makes both chips anew, since their labels carry the dates and their selection follows
// editingStart_. The old ones leave the box here but stay owned until retireLater() takes them.
void DayRangeSheet::refreshEnds() {
  for (Gtk::Widget* child : ends_.get_children()) ends_.remove(*child);
  std::unique_ptr<AppChip> from = std::make_unique<AppChip>(AppChip::Options{
      .label = "From " + longDayText(range_.first), .selected = editingStart_, .onTap = [this] { editStart(true); }});
  std::unique_ptr<AppChip> to = std::make_unique<AppChip>(AppChip::Options{
      .label = "To " + longDayText(range_.last), .selected = !editingStart_, .onTap = [this] { editStart(false); }});
  ends_.pack_start(*from, false, false);
  ends_.pack_start(*to, false, false);
  ends_.show_all();
  // The old chips may be running the tap that brought us here.
  std::vector<std::unique_ptr<Gtk::Widget>> old;
  // Both are empty on the first call, from the constructor.
  if (from_) old.push_back(std::move(from_));
  if (to_) old.push_back(std::move(to_));
  retireLater(std::move(old));
  from_ = std::move(from);
  to_ = std::move(to);
}

// Closes the sheet with the range as its answer; Cancel closes it without one, which _pickCustom()
// reads as no choice.
void DayRangeSheet::confirm() { popModal(*this, range_); }

// ---- What both lists share

BillingListPage::BillingListPage(std::string pickerTitle) : pickerTitle_(std::move(pickerTitle)) {
  // Rows take their colours when they are built, so a new palette needs a full rebuild. It waits
  // for the next idle, by which time the page may have gone, hence the watch.
  paletteWatch_ = onPaletteChanged([this] {
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      if (alive) rebuild();
    });
  });
}

BillingListPage::~BillingListPage() {
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  rows_.clear();
  while (!parts_.empty()) parts_.pop_back();
}

void BillingListPage::choosePeriod(InvoicePeriod period) {
  // The custom period takes effect once a range has been picked, so period_ and the list stay as
  // they are while the sheet is open.
  if (period == InvoicePeriod::custom) {
    spawn("billing", "custom range", _pickCustom());
    return;
  }
  period_ = period;
  rebuild();
}

// Worked out on each call rather than stored, so the period follows today's date when the page is
// rebuilt on a later day.
std::optional<DayRange> BillingListPage::range() const { return billing::periodRange(period_, custom_, todayOn(*this)); }

Task<void> BillingListPage::_pickCustom() {
  const AliveWatch alive = alive_.watch();
  const CivilTime today = todayOn(*this);
  const DayRange bounds = billing::pickableDays(today);
  const DayRange start = billing::pickerStart(custom_, today);
  // The builder refers to locals by reference; they live in this coroutine's frame, which lasts
  // until the sheet has closed.
  auto closed = showAppSheet<DayRange>(*this, [&] {
    return std::make_unique<AppSheet>(std::make_unique<DayRangeSheet>(pickerTitle_, bounds, start));
  });
  const std::optional<DayRange> picked = co_await std::move(closed);
  // Nothing picked leaves the earlier period and range in force. `alive` must be tested first,
  // since stillShown() already uses the page.
  if (!picked || !(alive && stillShown())) co_return;
  // The picked range may come back shortened; the toast tells the person so, and the shortened
  // range is the one stored and shown on the chip.
  const billing::KeptRange kept = billing::keptToThreeMonths(*picked);
  if (kept.cut) Toast::show(*this, billing::kRangeCut, {.icon = &icons::clock});
  custom_ = kept.range;
  period_ = InvoicePeriod::custom;
  rebuild();
}

// One download at a time for the page: while downloadingId_ is set, a further request is dropped.
// The invoice is taken by value because the rebuild below replaces the row that asked.
Task<void> BillingListPage::_download(api::ApiInvoice invoice) {
  if (downloadingId_) co_return;
  const AliveWatch alive = alive_.watch();
  downloadingId_ = invoice.id();
  rebuild();
  // The save says how it ended itself; the row only stops turning.
  co_await saveInvoicePdf(*this, std::move(invoice));
  if (!alive) co_return;
  // Cleared even when another route is on top, since a leftover id would turn away later
  // downloads.
  downloadingId_.reset();
  if (stillShown()) rebuild();
}

std::vector<std::string> BillingListPage::rowKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, row] : rows_) keys.push_back(key);
  return keys;
}

// Null has two meanings here: no row has the key, or the row has no invoice and so was stored
// without a swipe row.
SwipeRow* BillingListPage::row(const std::string& key) {
  for (const auto& [name, row] : rows_) {
    if (name == key) return row;
  }
  return nullptr;
}

// The pointer is borrowed from parts_; the next clearBody() forgets it, so look the chip up again
// after a rebuild.
AppChip* BillingListPage::chip(const std::string& label) {
  auto found = chips_.find(label);
  return found == chips_.end() ? nullptr : found->second;
}

// First half of a rebuild. Widgets leave the body but move to old_ instead of being destroyed,
// because one of them may be running the tap that led here. rows_ and chips_ hold bare pointers
// into parts_ and must be emptied along with it.
void BillingListPage::clearBody() {
  Gtk::Box& sections = body();
  for (Gtk::Widget* child : sections.get_children()) sections.remove(*child);
  for (auto& part : parts_) old_.push_back(std::move(part));
  parts_.clear();
  rows_.clear();
  chips_.clear();
  sentence_.reset();
  spinner_ = false;
}

void BillingListPage::finishBody() {
  body().show_all();
  // A tap on one of the old rows may still be running: they go at the next idle, each group before its rows.
  std::reverse(old_.begin(), old_.end());
  retireLater(std::move(old_));
  // A moved-from vector has no promised content, so it is emptied explicitly before the next
  // clearBody() adds to it.
  old_.clear();
}

// Takes ownership until the next clearBody(). The order of calls matters: keep a child before the
// container that uses it, because destruction runs the other way round. The reference stays good
// as parts_ grows, since the vector holds pointers.
Gtk::Widget& BillingListPage::keep(std::unique_ptr<Gtk::Widget> part) {
  parts_.push_back(std::move(part));
  return *parts_.back();
}

Gtk::Widget& BillingListPage::add(std::unique_ptr<Gtk::Widget> part, int top) {
  Gtk::Widget& made = keep(std::move(part));
  made.set_margin_top(top);
  body().pack_start(made, false, false);
  return made;
}

// `selectedExtra` is an index into `extra`, and a value outside it selects no chip. Labels are the
// keys of chips_, which all chip lines of a page share, so a repeated label would hide the earlier
// chip from chip().
void BillingListPage::addChips(const std::vector<std::pair<std::string, std::function<void()>>>& extra,
                               int selectedExtra) {
  auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  for (std::size_t i = 0; i < extra.size(); ++i) {
    auto chip = std::make_unique<AppChip>(AppChip::Options{
        .label = extra[i].first, .selected = static_cast<int>(i) == selectedExtra, .onTap = extra[i].second});
    chips_[extra[i].first] = chip.get();
    // Each chip is kept before the line that holds it, so the line is destroyed first.
    line->pack_start(keep(std::move(chip)), false, false);
  }
  add(std::move(line), 12);
}

void BillingListPage::addPeriodChips() {
  std::vector<std::pair<std::string, std::function<void()>>> chips;
  // This order must match the numeric values of InvoicePeriod, because period_ is cast to an index
  // below to mark the selected chip. A new period needs its place in both.
  for (InvoicePeriod period : {InvoicePeriod::quarter, InvoicePeriod::month, InvoicePeriod::custom}) {
    std::string label = period == InvoicePeriod::custom ? billing::customChipLabel(custom_)
                                                        : std::string(billing::periodLabel(period));
    chips.emplace_back(std::move(label), [this, period] { choosePeriod(period); });
  }
  addChips(chips, static_cast<int>(period_));
}

void BillingListPage::addSpinner() {
  // spinner_ and sentence_ record what the body shows at present; clearBody() resets both.
  spinner_ = true;
  auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 22});
  spinner->set_halign(Gtk::ALIGN_CENTER);
  add(std::move(spinner), 48);
}

void BillingListPage::addSentence(const std::string& text) {
  sentence_ = text;
  auto label = std::make_unique<Gtk::Label>();
  label->set_halign(Gtk::ALIGN_CENTER);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  setPlainText(*label, text, AppText::bodyFace(400, 14, 20).withColor(AppColors::textMuted()), true);
  add(std::move(label), 40);
}

// Makes one row and keeps it, but leaves packing to the caller, which passes the result to
// addGroup(). A line without an invoice becomes a plain row with no tap and no swipe actions; one
// with an invoice comes back wrapped in a SwipeRow.
Gtk::Widget& BillingListPage::lineRow(LineRow line) {
  // The handlers below each capture a copy, so they stay valid after `line` has gone and after the
  // page's invoice list is replaced.
  const std::optional<api::ApiInvoice> invoice = line.invoice;
  // With no download running the optional is empty and equals no id.
  const bool saving = invoice && downloadingId_ == invoice->id();
  Gtk::Widget* trailing = nullptr;
  if (saving || !invoice) {
    // An empty place keeps the amounts lined up with the rows that have a spinner or a chevron.
    std::unique_ptr<Gtk::Widget> end;
    if (saving) {
      end = std::make_unique<Spinner>(Spinner::Options{.size = 16});
    } else {
      end = std::make_unique<Gtk::Box>();
    }
    end->set_size_request(16, 16);
    end->set_valign(Gtk::ALIGN_CENTER);
    trailing = &keep(std::move(end));
  }
  // The right end takes one of three forms: a spinner while this invoice is being saved, an empty
  // box without an invoice, otherwise a chevron if the line asks for one.
  SettingsRow::Options options{
      .title = line.title,
      .value = line.value,
      .subtitle = line.subtitle.empty() ? std::nullopt : std::optional<std::string>(line.subtitle),
      .trailing = trailing,
      .chevron = invoice && !saving && line.chevron};
  if (line.valueColor) {
    options.valueStyle = AppText::bodyFace(600, 14, 18, {.tabular = true}).withColor(*line.valueColor);
  }
  if (invoice) options.onTap = [this, invoice] { openInvoicePage(*invoice); };
  Gtk::Widget& made = keep(std::make_unique<SettingsRow>(std::move(options)));
  if (!invoice) {
    made.set_name(line.key);
    // Stored with a null pointer so that rowKeys() still lists the line in its place.
    rows_.emplace_back(line.key, nullptr);
    return made;
  }
  const bool topUp = invoice->kind() == "topup";
  std::optional<SwipeAction> report;
  // Purchases can be reported from either page, a top-up when the line allows it. The wallet page
  // passes false, so its top-up rows have no trailing action.
  if (!topUp || line.reportTopUps) {
    report = SwipeAction{.label = "Report a problem",
                         .icon = &icons::questionCircle,
                         .color = AppColors::warning(),
                         .run = [this, invoice] { reportProblem(*invoice); }};
  }
  SwipeAction save{.label = "Save PDF",
                   .icon = &icons::download,
                   .color = AppColors::accent(),
                   .run = [this, invoice] { spawn("billing", "invoice pdf", _download(*invoice)); }};
  SwipeAction open{.label = topUp ? "Open receipt" : "Open invoice",
                   .icon = topUp ? &icons::wallet : &icons::card,
                   .color = AppColors::textPrimary(),
                   .run = [this, invoice] { openInvoicePage(*invoice); }};
  // The swipe row borrows the settings row by pointer; `made` was kept just before, so it outlives
  // its wrapper.
  auto swipe = std::make_unique<SwipeRow>(SwipeRow::Options{
      .row = &made, .leading = save, .trailing = report, .further = {open}, .swipe = true, .key = line.key});
  rows_.emplace_back(line.key, swipe.get());
  return keep(std::move(swipe));
}

// The group receives bare pointers, so the rows must already be in parts_, as those from lineRow()
// are.
void BillingListPage::addGroup(std::vector<Gtk::Widget*> rows, int top) {
  add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(rows)}), top);
}

void BillingListPage::openInvoicePage(const api::ApiInvoice& invoice) {
  AppState* state = AppScope::read(*this);
  // Without a state there is no scope token to tie the spawned work to, so the tap does nothing.
  if (!state) return;
  spawn("billing", "invoice page", openInvoice(*this, invoice, billing::invoiceContextOf(invoice)),
        state->scope().token());
}

void BillingListPage::reportProblem(const api::ApiInvoice& invoice) {
  Pages::run(ActionKey::reportInvoiceProblem,
             {.from = this, .note = billing::invoiceContextOf(invoice), .invoiceId = invoice.id()});
}

// Uses the page itself, so after a wait it may be called once the watch has shown the page to be
// alive, not before.
bool BillingListPage::stillShown() const { return Navigator::inActiveRoute(*this); }

// ---- The wallet's activity

WalletActivityScreen::WalletActivityScreen(std::optional<std::string> openInvoiceId)
    : BillingListPage("Activity between"), openInvoiceId_(std::move(openInvoiceId)) {
  set_name("wallet-activity-screen");
  // Lets the page itself take the keyboard focus, so that F5 can reach on_key_press_event() when
  // no child has it.
  set_can_focus(true);
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Activity", .onBack = [this] {
                                                                    if (Navigator* navigator = Navigator::of(*this))
                                                                      navigator->maybePop();
                                                                  }});
  setHeader(header_.get());
  // Follows the wallet's own activity list and rebuilds on changes of that topic, so entries can
  // appear before _load() has finished with the invoices.
  activityWatch_.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& state) -> EventStream<WalletChanged>& { return state.wallet().changes(); },
      [](AppState& state) { return state.wallet().walletActivity(); }, [this] { rebuild(); },
      [](const WalletChanged& changed) { return changed.topic == WalletChanged::Topic::activity; }));
  // A touchpad pulled past the top reads again.
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_child())) {
    scroller->signal_edge_overshot().connect([this](Gtk::PositionType edge) {
      if (edge == Gtk::POS_TOP) spawn("billing", "activity", _load());
    });
  }
  // The first read waits for the first frame, while the rebuild() below already fills the page
  // with its chips and whatever the wallet holds.
  afterFirstFrame(*this, alive_.watch(), [this] { spawn("billing", "activity", _load()); });
  rebuild();
}

// The watch calls rebuild(), so it ends here, before the members that rebuild() uses are
// destroyed.
WalletActivityScreen::~WalletActivityScreen() { activityWatch_.reset(); }

bool WalletActivityScreen::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_F5) {
    spawn("billing", "activity", _load());
    return true;
  }
  return BillingListPage::on_key_press_event(event);
}

// Start, F5 and an overshoot at the top all come here; reloading_ makes the extra calls return
// while a read is under way.
Task<void> WalletActivityScreen::_load() {
  AppState* state = AppScope::read(*this);
  if (!state || reloading_) co_return;
  const AliveWatch alive = alive_.watch();
  reloading_ = true;
  // Started before the invoices are asked for, so the two reads overlap, and awaited afterwards so
  // that the rebuild sees both.
  Future<void> activity = started("billing", readWalletActivity(&state->wallet()));
  std::optional<std::vector<api::ApiInvoice>> read;
  try {
    read = co_await state->wallet().invoices();
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
  }
  co_await activity;
  if (!alive) co_return;
  // Cleared before the route check, so a load that ends behind another page does not block the
  // next one.
  reloading_ = false;
  if (!stillShown()) co_return;
  // A failed read leaves `read` empty and the earlier invoices in place, so a refresh that goes
  // wrong does not wipe the list.
  if (read) invoices_ = std::move(read);
  loading_ = false;
  rebuild();
  openAsked();
}

// Opens the invoice the page was asked for, at most once. If the id is not in the list, opened_
// stays false and the next load looks again.
void WalletActivityScreen::openAsked() {
  if (!openInvoiceId_ || opened_ || !invoices_) return;
  for (const api::ApiInvoice& invoice : *invoices_) {
    if (invoice.id() != *openInvoiceId_) continue;
    opened_ = true;
    // Opens at the next idle, after the present load has returned. The invoice is captured by
    // value because invoices_ may be replaced by then, and the page is checked again for the same
    // reason.
    Glib::signal_idle().connect_once([this, alive = alive_.watch(), invoice] {
      if (alive && stillShown()) openInvoicePage(invoice);
    });
    return;
  }
}

void WalletActivityScreen::chooseFilter(billing::ActivityFilter filter) {
  filter_ = filter;
  rebuild();
}

// Merges the wallet's entries with the invoices into lines, then narrows them by filter and period
// into shown_. Both sources may still be missing; each then counts as an empty list.
void WalletActivityScreen::rebuild() {
  clearBody();
  // The filter has three states, mapped to chip positions: none is 0 (All), false is 1 (Phones)
  // and true is 2 (Wallet loads).
  addChips({{"All", [this] { chooseFilter(std::nullopt); }},
            {"Phones", [this] { chooseFilter(false); }},
            {"Wallet loads", [this] { chooseFilter(true); }}},
           !filter_ ? 0 : (*filter_ ? 2 : 1));
  addPeriodChips();

  // The list can be absent at three levels: no watch yet, no value in the watch, or a value whose
  // optional is empty. The first two give null here, the third is tested where the lines are made.
  const std::optional<std::vector<models::WalletEntry>>* entries =
      activityWatch_ && activityWatch_->value() ? activityWatch_->value() : nullptr;
  AppState* state = AppScope::read(*this);
  const Instant now = state ? state->clock().now() : clockOf(*this).now();
  const std::vector<billing::ActivityLine> lines =
      billing::activityLines(entries && *entries ? **entries : std::vector<models::WalletEntry>{},
                             invoices_.value_or(std::vector<api::ApiInvoice>{}), now);
  const std::optional<DayRange> days = range();
  shown_.clear();
  for (const billing::ActivityLine& line : lines) {
    if (billing::activityLineShown(line, filter_) && billing::inPeriod(line.at, days)) shown_.push_back(line);
  }
  // Decided by `lines`, not shown_, so the spinner appears when there is nothing at all to show
  // and a reload keeps its rows. Five lines of which the filter hides all five lead to the
  // sentence about the period, not to the one for an empty wallet.
  if (lines.empty() && loading_) {
    addSpinner();
  } else if (lines.empty()) {
    addSentence(billing::kActivityEmpty);
  } else if (shown_.empty()) {
    addSentence(billing::kActivityNoneInPeriod);
  } else {
    std::vector<Gtk::Widget*> rows;
    for (const billing::ActivityLine& line : shown_) {
      // Money coming in, such as 2500 cents, gets the highlight colour; zero and negative amounts
      // get the normal text colour.
      const theme::Color color = line.amountCents > 0 ? AppColors::online() : AppColors::textPrimary();
      rows.push_back(&lineRow(LineRow{.key = "activity-" + line.id,
                                      .title = line.title,
                                      .subtitle = billing::activityLineSubtitle(line),
                                      .value = billing::activityAmountText(line.amountCents),
                                      .valueColor = color,
                                      .invoice = line.invoice,
                                      .reportTopUps = false}));
    }
    addGroup(std::move(rows), 16);
  }
  finishBody();
}

// ---- A phone's invoices

InvoicesScreen::InvoicesScreen(std::string deviceId, std::string phoneName)
    : BillingListPage("Invoices between"), deviceId_(std::move(deviceId)) {
  set_name("invoices-screen");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Invoices", .subtitle = std::move(phoneName), .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  setHeader(header_.get());
  // Reads after the first frame; until then the rebuild() below shows the chips and the loading
  // state.
  afterFirstFrame(*this, alive_.watch(), [this] { spawn("billing", "invoices", _load()); });
  rebuild();
}

InvoicesScreen::~InvoicesScreen() = default;

Task<void> InvoicesScreen::_load() {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  std::optional<std::vector<api::ApiInvoice>> read;
  try {
    // Asks for purchases and then narrows them to this phone by deviceId_, so the list has no
    // top-ups.
    read = billing::phoneInvoices(co_await state->wallet().invoices("purchase"), deviceId_);
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
  }
  if (!(alive && stillShown())) co_return;
  // Assigned even when the read failed: an empty optional means refused, an empty list means no
  // invoices, and rebuild() treats the two differently.
  invoices_ = std::move(read);
  loading_ = false;
  rebuild();
}

void InvoicesScreen::rebuild() {
  clearBody();
  // clearBody() resets the shared state; the summary belongs to this page, and branches that show
  // no rows must not leave an old one behind.
  summary_.reset();
  addPeriodChips();
  if (loading_) {
    addSpinner();
  } else if (!invoices_) {
    // A refused read leaves the chips alone; the page is opened again to retry.
  } else if (invoices_->empty()) {
    addSentence(billing::kNoInvoices);
  } else {
    const std::optional<DayRange> days = range();
    std::vector<api::ApiInvoice> shown;
    for (const api::ApiInvoice& invoice : *invoices_) {
      const std::optional<Instant> at = invoice.at();
      // An invoice without a time cannot be placed in a period, so it is left out of both the rows
      // and the summary.
      if (at && billing::inPeriod(*at, days)) shown.push_back(invoice);
    }
    if (shown.empty()) {
      addSentence(billing::kNoInvoicesInPeriod);
    } else {
      // Summed over the rows shown, so the line changes with the chosen period.
      summary_ = billing::invoicesSummary(shown);
      auto line = std::make_unique<Gtk::Label>();
      line->set_xalign(0);
      line->set_margin_start(4);
      setPlainText(*line, *summary_, AppText::bodyFace(400, 12, 16, {.tabular = true}).withColor(AppColors::textMuted()),
                   false);
      add(std::move(line), 16);
      std::vector<Gtk::Widget*> rows;
      for (const api::ApiInvoice& invoice : shown) {
        // A refund uses the colour the wallet page gives to incoming money.
        const bool refunded = invoice.status() == "refunded";
        // The id makes the key unique to its invoice: id "42" gives "invoice-42", the name row()
        // looks for. The chevron is off, yet the row still opens the invoice when tapped.
        rows.push_back(&lineRow(LineRow{.key = "invoice-" + invoice.id(),
                                        .title = billing::invoiceContextOf(invoice),
                                        .subtitle = billing::invoiceRowSubtitle(invoice),
                                        .value = billing::invoiceRowValue(invoice),
                                        .valueColor = refunded ? AppColors::online() : AppColors::textPrimary(),
                                        .invoice = invoice,
                                        .chevron = false}));
      }
      addGroup(std::move(rows), 8);
    }
  }
  finishBody();
}

}  // namespace zelvo::ui
