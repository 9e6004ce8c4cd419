/*
 * Shows the phones with a renewal to deal with as a bordered panel of rows, each with a countdown
 * ring and buttons to act on it or hide it. Changes in the app state, the minute timer, a new
 * palette and a width that calls for another layout all lead to rebuild, which reads the rows,
 * drops the snoozed ones and calls layOut only when something shown differs. Nothing appears until
 * the stored snoozes have been read. Hiding a row goes through dismiss, which ends in either a
 * timed entry in the snooze map or a lasting flag on the phone.
 */
#include "ui/widgets/renewal_panel.h"

#include <gtkmm/label.h>

#include <map>

#include "core/animation/animation_controller.h"
#include "core/api/cloud_phone_api.h"
#include "core/models/renewal_reminders.h"
#include "core/state/app_state.h"
#include "core/state/store_billing_facts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/renewal_ring.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using theme::AppColors;
using theme::AppText;

constexpr int kPanelDividerInset = 66;
constexpr double kPanelRadius = 16;
constexpr double kEdgeAlpha = 0.32;
constexpr auto kSnoozeFor = 24h;

// A 1-unit line in the divider colour, across or down.
std::unique_ptr<Gtk::Widget> divider(bool vertical) {
  // The long direction asks for 0, so the line never forces a size on its parent; the expand flags
  // below let it fill the space it is given.
  auto line = std::make_unique<PaintedBox>([vertical](int& w, int& h) { w = vertical ? 1 : 0, h = vertical ? 0 : 1; },
                                           [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
                                             setSourceColor(canvas->cobj(), AppColors::divider());
                                             cairo_rectangle(canvas->cobj(), 0, 0, w, h);
                                             cairo_fill(canvas->cobj());
                                           });
  line->set_hexpand(!vertical);
  line->set_vexpand(vertical);
  return line;
}

// One line that is cut with an ellipsis, so a long phone name cannot widen or heighten its row.
// The label is managed: the container it is packed into owns it.
Gtk::Label* label(const std::string& text, const theme::TextStyle& style) {
  auto* line = Gtk::make_managed<Gtk::Label>(text);
  applyTextStyle(*line, style);
  line->set_xalign(0);
  line->set_ellipsize(Pango::ELLIPSIZE_END);
  line->set_single_line_mode(true);
  return line;
}

// The panel's rows as read from the app state now, each with the facts that make it look different.
struct Reading {
  // Both lists run in parallel: signature i belongs to row i, so code that filters or moves one
  // has to do the same to the other.
  std::vector<RenewalRow> rows;
  std::vector<std::string> signatures;
  bool canTopUp = false;
};

// What a row shows at `now`: its facts and the texts that move with the clock.
std::string shownText(const RenewalRow& row, const std::string& signature, Instant now) {
  // Two equal texts mean the row would look the same, which is what lets rebuild keep the widgets.
  // The ring's fraction counts in thousandths: 0.5004 and 0.5 both give 500 and change nothing,
  // while 0.5006 gives 501 and makes the rows anew.
  const store::CountdownReading ring = store::countdownReading(row.phone, now);
  const std::optional<store::RenewalPill> pill = store::renewalPill(row.phone, row.facts.need, now);
  return signature + "\t" + store::renewalDates(row.phone, row.facts, now, TimeZone::local()) + "\t" + ring.big +
         "\t" + ring.small + "\t" + std::to_string(std::lround(ring.fraction * 1000)) + "\t" +
         (pill ? std::to_string(static_cast<int>(*pill)) : "-");
}

Reading readRows(AppState& state, Instant now) {
  const StoreBillingFacts facts(state);
  const bool canTopUp = state.wallet().canAddMoney();
  Reading reading;
  reading.canTopUp = canTopUp;
  for (models::CloudPhone& phone : models::renewalsOf(facts, now)) {
    store::RenewalRowFacts rowFacts;
    rowFacts.shortCents = models::_shortCents(phone, facts);
    // The balance is filled in only when the wallet is offered, its balance is known and the phone
    // is not shared from someone else; otherwise it stays empty.
    if (facts.walletOffered() && facts.balanceCents() && !phone.sharedFrom)
      rowFacts.balanceCents = facts.balanceCents();
    // Needs shortCents, so it has to follow the line that sets it.
    rowFacts.need = store::renewalNeed(phone, rowFacts.shortCents, canTopUp);
    // A fact that changes how a row looks has to be part of this text, or a change of it alone
    // leaves the old row standing. An unknown balance is written as -1, and the price in whole
    // cents, so 4.99 becomes 499. It is built before the phone is moved into the row below.
    reading.signatures.push_back(store::renewalRowKey(phone) + "\t" + phone.name + "\t" +
                         std::to_string(static_cast<int>(rowFacts.need)) + "\t" + std::to_string(rowFacts.shortCents) +
                         "\t" + std::to_string(rowFacts.balanceCents.value_or(-1)) + "\t" +
                         std::to_string(phone.autoRenew) + std::to_string(phone.trial) + "\t" +
                         std::to_string(std::llround(phone.termPrice() * 100)) + "\t" +
                         (phone.retainedUntil ? std::to_string(phone.retainedUntil->time_since_epoch().count()) : ""));
    reading.rows.push_back({std::move(phone), rowFacts});
  }
  return reading;
}

}  // namespace

