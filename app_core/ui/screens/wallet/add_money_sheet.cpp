// The add-money sheet: a preset amount paid on the provider's page or charged to a saved card, never twice.
#include "ui/screens/wallet/add_money_sheet.h"

#include <glibmm/main.h>

#include <algorithm>
#include <utility>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/wallet/amount_row.h"
#include "ui/screens/wallet/checkout_status_line.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Copies what the sheet depends on out of the wallet store into one value. walletWatch_ takes this
// as its selector, and facts() reads the copy back, so one rebuild works from one consistent
// snapshot.
AddMoneySheet::Shown shownOf(AppState& state) {
  const WalletStore& wallet = state.wallet();
  return {checkout::AddMoneyFacts{.checkoutOffered = wallet.checkoutOffered(),
                                  .savedCardsOffered = wallet.savedCardsOffered(),
                                  .cards = wallet.paymentMethods(),
                                  .unansweredCents = wallet.savedChargeUnanswered(),
                                  .unansweredCard = wallet.savedChargeCard()}};
}

// A list that is absent and a list that is empty count as different: nullopt against an empty
// vector gives false. Order matters too, so the same two cards swapped round are a change.
bool sameCards(const std::optional<std::vector<api::ApiPaymentMethod>>& a,
               const std::optional<std::vector<api::ApiPaymentMethod>>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    // The whole JSON is compared, not just the id, so a card that becomes the default or gets
    // other details also counts as changed.
    if ((*a)[i].json() != (*b)[i].json()) return false;
  }
  return true;
}

// Takes the layer rather than a widget of the sheet, so it can still be called after the sheet has
// gone.
void toastFailure(OverlayHost& layer, std::string text) {
  Toast::showIn(layer, std::move(text), Toast::failure());
}

std::unique_ptr<Gtk::Label> smallLine(const std::string& text, theme::Color color) {
  auto label = std::make_unique<Gtk::Label>();
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  setPlainText(*label, text, AppText::bodyFace(400, 12.5, 12.5 * 1.4).withColor(color), true);
  return label;
}

}  // namespace

// Decides whether two snapshots count as the same. A further fact the sheet comes to show must be
// compared here as well, or snapshots that differ only in it look equal.
bool AddMoneySheet::Shown::operator==(const Shown& other) const {
  const checkout::AddMoneyFacts& a = facts;
  const checkout::AddMoneyFacts& b = other.facts;
  // The presence check comes first: once both sides agree on it and this one holds a card, the
  // other must hold one too, so both can be dereferenced.
  const bool sameHeldCard = a.unansweredCard.has_value() == b.unansweredCard.has_value() &&
                            (!a.unansweredCard || a.unansweredCard->json() == b.unansweredCard->json());
  return a.checkoutOffered == b.checkoutOffered && a.savedCardsOffered == b.savedCardsOffered &&
         a.unansweredCents == b.unansweredCents && sameHeldCard && sameCards(a.cards, b.cards);
}

// The check mark of the chosen card, or the same room empty.
class AddMoneySheet::Mark : public PaintedBox {
 public:
  // The size is 18 by 18 whether or not the mark is painted, so the rows keep their layout when
  // the choice moves to another card.
  explicit Mark(bool shown)
      : PaintedBox([](int& w, int& h) { w = h = 18; },
                   [shown](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                     if (shown) paintIconAt(canvas, icons::checkMark, AppColors::accent(), 0, 0, 18);
                   }) {
    set_valign(Gtk::ALIGN_CENTER);
  }
};

Task<void> showTopUpSheet(Gtk::Widget& from, std::optional<std::int64_t> shortfallCents) {
  AppState* state = AppScope::read(from);
  if (!state || !state->wallet().walletOffered()) co_return;
  // A shortfall of 0 or -50 cents is treated as none, so the sheet opens without a note about a
  // missing amount.
  if (shortfallCents && *shortfallCents < 1) shortfallCents.reset();
  auto build = [shortfallCents]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<AppSheet>(std::make_unique<AddMoneySheet>(shortfallCents));
  };
  auto closed = showAppSheet<bool>(from, build);
  // The answer itself is ignored; the wait only lets the caller go on once the sheet has closed.
  [[maybe_unused]] const std::optional<bool> answer = co_await std::move(closed);
}

Task<void> showTopUpForShortfall(Gtk::Widget& from, std::int64_t neededCents, api::ApiException refusal,
                                 std::optional<std::string> message) {
  AppState* state = AppScope::read(from);
  if (!state) co_return;
  const WalletStore& wallet = state->wallet();
  if (wallet.walletOffered() && wallet.canAddMoney()) {
    // The missing amount is worked out from three figures: the price, the shortage the refusal
    // reports and the balance the store holds.
    co_await showTopUpSheet(from, checkout::topUpShortfall(neededCents, refusal.shortCents(), wallet.balanceCents()));
    co_return;
  }
  Toast::show(from, message.value_or(refusal.message()), Toast::failure());
}

