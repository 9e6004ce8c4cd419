// The pieces of a phone's paid time: the time left, the subscription's heading, the cards and the term group.
#include "ui/screens/subscription/paid_time_views.h"

#include <tuple>
#include <utility>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/theme/icons/scene_glyphs.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/checkout/checkout_bottom_bar.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/phone_title.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// "Active" or "Ending": a dot and the word on the soft tint of its colour, fully rounded.
class StatusChip : public Gtk::Box {
 public:
  // The colour paints the dot and the word, while `renewing` picks the tint behind them in
  // on_draw(). The two are not checked against each other, so the caller must pass a matching
  // pair.
  StatusChip(const std::string& word, theme::Color color, bool renewing)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6), renewing_(renewing), dot_({.color = color, .size = 6}) {
    set_valign(Gtk::ALIGN_CENTER);
    set_border_width(0);
    dot_.set_valign(Gtk::ALIGN_CENTER);
    dot_.set_margin_start(10);
    word_.set_text(word);
    word_.set_margin_end(10);
    word_.set_margin_top(4);
    word_.set_margin_bottom(4);
    applyTextStyle(word_, AppText::bodyFace(600, 12, 16).withColor(color));
    pack_start(dot_, false, false);
    pack_start(word_, false, false);
    show_all_children();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const double h = get_allocated_height();
    // A radius of half the height turns the ends into half circles: a chip 24 high gets a radius
    // of 12. The tint goes down before the base class draws the dot and the word over it.
    roundedRectangle(canvas->cobj(), 0, 0, get_allocated_width(), h, h / 2);
    setSourceColor(canvas->cobj(), renewing_ ? AppColors::onlineSoft() : AppColors::warningSoft());
    cairo_fill(canvas->cobj());
    return Gtk::Box::on_draw(canvas);
  }

 private:
  bool renewing_;
  StatusDot dot_;
  Gtk::Label word_;
};

theme::Color meterColor(checkout::ActiveCardText::Tone tone) {
  switch (tone) {
    case checkout::ActiveCardText::Tone::accent: return AppColors::accent();
    case checkout::ActiveCardText::Tone::warning: return AppColors::warning();
    // Leaves the switch for the shared return below, so a value outside the enum also gets the
    // error colour and the function returns on every path.
    case checkout::ActiveCardText::Tone::error: break;
  }
  return AppColors::error();
}

}  // namespace

// Two absent phones are equal, and an absent one never equals a present one. A phone field newly
// shown by these pages must join the tie below, or a change in it alone leaves the values equal
// and starts no rebuild.
bool PaidTimeShown::operator==(const PaidTimeShown& other) const {
  if (phone.has_value() != other.phone.has_value()) return false;
  if (!phone) return true;
  // The tuple holds references into the two phones, so comparing them copies no strings or lists.
  auto facts = [](const models::CloudPhone& p) {
    return std::tie(p.id, p.name, p.status, p.renews, p.daysLeft, p.term, p.autoRenew, p.retainedUntil, p.sharedFrom,
                    p.canRenew, p.renewOptions, p.bonusHours, p.suspensionReason, p.renewalCents, p.plan, p.trial,
                    p.purchasedDays, p.listed, p.fromSnapshot);
  };
  return facts(*phone) == facts(*other.phone);
}

// The select call gets four pieces: the stream to listen to, the value to take from the app, the
// callback, and a filter that passes only notices concerning this phone.
PaidTimeWatch watchPaidTime(Gtk::Widget& dependent, std::string phoneId, std::function<void()> onChange) {
  return AppScope::select<PhonesChanged>(
      dependent, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [phoneId](AppState& app) {
        PaidTimeShown shown;
        // Copies the phone instead of keeping the pointer, so the value can still be compared
        // after the listed phone has changed or gone. An unlisted phone leaves the value empty.
        if (const models::CloudPhone* phone = app.phones().deviceOrNull(phoneId)) shown.phone = *phone;
        return shown;
      },
      std::move(onChange), [phoneId](const PhonesChanged& notice) { return notice.concerns(phoneId); });
}

// The wallet read is only started; the wait is for the renew options alone. An ApiException
// becomes the returned message, while other exceptions pass on to the awaiting caller. `state` is
// held by reference over the wait and must outlive the task.
Task<std::optional<std::string>> readRenewOptions(AppState& state, std::string phoneId) {
  state.wallet().loadWalletSoon();
  try {
    co_await state.renewals().loadRenewOptions(std::move(phoneId));
  } catch (const api::ApiException& error) {
    co_return error.message();
  }
  co_return std::nullopt;
}