// ---- CountdownRing

CountdownRing::CountdownRing(store::CountdownReading reading, theme::Color tone)
    : PaintedBox([](int& w, int& h) { w = h = kSide; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   paintRing(canvas, width, height);
                 }),
      tone_(tone) {
  // The painter reads arc_, so it is made here before the first setReading, which starts it toward
  // the first fraction. Each step of the animation asks for a redraw.
  arc_ = makeAnimation(*this, {.duration = 900ms});
  arcWatch_ = arc_->onValue([this] { queue_draw(); });
  setReading(std::move(reading), tone);
}

CountdownRing::~CountdownRing() = default;

void CountdownRing::setReading(store::CountdownReading reading, theme::Color tone) {
  tone_ = tone;
  if (auto accessible = get_accessible()) {
    atk_object_set_role(accessible->gobj(), ATK_ROLE_LABEL);
    accessible->set_name(reading.big + " " + reading.small);
  }
  // Skipped only while the arc is already running toward this same fraction, so a repeated reading
  // does not start it over midway. The first call finds it at rest and always starts it.
  if (reading.fraction != reading_.fraction || !arc_->isAnimating()) {
    arc_->animateTo(reading.fraction, 900ms, animation::Curves::easeOutCubic());
  }
  reading_ = std::move(reading);
  queue_draw();
}

double CountdownRing::shownFraction() const { return arc_->value(); }

void CountdownRing::paintRing(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  RingPainter{.progress = arc_->value(), .color = tone_, .trackColor = AppColors::divider()}.paint(canvas, width,
                                                                                                   height);
  // Texts of six bytes or more get the smaller size to fit inside the ring: "12:34" is drawn at
  // 16, "12d 4h" at 13.
  const double bigSize = reading_.big.size() < 6 ? 16 : 13;
  const auto big = lineLayout(*this, reading_.big, AppText::bodyFace(600, bigSize, bigSize + 2, {.tabular = true}));
  const auto small =
      lineLayout(*this, reading_.small, AppText::bodyFace(500, 8.5, 10, {.color = AppColors::textSecondary()}));
  const double top = (height - layoutHeight(big) - layoutHeight(small)) / 2;
  cairo_t* cr = canvas->cobj();
  cairo_save(cr);
  // Leaves 6 units free on each side, which is why the lines are fitted to the width less 12.
  cairo_translate(cr, 6, 0);
  showLayoutFitted(cr, big, width - 12, top);
  showLayoutFitted(cr, small, width - 12, top + layoutHeight(big));
  cairo_restore(cr);
}

// ---- RenewalPanel

RenewalPanel::RenewalPanel(AppState& state)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      state_(state),
      clock_(state.clock()),
      store_(state.api().localStore(), state.clock()) {
  set_name("renewal-panel");
  // A parent's show_all must not bring up an empty panel; layOut alone decides between show and
  // hide.
  set_no_show_all(true);
  if (auto accessible = get_accessible()) {
    atk_object_set_role(accessible->gobj(), ATK_ROLE_PANEL);
    accessible->set_name("Renewals");
  }
  // The listeners only post a rebuild, so the widgets are not torn down inside the notification
  // itself.
  phonesListening_ = state.phones().changes().listen([this](const auto&) { rebuildSoon_.post(); });
  walletListening_ = state.wallet().changes().listen([this](const auto&) { rebuildSoon_.post(); });
  // The rows take their tones when they are made.
  paletteWatch_ = onPaletteChanged([this] {
    // Colours are not part of the compared text, so without clearing it the rebuild would find
    // nothing new and keep rows in the old palette.
    builtFrom_.clear();
    rebuildSoon_.post();
  });
  // The coroutine captures nothing and takes what it needs as parameters: those are copied into
  // its frame, while captures would be lost with the lambda when the constructor returns. The
  // panel may be gone after the wait, so `alive` is checked before the pointer is used.
  auto read = [](store::RenewalSnooze snooze, AliveWatch alive, RenewalPanel* panel) -> Task<void> {
    store::SnoozeMap map = co_await snooze.read();
    if (!alive) co_return;
    panel->snooze_ = std::move(map);
    panel->rebuild();
  };
  spawn("renewals", "snoozes", read(store_, alive_.watch(), this), alive_.token());
}