// A shortfall below 1 cent is dropped here too, because the constructor can be called without
// showTopUpSheet(). The starting amount is computed from shortfall_, which therefore has to stay
// declared before cents_ in the class.
AddMoneySheet::AddMoneySheet(std::optional<std::int64_t> shortfallCents)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      shortfall_(shortfallCents && *shortfallCents > 0 ? shortfallCents : std::nullopt),
      cents_(checkout::_amountFor(shortfall_)) {
  set_name("add-money-sheet");
  title_.set_text("Load wallet");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}).withColor(AppColors::textPrimary()));
  pack_start(title_, false, false);
  subtitle_.set_text("Goes on your balance, which pays for your phones.");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_margin_top(4);
  applyTextStyle(subtitle_, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary()));
  pack_start(subtitle_, false, false);

  shortLabel_.set_xalign(0);
  shortLabel_.set_line_wrap(true);
  shortLabel_.set_margin_top(10);
  // Keeps show_all_children() below from revealing an empty label; update() alone decides whether
  // it shows. The banner gets the same setting for the same reason.
  shortLabel_.set_no_show_all(true);
  pack_start(shortLabel_, false, false);

  status_ = std::make_unique<CheckoutStatusLine>(10);
  pack_start(*status_, false, false);

  // A tap on a chip only reports its amount. The mark moves when update() calls setChosen(), so a
  // pick that is turned down leaves the old chip marked.
  amounts_ = std::make_unique<AmountRow>(cents_, [this](std::int64_t cents) { pickAmount(cents); });
  scrolled_.pack_start(*amounts_, false, false);
  choices_.set_margin_top(12);
  scrolled_.pack_start(choices_, false, false);
  // The sheet's own frame scrolls when the window is short; a scroller of its own here would cut wrapped lines.
  scrolled_.set_margin_top(16);
  pack_start(scrolled_, true, true);

  button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Continue with Stripe", .expand = true});
  button_->set_margin_top(16);
  pack_start(*button_, false, false);
  banner_ = std::make_unique<VerifyEmailBanner>("add money");
  banner_->set_margin_top(10);
  banner_->set_no_show_all(true);
  pack_start(*banner_, false, false);

  show_all_children();
  // The watches start after the widgets exist, because their callbacks run update(), which uses
  // the amounts, the button and the banner without checking for null.
  walletWatch_.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& state) -> EventStream<WalletChanged>& { return state.wallet().changes(); }, shownOf,
      [this] { update(); }));
  accountWatch_.emplace(watchAccount(*this, [this] { update(); }));
  signal_map().connect([this] {
    // The kept charge and the cards are read once the sheet has drawn.
    if (started_) return;
    // A widget can be mapped more than once; the flag keeps the load to the first time.
    started_ = true;
    // The sheet may be destroyed before the idle call runs, so the callback holds its own watch
    // and asks it before touching this.
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (alive) spawn("wallet", "add-money load", load());
    });
  });
  // Fills in the choices, the button and the banner for the first time, without waiting for a
  // change.
  update();
}

// The watches go first, so a change can't call update() on a sheet that is being taken apart. The
// choices are then detached, the raw row pointers dropped, and the parts destroyed from the back:
// a container is kept after its children, so the group goes before its rows and a row before its
// mark.
AddMoneySheet::~AddMoneySheet() {
  walletWatch_.reset();
  accountWatch_.reset();
  for (Gtk::Widget* child : choices_.get_children()) choices_.remove(*child);
  rows_.clear();
  while (!parts_.empty()) parts_.pop_back();
}

// Recalls the kept charge before it loads the cards. After the first wait only the store is used,
// not the sheet's members, so the sheet may close in the meantime; what was loaded reaches it
// through walletWatch_.
Task<void> AddMoneySheet::load() {
  AppState* state = AppScope::read(*this);
  if (!state || !state->wallet().savedCardsOffered()) co_return;
  WalletStore& wallet = state->wallet();
  co_await wallet.recallSavedCardPress();
  try {
    co_await wallet.loadPaymentMethods();
  } catch (const api::ApiException&) {
    // the cards known so far stay
  }
}

// Returns a copy, and default facts as long as the watch doesn't exist or has no value, so callers
// need no null check.
checkout::AddMoneyFacts AddMoneySheet::facts() const {
  return walletWatch_ && walletWatch_->value() ? walletWatch_->value()->facts : checkout::AddMoneyFacts{};
}