SubscriptionPageFrame::SubscriptionPageFrame() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  // With no horizontal scrolling the column has to fit the page's width; only its height can
  // overflow. The scroller takes the spare height, and the bar slot keeps just what its bar needs.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_border_width(24);
  centre_.add(column_);
  scroller_.add(centre_);
  pack_start(scroller_, true, true);
  pack_end(barSlot_, false, false);
}

SubscriptionPageFrame::~SubscriptionPageFrame() {
  dropParts();
  // column_ is declared after centre_ and so is destroyed before it; it is taken out here while
  // both still exist.
  centre_.remove();
}

bool SubscriptionPageFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

// The returned pointer stays good until dropParts(): when the vector grows it moves the owning
// pointers, not the widgets.
Gtk::Widget* SubscriptionPageFrame::keepPart(std::unique_ptr<Gtk::Widget> part) {
  parts_.push_back(std::move(part));
  return parts_.back().get();
}

Gtk::Widget* SubscriptionPageFrame::addPart(std::unique_ptr<Gtk::Widget> part) {
  Gtk::Widget* placed = keepPart(std::move(part));
  column_.pack_start(*placed, false, false);
  // The frame may already be on screen when a part arrives, and GTK does not show a newly packed
  // widget by itself.
  placed->show_all();
  return placed;
}

void SubscriptionPageFrame::setBar(std::unique_ptr<Gtk::Widget> button) {
  // The bar borrows the button, which stays owned by parts_. The slot is expected to be empty, so
  // a rebuild calls dropParts() before setting a new bar.
  bar_ = std::make_unique<CheckoutBottomBar>(*keepPart(std::move(button)));
  barSlot_.pack_start(*bar_, true, true);
  bar_->show_all();
}

// Works in two passes, detaching all parts before destroying any, so no widget dies inside a
// container that still lists it. The bar goes between the passes, once its button is out. A second
// call finds nothing left, so both a rebuild and the destructor can call it.
void SubscriptionPageFrame::dropParts() {
  // Out of their places first: the rows sit in the groups, the button in the bar.
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
    if (Gtk::Container* parent = (*it)->get_parent()) parent->remove(**it);
  }
  if (bar_) barSlot_.remove(*bar_);
  bar_.reset();
  while (!parts_.empty()) parts_.pop_back();
}

void loadOnceShown(bool& started, const AliveGuard& alive, std::function<void()> load) {
  if (started) return;
  // Set before the load is posted, not when it runs: a view hidden and shown again before the loop
  // reaches the load would otherwise post it twice.
  started = true;
  postToMain(alive.watch(), std::move(load));
}

void paintSurfaceCard(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height, double radius) {
  cairo_t* cr = canvas->cobj();
  // A one-pixel stroke is centred on its path, so the half-pixel inset makes it cover whole
  // pixels. At a width of 200 the path runs from 0.5 to 199.5 and the border fills 0 to 1 and 199
  // to 200.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, radius);
  setSourceColor(cr, AppColors::surface1());
  // Keeps the path, which the stroke below uses again.
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

TimeLeftLine::TimeLeftLine(models::CloudPhone phone)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), phone_(std::move(phone)) {
  set_name("time-left");
  set_valign(Gtk::ALIGN_BASELINE);
  redraw();
}

TimeLeftLine::~TimeLeftLine() = default;

void TimeLeftLine::setPhone(models::CloudPhone phone) {
  phone_ = std::move(phone);
  redraw();
}

void TimeLeftLine::on_map() {
  Gtk::Box::on_map();
  // No tick runs while the line is hidden, so its figures may be old by the time it is shown
  // again.
  redraw();
  tickLater();
}

void TimeLeftLine::on_unmap() {
  tick_.cancel();
  Gtk::Box::on_unmap();
}

// Each run arms the next, and tick_ holds the one pending, which on_unmap() cancels. Ticks count
// from the moment of showing, not from full minutes.
void TimeLeftLine::tickLater() {
  tick_ = clockOf(*this).startTimer(kTick, [this] {
    redraw();
    tickLater();
  });
}