RenewalPanel::~RenewalPanel() = default;

void RenewalPanel::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // Changing children in the middle of an allocation would disturb it, so a switch between columns
  // and stacked rows is only posted. columns_ itself is updated by rebuild.
  const bool wide = store::renewalColumns(allocation.get_width(), shown_.size());
  if (wide != columns_) rebuildSoon_.post();
}

void RenewalPanel::rebuild() {
  // This run reads everything afresh, so a rebuild still waiting has nothing left to do.
  rebuildSoon_.cancel();
  const Instant now = clock_.now();
  Reading reading = readRows(state_, now);
  std::vector<RenewalRow> visible;
  std::vector<std::string> signatures;
  // Until the stored map arrives the list stays empty and the panel hidden; otherwise rows the
  // user had put off would flash up at the start.
  if (snooze_) {
    for (std::size_t i = 0; i < reading.rows.size(); ++i) {
      if (snooze_->contains(store::renewalRowKey(reading.rows[i].phone))) continue;
      visible.push_back(std::move(reading.rows[i]));
      signatures.push_back(std::move(reading.signatures[i]));
    }
  }
  bool counting = false;
  std::vector<store::RenewalNeed> needs;
  for (const RenewalRow& row : visible) {
    counting = counting || store::countsMinutes(row.phone, now);
    needs.push_back(row.facts.need);
  }
  tickMinutes(counting);
  // Count and edge tone are taken before the list is cut to kRenewalRows: the "more" button needs
  // the full number, and the border reflects the most pressing need even if its row is not shown.
  visible_ = visible.size();
  edge_ = store::mostPressing(needs);
  if (visible.size() > store::kRenewalRows) visible.resize(store::kRenewalRows);
  shown_ = std::move(visible);
  columns_ = store::renewalColumns(get_allocated_width(), shown_.size());
  // Most changes of the phones touch none of the rows shown: the rows stay, and their rings do not start again.
  std::string built = std::string(reading.canTopUp ? "+" : "-") + (columns_ ? "|" : "=") + std::to_string(visible_);
  // The text starts with the panel's own facts, such as "+|2" for a wallet that can be topped up,
  // columns and two visible rows, then has one line for each row shown.
  for (std::size_t i = 0; i < shown_.size(); ++i) built += "\n" + shownText(shown_[i], signatures[i], now);
  if (built == builtFrom_) return;
  builtFrom_ = std::move(built);
  layOut();
}

void RenewalPanel::layOut() {
  // The parts are managed, so removing them from the box lets them go. The buttons inside are
  // owned by buttons_ and are released after that.
  for (Gtk::Widget* part : parts_) remove(*part);
  parts_.clear();
  buttons_.clear();
  if (shown_.empty()) {
    hide();
    return;
  }
  if (columns_) {
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_homogeneous(true);
    // Runs over the full number of columns, not the rows at hand: a missing row leaves an empty
    // cell, so the others keep their width in the homogeneous box.
    for (std::size_t i = 0; i < store::kRenewalRows; ++i) {
      auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      if (i > 0) cell->pack_start(*Gtk::manage(divider(true).release()), Gtk::PACK_SHRINK);
      if (i < shown_.size()) cell->pack_start(*Gtk::manage(makeRow(shown_[i]).release()), Gtk::PACK_EXPAND_WIDGET);
      row->pack_start(*cell, Gtk::PACK_EXPAND_WIDGET);
    }
    parts_.push_back(Gtk::manage(row.release()));
  } else {
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      if (i > 0) {
        auto line = divider(false);
        line->set_margin_start(kPanelDividerInset);
        parts_.push_back(Gtk::manage(line.release()));
      }
      parts_.push_back(Gtk::manage(makeRow(shown_[i]).release()));
    }
  }
  // Receives the number before the cut, so it can tell how many rows are left out.
  if (std::optional<std::string> more = store::moreRenewalsText(visible_)) {
    auto button = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = *more, .onTap = [this] { Pages::run(ActionKey::openNotifications, {.from = this}); }});
    button->set_halign(Gtk::ALIGN_START);
    button->set_margin_start(12);
    button->set_margin_bottom(8);
    // The button is owned by buttons_, while layOut expects managed widgets in parts_, so a
    // managed box carries it.
    auto* holder = Gtk::make_managed<Gtk::Box>();
    holder->pack_start(*button, Gtk::PACK_SHRINK);
    buttons_.push_back(std::move(button));
    parts_.push_back(holder);
  }
  for (Gtk::Widget* part : parts_) {
    pack_start(*part, Gtk::PACK_SHRINK);
    part->show_all();
  }
  // Needed besides the parts' show_all, since the panel itself is exempt from its parent's.
  show();
  queue_draw();
}