// An account that isn't known yet counts as unverified, which keeps the main button disabled until
// it is.
bool AddMoneySheet::verified() const {
  const AccountShown* account = accountWatch_ ? accountWatch_->value() : nullptr;
  return account && account->emailVerified;
}

bool AddMoneySheet::savedView() const { return checkout::_savedView(facts()); }

std::optional<std::string> AddMoneySheet::shortNoteShown() const { return checkout::shortNote(shortfall_, cents_); }

// Returns the keys of rows_, such as "saved-card-<id>", with "use-another-card" last when that row
// is shown. In the browser view the list is empty.
std::vector<std::string> AddMoneySheet::cardRowIds() const {
  std::vector<std::string> ids;
  for (const auto& [name, row] : rows_) ids.push_back(name);
  return ids;
}

// Gives the bare card id, not the row key, and nothing in the browser view even if a card was
// picked earlier.
std::optional<std::string> AddMoneySheet::chosenCardId() const {
  if (!savedView()) return std::nullopt;
  const std::optional<api::ApiPaymentMethod> card = checkout::_chosenCard(facts(), pickedCardId_);
  if (!card) return std::nullopt;
  return card->id();
}

// The pointer holds only until the next update(), which replaces the rows.
SettingsRow* AddMoneySheet::row(const std::string& name) {
  for (const auto& [key, shown] : rows_) {
    if (key == name) return shown;
  }
  return nullptr;
}

bool AddMoneySheet::inActiveRoute() const { return Navigator::inActiveRoute(*this); }

// Without the check, a sheet that has already been closed or dismissed would ask for a second pop.
void AddMoneySheet::close() {
  if (inActiveRoute()) popModal(*this);
}