// Replaces all the labels, since the number of parts can change as time runs down. The old ones
// leave the box before parts_ destroys them. With no parts the line is empty and text_ is too.
void TimeLeftLine::redraw() {
  for (auto& part : parts_) remove(*part);
  parts_.clear();
  const std::vector<checkout::TimeLeftPart> parts = checkout::timeLeftParts(phone_, clockOf(*this).now());
  text_.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto number = std::make_unique<Gtk::Label>(std::to_string(parts[i].number) + " ");
    applyTextStyle(*number, AppText::dataXL().withColor(AppColors::textPrimary()));
    // Only the last unit carries the closing word. Parts of 3 days and 5 hours give "3 ", "days ",
    // "5 " and "hours remaining", which join to "3 days 5 hours remaining".
    const std::string tail = i + 1 == parts.size() ? " remaining" : " ";
    auto unit = std::make_unique<Gtk::Label>(parts[i].unit + tail);
    applyTextStyle(*unit, AppText::bodyFace(500, 16, 22).withColor(AppColors::textSecondary()));
    for (Gtk::Label* label : {number.get(), unit.get()}) {
      label->set_valign(Gtk::ALIGN_BASELINE);
      label->set_xalign(0);
      pack_start(*label, false, false);
      label->show();
    }
    text_ += number->get_text() + unit->get_text();
    parts_.push_back(std::move(number));
    parts_.push_back(std::move(unit));
  }
}

SubscriptionHeading::SubscriptionHeading(const models::CloudPhone& phone, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  title_ = std::make_unique<PhoneTitle>(phone, "Subscription", [this] {
    // The navigator is looked up on the tap, because the heading has no parent yet while it is
    // being constructed.
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  });
  pack_start(*title_, false, false);
  const checkout::SubscriptionLine line = checkout::subscriptionLine(phone, now);
  expired_ = line.expired;
  // "Subscription · " leads in the primary colour; the facts follow in theirs.
  lead_.set_text("Subscription · ");
  applyTextStyle(lead_, AppText::bodyFace(500, 12.5, 17).withColor(AppColors::textPrimary()));
  lead_.set_valign(Gtk::ALIGN_BASELINE);
  line_.set_name("subscription-line");
  setPlainText(line_, line.text,
               AppText::bodyFace(400, 12.5, 17).withColor(line.expired ? AppColors::error()
                                                                       : AppColors::textSecondary()),
               true);
  line_.set_valign(Gtk::ALIGN_BASELINE);
  row_.pack_start(lead_, false, false);
  row_.pack_start(line_, true, true);
  row_.set_margin_top(22);
  row_.set_margin_bottom(16);
  pack_start(row_, false, false);
  show_all_children();
}

SubscriptionHeading::~SubscriptionHeading() = default;

// The texts are worked out once, for `now`. Only the time left keeps counting; the chip, the meter
// and the renewal line stay as they are until the page builds a new card.
ActiveCard::ActiveCard(const models::CloudPhone& phone, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), text_(checkout::activeCardText(phone, now)) {
  set_name("active-card");
  // The card is painted over the whole allocation; the padding is the inner column's.
  inner_.set_margin_start(18);
  inner_.set_margin_end(18);
  inner_.set_margin_top(18);
  inner_.set_margin_bottom(18);
  pack_start(inner_, true, true);
  timeLeft_ = std::make_unique<TimeLeftLine>(phone);
  top_.pack_start(*timeLeft_, true, true);
  chip_ = std::make_unique<StatusChip>(text_.chip, text_.renewing ? AppColors::online() : AppColors::warning(),
                                       text_.renewing);
  top_.pack_end(*chip_, false, false);
  inner_.pack_start(top_, false, false);

  meter_ = std::make_unique<MeterBar>(MeterBar::Options{.value = text_.meter, .color = meterColor(text_.meterTone),
                                                        .height = 7});
  inner_.pack_start(*meter_, false, false);

  renewsIcon_ = std::make_unique<AppIcon>(text_.renewing ? icons::scene::renewMoney : icons::clock, 16,
                                          text_.renewing ? AppColors::online() : AppColors::warning());
  renewsIcon_->set_valign(Gtk::ALIGN_CENTER);
  renews_.set_name("subscription-renews-line");
  setPlainText(renews_, text_.renewalLine, AppText::bodyFace(500, 13, 18).withColor(AppColors::textPrimary()), true);
  renewsRow_.pack_start(*renewsIcon_, false, false);
  renewsRow_.pack_start(renews_, true, true);
  // Without this text the label is never packed, so show_all_children() does not reach it and it
  // takes no room in the row.
  if (text_.every) {
    setPlainText(every_, *text_.every, AppText::bodyFace(500, 13, 18).withColor(AppColors::textSecondary()), false);
    renewsRow_.pack_end(every_, false, false);
  }
  inner_.pack_start(renewsRow_, false, false);

  if (text_.bonus) {
    facts_.push_back(std::make_unique<FactLine>(FactLine::Options{.text = *text_.bonus, .icon = &icons::giftBox}));
  }
  if (text_.suspension) {
    facts_.push_back(std::make_unique<FactLine>(FactLine::warning(*text_.suspension, AppColors::warning())));
  }
  for (auto& fact : facts_) inner_.pack_start(*fact, false, false);
  show_all_children();
}