std::unique_ptr<Gtk::Widget> RenewalPanel::makeRow(const RenewalRow& row) {
  const models::CloudPhone& phone = row.phone;
  const Instant now = clock_.now();
  const theme::Color tone = store::renewalTone(row.facts.need, AppColors::palette());
  auto content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  content->set_margin_start(12);
  content->set_margin_end(8);
  content->set_margin_top(10);
  content->set_margin_bottom(10);
  auto* ring = Gtk::make_managed<CountdownRing>(store::countdownReading(phone, now), tone);
  ring->set_valign(Gtk::ALIGN_CENTER);
  content->pack_start(*ring, Gtk::PACK_SHRINK);

  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  lines->set_valign(Gtk::ALIGN_CENTER);
  lines->pack_start(*label(phone.name, AppText::rowTitle()), Gtk::PACK_SHRINK);
  lines->pack_start(*label(store::renewalDates(phone, row.facts, now, TimeZone::local()), AppText::metaXs()),
                    Gtk::PACK_SHRINK);
  if (std::optional<store::RenewalStatus> status = store::renewalStatus(phone, row.facts)) {
    const theme::Color colour = status->warning ? AppColors::warning() : AppColors::online();
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    const IconSpec& mark = status->mark == store::RenewalStatus::Mark::check ? icons::checkMark : icons::warningMark;
    auto* icon = Gtk::make_managed<AppIcon>(mark, 11, colour);
    icon->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*icon, Gtk::PACK_SHRINK);
    line->pack_start(*label(status->text, AppText::bodyFace(500, 12, 16, {.color = colour})), Gtk::PACK_SHRINK);
    lines->pack_start(*line, Gtk::PACK_SHRINK);
  }
  content->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);

  if (std::optional<store::RenewalPill> pill = store::renewalPill(phone, row.facts.need, now)) {
    // Stays empty when the wallet takes no money: the button is still made, but without an action.
    // Otherwise the sheet gets the row's shortfall, so 250 missing cents open it with 250.
    std::function<void()> action;
    std::string text = "Renew";
    if (*pill == store::RenewalPill::renew) {
      action = [this, id = phone.id] { Pages::run(ActionKey::showRenewPage, {.phoneId = id, .from = this}); };
    } else {
      text = "Load wallet";
      if (state_.wallet().canAddMoney()) {
        action = [this, cents = row.facts.shortCents] {
          Pages::run(ActionKey::showTopUpSheet, {.from = this, .cents = cents});
        };
      }
    }
    auto button = std::make_unique<PrimaryButton>(
        PrimaryButton::Options{.label = text, .onPressed = action, .height = 32, .radius = 16, .fillColor = tone});
    button->set_valign(Gtk::ALIGN_CENTER);
    content->pack_start(*button, Gtk::PACK_SHRINK);
    buttons_.push_back(std::move(button));
  }

  // The menu opens at the button, which exists only once made.
  auto button = std::make_shared<Gtk::Widget*>(nullptr);
  // The callback shares the pointer's holder and copies the phone, because the row it was made
  // from may be replaced before the tap.
  auto owned = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::closeCross,
                                                                      .onTap =
                                                                          [this, button, phone] {
                                                                            if (*button) dismiss(**button, phone);
                                                                          },
                                                                      .size = 32,
                                                                      .iconSize = 14,
                                                                      .backgroundColor = theme::Color{},
                                                                      .outlineColor = std::nullopt,
                                                                      .iconColor = AppColors::textMuted(),
                                                                      .tooltip = "Hide " + phone.name});
  *button = owned.get();
  owned->set_valign(Gtk::ALIGN_CENTER);
  content->pack_start(*owned, Gtk::PACK_SHRINK);
  buttons_.push_back(std::move(owned));

  auto surface = std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this, id = phone.id] { Pages::run(ActionKey::showRenewPage, {.phoneId = id, .from = this}); },
      .pressedScale = 0.99,
      .semanticLabel = phone.name});
  surface->set_name("renewal-row-" + phone.id);
  surface->add(*content);
  return surface;
}