// Rebuilds everything below the amounts from one snapshot of the facts plus the sheet's own state
// (cents_, busy_, note_, pickedCardId_). Code that changes one of these has to call it afterwards,
// or the screen keeps the old state.
void AddMoneySheet::update() {
  const checkout::AddMoneyFacts now = facts();
  const bool saved = checkout::_savedView(now);
  const bool isVerified = verified();
  const std::optional<std::string> shut = checkout::_shutBecause(now.checkoutOffered);

  if (const std::optional<std::string> note = shortNoteShown()) {
    shortLabel_.set_text(*note);
    applyTextStyle(shortLabel_, AppText::bodyFace(600, 13, 18).withColor(AppColors::warning()));
    shortLabel_.show();
  } else {
    shortLabel_.hide();
  }
  // Marks the chip for amountInUse(), the same function _submitSaved() uses, so the marked amount
  // and the charged amount follow one rule.
  amounts_->setChosen(checkout::amountInUse(now, cents_));

  for (Gtk::Widget* child : choices_.get_children()) choices_.remove(*child);
  // The old widgets are detached but kept alive in this local vector until they are handed to
  // retireLater() below.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  rows_.clear();
  paymentLine_.reset();
  heldLine_.reset();
  noteLine_.reset();
  // The reference stays valid as parts_ grows, because the vector moves the owning pointers and
  // not the widgets.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  // keep() only takes ownership, which suits marks and rows that sit inside another widget; add()
  // also packs the part into the column.
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    Gtk::Widget& made = keep(std::move(part));
    made.set_margin_top(top);
    choices_.pack_start(made, false, false);
    return made;
  };

  if (!saved) {
    paymentLine_ = shut.value_or("Opens Stripe's secure page in your browser. No card details are entered here.");
    add(smallLine(*paymentLine_, shut ? AppColors::warning() : AppColors::textMuted()), 0);
  } else {
    const std::optional<api::ApiPaymentMethod> chosen = checkout::_chosenCard(now, pickedCardId_);
    auto label = std::make_unique<Gtk::Label>("Pay with");
    label->set_xalign(0);
    label->set_margin_start(4);
    applyTextStyle(*label, AppText::bodyFace(600, 12.5, 17).withColor(AppColors::textMuted()));
    add(std::move(label), 4);
    std::vector<Gtk::Widget*> group;
    // Each mark is kept before its row, and the group after them all. With two cards and the
    // other-card row the order is label, mark, row, mark, row, other-card row, group, and the
    // reversal below relies on it.
    for (const api::ApiPaymentMethod& card : checkout::_savedCards(now)) {
      const bool isChosen = chosen && chosen->id() == card.id();
      Gtk::Widget& mark = keep(std::make_unique<Mark>(isChosen));
      auto made = std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = card.shortName(),
          .subtitle = card.isDefault() ? std::optional<std::string>("Default") : std::nullopt,
          .icon = &icons::card,
          .trailing = &mark,
          .onTap = [this, id = card.id()] { pickCard(id); }});
      const std::string key = "saved-card-" + card.id();
      made->set_name(key);
      // The raw pointer is noted before the next line moves ownership into parts_.
      rows_.emplace_back(key, made.get());
      group.push_back(&keep(std::move(made)));
    }
    if (now.checkoutOffered) {
      auto another = std::make_unique<SettingsRow>(SettingsRow::Options{.title = "Use another card",
                                                                        .subtitle = "On Stripe's secure page",
                                                                        .icon = &icons::plusSign,
                                                                        .onTap = [this] { useAnotherCard(); },
                                                                        .chevron = true});
      another->set_name("use-another-card");
      rows_.emplace_back("use-another-card", another.get());
      group.push_back(&keep(std::move(another)));
    }
    add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(group)}), 8);
    if (chosen) {
      paymentLine_ = "Charged to " + chosen->endingIn() + " when you press Pay.";
      add(smallLine(*paymentLine_, AppColors::textMuted()), 10);
    }
    // Left out while a payment is running, since that charge may simply not have been answered
    // yet; the update() after it ends brings the line in.
    if (now.unansweredCents && !busy_) {
      heldLine_ = checkout::_noAnswerYet(*now.unansweredCents);
      add(std::make_unique<FactLine>(FactLine::warning(*heldLine_, AppColors::warning())), 12);
    }
  }
  // A note with the same words as the shut sentence is skipped, because the browser view already
  // shows that sentence as its payment line.
  if (note_ && note_ != shut) {
    noteLine_ = note_;
    add(std::make_unique<FactLine>(FactLine::warning(*note_, AppColors::error())), 12);
  }
  // GTK 3 widgets start hidden, so each rebuilt part has to be shown.
  choices_.show_all();
  // A tap on one of the old rows may still be running: they go at the next idle, the group before its rows.
  std::reverse(old.begin(), old.end());
  retireLater(std::move(old));

  // Both views share one button and swap its options, including the callback, so a press runs the
  // payment that belongs to the view on screen.
  if (saved) {
    buttonLabel_ = checkout::_savedButton(now, busy_, checkout::_chosenCard(now, pickedCardId_), cents_);
    button_->setOptions({.label = buttonLabel_,
                         .onPressed = [this] { spawn("wallet", "saved card charge", _submitSaved()); },
                         .icon = &icons::card,
                         .expand = true,
                         .enabled = !busy_ && isVerified});
  } else {
    buttonLabel_ = busy_ ? "Opening Stripe…" : "Continue with Stripe";
    button_->setOptions({.label = buttonLabel_,
                         .onPressed = [this] { spawn("wallet", "checkout", _submit()); },
                         .icon = &icons::providerMark,
                         .expand = true,
                         .enabled = now.checkoutOffered && !busy_ && isVerified});
  }
  // Shown whenever the missing verification alone would keep the button disabled, so the reason is
  // visible next to it.
  banner_->set_visible(!isVerified);
}

// Returns true without a toast while a payment is running, so taps during it are turned down
// quietly.
bool AddMoneySheet::_heldByUnanswered() {
  if (!facts().unansweredCents) return false;
  if (!busy_) Toast::show(*this, checkout::kTryLastPaymentFirst, Toast::warning());
  return true;
}

// When a charge is held, neither cents_ nor the chips change. busy_ alone doesn't stop a pick,
// which is why _submitSaved() works with its own copy of the amount.
void AddMoneySheet::pickAmount(std::int64_t cents) {
  if (_heldByUnanswered()) return;
  cents_ = cents;
  update();
}

// A tap on the card already in use changes nothing. Picking another one also clears the note,
// which told of an attempt with the earlier choice.
void AddMoneySheet::pickCard(const std::string& id) {
  if (busy_ || chosenCardId() == id) return;
  if (_heldByUnanswered()) return;
  pickedCardId_ = id;
  note_.reset();
  update();
}

// This row isn't disabled for an unverified address as the main button is, so the check is made
// here.
void AddMoneySheet::useAnotherCard() {
  if (busy_ || _heldByUnanswered() || !verified()) return;
  spawn("wallet", "checkout", _submit());
}