// Defined here because the header only forward-declares MeterBar, and its unique_ptr needs the
// full type to destroy it.
ActiveCard::~ActiveCard() = default;

bool ActiveCard::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintSurfaceCard(canvas, get_allocated_width(), get_allocated_height(), 18);
  return Gtk::Box::on_draw(canvas);
}

std::unique_ptr<FactLine> makeGoneLine() {
  return std::make_unique<FactLine>(FactLine::Options{
      .text = checkout::goneLineText(), .icon = &icons::warningMark, .iconColor = AppColors::textSecondary()});
}

GuestExpiredCard::GuestExpiredCard(const models::CloudPhone& phone, bool loading, bool canStart,
                                   std::function<void()> onRenew, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("guest-expired-card");
  const std::optional<checkout::GuestExpiredText> text = checkout::guestExpiredText(phone, loading, canStart, now);
  // Leaves an empty card, with button() and goneLine() both null. Past this point exactly one of
  // them is made, and a phone that is gone drops `onRenew` unused.
  if (!text) return;
  if (text->gone) {
    gone_ = makeGoneLine();
    pack_start(*gone_, false, false);
  } else {
    button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = text->button, .onPressed = std::move(onRenew), .expand = true, .enabled = text->enabled});
    pack_start(*button_, false, false);
  }
  show_all_children();
}

GuestExpiredCard::~GuestExpiredCard() = default;

// The rows are borrowed: they must outlive this group or be replaced through setRows() first. The
// first rebuild shows them without waiting for a quote.
TermGroup::TermGroup(models::CloudPhone phone, bool offerRefund, std::vector<Gtk::Widget*> rows)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), phone_(std::move(phone)), offerRefund_(offerRefund),
      rows_(std::move(rows)) {
  set_name("term-group");
  rebuild();
}

TermGroup::~TermGroup() {
  // The rows are the page's: hand them back untouched.
  if (group_) {
    // get_children() returns a list of its own, so removing rows does not disturb the loop.
    // Emptying the group first keeps its destruction away from rows the page still owns.
    for (Gtk::Widget* child : group_->get_children()) group_->remove(*child);
    remove(*group_);
  }
  group_.reset();
}

void TermGroup::setRows(std::vector<Gtk::Widget*> rows) {
  if (group_) {
    // rebuild() detaches only the rows it is about to place, so a row missing from the new list
    // has to leave the old group here.
    for (Gtk::Widget* child : group_->get_children()) group_->remove(*child);
  }
  rows_ = std::move(rows);
  rebuild();
}

void TermGroup::on_map() {
  Gtk::Box::on_map();
  // The quote is read only for a running phone.
  if (offerRefund_) loadOnceShown(started_, alive_, [this] { spawn("subscription", "refund quote", load()); });
}

Task<void> TermGroup::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  std::optional<models::RefundQuote> quote;
  try {
    quote = co_await state->renewals().refundQuote(phone_.id);
  } catch (const std::exception&) {
    co_return;  // no row, no word
  }
  if (!alive) co_return;
  quote_ = std::move(quote);
  rebuild();
}

void TermGroup::rebuild() {
  // The old group lives on in this local until the function returns, because the loop below still
  // takes rows out of it.
  std::unique_ptr<SettingsGroup> old = std::move(group_);
  if (old) remove(*old);
  std::vector<Gtk::Widget*> children = rows_;
  if (const std::optional<std::string> subtitle = checkout::unusedTimeSubtitle(quote_, offerRefund_)) {
    // The row is made once and used again by later rebuilds, such as those from setRows(). quote_
    // is set at most once, so the subtitle still belongs to the same quote.
    if (!unused_) {
      unused_ = std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = "Unused time",
          .subtitle = *subtitle,
          .icon = &icons::infoCircle,
          .onTap = [this] { Pages::run(ActionKey::showSubscriptionRefund, {.phoneId = phone_.id, .from = this}); },
          .chevron = true});
      unused_->set_name("unused-time");
    }
    children.push_back(unused_.get());
  }
  for (Gtk::Widget* child : children) {
    // A GTK widget can have only one parent, so each row must leave its old group before the new
    // one takes it.
    if (Gtk::Container* parent = child->get_parent()) parent->remove(*child);
  }
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)});
  pack_start(*group_, false, false);
  group_->show_all();
}

}  // namespace zelvo::ui