// Keeps at most one timer going. A rebuild with no row that counts minutes cancels it, and one
// that finds it pending leaves it, so frequent rebuilds do not push the next tick back.
void RenewalPanel::tickMinutes(bool needed) {
  if (!needed) {
    minuteTimer_.cancel();
    return;
  }
  if (minuteTimer_.pending()) return;
  minuteTimer_ = clock_.startTimer(60s, [this] {
    // Cleared before the rebuild, whose own call to tickMinutes then starts the next minute if a
    // row still needs it.
    minuteTimer_ = Timer();
    rebuild();
  });
}

void RenewalPanel::writeSnooze(store::SnoozeMap map) {
  // Entries that pruneSnooze drops at the current time leave both the panel's copy and the store.
  // The panel is rebuilt from its copy at once, without waiting for the write.
  map = store::pruneSnooze(std::move(map), clock_.now());
  snooze_ = map;
  rebuild();
  spawn("renewals", "snoozes", store_.write(std::move(map)));
}

void RenewalPanel::dismiss(Gtk::Widget& button, const models::CloudPhone& phone) {
  int originX = 0, originY = 0;
  Gtk::Widget* top = button.get_toplevel();
  if (auto window = top->get_window()) window->get_origin(originX, originY);
  int x = 0, y = 0;
  // Takes the button's bottom right corner in window coordinates and adds the window's origin on
  // the screen. Less the menu's width of 180, the right edges line up: origin 100,50 and corner
  // 700,300 put the menu at 620,354, 4 below the button.
  button.translate_coordinates(*top, button.get_allocated_width(), button.get_allocated_height(), x, y);
  std::vector<AppMenuEntry<std::string>> entries{{.label = "Not now", .value = "later", .icon = &icons::clock},
                                                 {.label = "Never", .value = "never", .icon = &icons::closeCross}};
  showAppMenu<std::string>(*this, originX + x - 180, originY + y + 4, std::move(entries), {.width = 180},
                           [this, alive = alive_.watch(), phone](std::optional<std::string> choice) {
                             // The menu can outlive the panel, and closing it without a choice
                             // gives no value; both end here.
                             if (!alive || !choice) return;
                             if (*choice == "later") snoozeRow(phone);
                             if (*choice == "never") hideForGood(phone);
                           });
}

void RenewalPanel::snoozeRow(const models::CloudPhone& phone) {
  const std::string key = store::renewalRowKey(phone);
  store::SnoozeMap map = snooze_.value_or(store::SnoozeMap{});
  map[key] = clock_.now() + kSnoozeFor;
  writeSnooze(std::move(map));
  // Undo after the panel went still takes the row out of the store.
  auto undo = [this, alive = alive_.watch(), key, snooze = store_]() {
    if (alive) {
      // Starts from the present map rather than the one saved above, so rows snoozed in the
      // meantime stay snoozed.
      store::SnoozeMap now = snooze_.value_or(store::SnoozeMap{});
      now.erase(key);
      writeSnooze(std::move(now));
      return;
    }
    // Parameters instead of captures again, since the coroutine runs on after this callback has
    // returned.
    auto forget = [](store::RenewalSnooze snooze, std::string key) -> Task<void> {
      store::SnoozeMap map = co_await snooze.read();
      map.erase(key);
      co_await snooze.write(std::move(map));
    };
    spawn("renewals", "undo snooze", forget(snooze, key));
  };
  Toast::show(*this, phone.name + " is hidden until tomorrow", {.actionLabel = "Undo", .onAction = undo});
}

void RenewalPanel::hideForGood(const models::CloudPhone& phone) {
  // Stored by phone id on the phones' state, not in the snooze map, so no time limit is set.
  state_.phones().setRenewalHidden(phone.id, true);
  Toast::show(*this, phone.name + "'s renewals won't show here",
              {.actionLabel = "Undo", .duration = 4s, .onAction = [&phones = state_.phones(), id = phone.id] {
                 phones.setRenewalHidden(id, false);
               }});
}

bool RenewalPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The half-unit inset puts the 1-wide border exactly on the outermost pixels, from 0 to 1,
  // instead of blurred across two.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kPanelRadius);
  setSourceColor(cr, AppColors::surface1());
  cairo_fill_preserve(cr);
  setSourceColor(cr, store::renewalTone(edge_, AppColors::palette()).withAlphaScaled(kEdgeAlpha));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The rows are drawn last, since the fill above would cover them.
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