// Opens the provider's page for cents_. The sheet closes only when the page opened; a refusal or a
// page that didn't open leaves a note and makes the button usable again.
Task<void> AddMoneySheet::_submit() {
  if (busy_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  // The toast outlives the sheet: the window's layer is taken before the sheet goes.
  WidgetWatch layer(OverlayHost::of(*this));
  // Set before the first wait, so a second press finds it and returns at the top instead of
  // starting another checkout.
  busy_ = true;
  note_.reset();
  update();
  bool opened = false;
  std::optional<api::ApiException> refusal;
  try {
    opened = co_await state->wallet().startCheckout(cents_);
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  // The order matters: inActiveRoute() uses the sheet, so it may only run once the watch has said
  // the sheet still exists. Past a failed check no member may be touched.
  if (!(alive && inActiveRoute())) co_return;
  busy_ = false;
  if (refusal) {
    note_ = checkout::checkoutRefusal(*refusal);
  } else if (opened) {
    close();
    // From here on only locals are used, as the sheet may go once it is closed. If the window's
    // layer has gone as well, the cast gives null and the toast is skipped.
    if (auto* host = dynamic_cast<OverlayHost*>(layer.get())) {
      Toast::showIn(*host, "Stripe opened in your browser. Finish paying there.", {.icon = &icons::card});
    }
    co_return;
  } else {
    note_ = checkout::kStripeDidNotOpen;
  }
  update();
}

// Charges the chosen card and tells the outcome in one of two places: in the sheet while it is
// still open, otherwise as a toast on the window's layer.
Task<void> AddMoneySheet::_submitSaved() {
  if (busy_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  WidgetWatch layer(OverlayHost::of(*this));
  // Card and amount are fixed before the wait, so later picks or wallet changes can't alter what
  // is charged or what the closing toast says.
  const checkout::AddMoneyFacts now = facts();
  const std::optional<api::ApiPaymentMethod> card = checkout::_chosenCard(now, pickedCardId_);
  const std::int64_t cents = checkout::amountInUse(now, cents_);
  busy_ = true;
  note_.reset();
  update();
  WalletStore& wallet = state->wallet();
  std::optional<SavedCardCharge> outcome;
  std::optional<api::ApiException> refusal;
  try {
    outcome = co_await wallet.chargeSavedCard(cents, card);
  } catch (const api::ApiException& error) {
    // Copied out of the handler because C++ allows no co_await inside a catch block, and the
    // handling below may wait for _submit().
    refusal = error;
  }
  // Worked out once after the wait and still true below, since the only further wait is followed
  // by a return.
  const bool here = (alive && inActiveRoute());
  auto* host = dynamic_cast<OverlayHost*>(layer.get());

  if (refusal) {
    if (WalletStore::savedCardsOff(*refusal) && here) {
      // Cards are off: the same amount goes on to the provider's page when it is there.
      busy_ = false;
      // _submit() reads cents_, so the amount of this attempt is put back in case another was
      // picked meanwhile. busy_ has to be false by then too, or _submit() would return at once.
      cents_ = cents;
      // The local doesn't hide the namespace of the same name: a name before :: is looked up
      // without regard to variables.
      const bool checkout = wallet.checkoutOffered();
      if (!checkout) note_ = checkout::kCardPaymentOff;
      update();
      if (checkout) co_await _submit();
      co_return;
    }
    // Read from the store again, because the snapshot taken before the charge can't show that this
    // very charge went unanswered.
    const std::optional<std::int64_t> unanswered = wallet.savedChargeUnanswered();
    // A charge without an answer may still have gone through, so it is told as waiting and not as
    // refused.
    const std::string sentence = unanswered ? checkout::_noAnswerYet(*unanswered)
                                            : checkout::savedCardRefusal(*refusal, wallet.checkoutOffered());
    if (!here) {
      if (host) toastFailure(*host, sentence);
      co_return;
    }
    busy_ = false;
    // With a charge still waiting, its own line says it.
    if (!unanswered) note_ = sentence;
    update();
    co_return;
  }

  // The outcome is set whenever no refusal was caught, since any other exception would have left
  // the coroutine. When the bank's page didn't open, the sheet stays open with a note.
  if (*outcome == SavedCardCharge::bankPageShut) {
    if (!here) {
      if (host) toastFailure(*host, checkout::kBankPageShut);
      co_return;
    }
    busy_ = false;
    note_ = checkout::kBankPageShut;
    update();
    co_return;
  }
  // Both remaining outcomes end the sheet's work. The toast below uses only the local amount and
  // layer, so it also appears when the sheet was closed during the charge.
  if (here) close();
  if (!host) co_return;
  if (*outcome == SavedCardCharge::added) {
    Toast::showIn(*host, Fmt::priceCents(cents) + " added to your balance", {.icon = &icons::checkMark});
  } else {
    Toast::showIn(*host, "Your bank wants to confirm. Finish in your browser.", {.icon = &icons::card});
  }
}

}  // namespace zelvo::ui
