/*
 * Shows the wallet's saved cards and lets the user add one, remove one or choose the default. A
 * watch on the wallet reduces its state to a Shown value, and rebuild() remakes the whole body
 * from that and the page's own flags. _remove and _makeDefault hand their request to change(),
 * which only reports the outcome; altered rows arrive through the watch. _add also keeps a busy
 * flag and a note, and calls rebuild() itself when they change. After a wait, page members are
 * touched only once the alive watch and then the route have been checked.
 */
#include "ui/screens/billing/cards_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <utility>

#include "core/api/api_exception.h"
#include "core/checkout/add_money.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/route.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Reduces the wallet to a snapshot that compares by value. A card goes in as its JSON text, so a
// change in any field of that text makes the snapshot differ from the last one.
CardsScreen::Shown shownOf(AppState& state) {
  const WalletStore& wallet = state.wallet();
  CardsScreen::Shown shown{.setupOffered = wallet.cardSetupOffered(), .phase = wallet.cardSetupPhase()};
  if (const auto& cards = wallet.paymentMethods()) {
    // An engaged but empty list means the wallet knows there are no cards, while nullopt means the
    // list is not known yet. rebuild() shows a sentence for the first and a spinner for the
    // second.
    shown.cards.emplace();
    for (const api::ApiPaymentMethod& card : *cards) shown.cards->push_back(card.json().dump());
  }
  return shown;
}

// A failed read leaves the cards known so far.
Task<void> readCards(WalletStore* wallet) {
  try {
    co_await wallet->loadPaymentMethods();
  } catch (const api::ApiException&) {
  }
}

// The list that comes back replaces the wallet's own.
Task<void> makeDefault(WalletStore* wallet, std::string id) {
  // The returned list is dropped to make this a Task<void>, the type change() takes. `id` is a
  // value parameter so that the coroutine's frame owns the text.
  [[maybe_unused]] const auto cards = co_await wallet->setDefaultPaymentMethod(std::move(id));
}

}  // namespace

CardsScreen::CardsScreen() {
  set_name("cards-screen");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Cards", .subtitle = "Your wallet", .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  setHeader(header_.get());
  // The watch must stand before the rebuild() that ends the constructor: without its value the
  // page falls back to an empty Shown, which draws the spinner even when the cards are already
  // known.
  walletWatch_.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& state) -> EventStream<WalletChanged>& { return state.wallet().changes(); }, shownOf,
      [this] { rebuild(); },
      [](const WalletChanged& changed) {
        return changed.topic == WalletChanged::Topic::cards || changed.topic == WalletChanged::Topic::cardSetup;
      }));
  signal_map().connect([this] {
    // The cards are read again once the page has drawn; a failed read leaves what is known.
    if (started_) return;
    // A widget can be mapped again after being hidden, so the flag limits this read to the first
    // time.
    started_ = true;
    // The page may be gone when the idle callback runs, so the watch is asked before `this` is
    // used. readCards() receives the wallet and not the page, so the read itself does not depend
    // on the page's life.
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (!alive) return;
      if (AppState* state = AppScope::read(*this)) {
        state->scope().spawn("wallet", "cards", readCards(&state->wallet()));
      }
    });
  });
  rebuild();
}

// The watch goes first, so no rebuild can start during the teardown. Parts are then destroyed from
// the back: children are kept before their containers, so a group goes before its rows, a row
// before its button box, and the box before its buttons.
CardsScreen::~CardsScreen() {
  walletWatch_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  rows_.clear();
  while (!parts_.empty()) parts_.pop_back();
}

// Gives copies, and an empty list both when there are no cards and when they are not known.
// rebuild() tells the two apart by its snapshot before it calls this.
std::vector<api::ApiPaymentMethod> CardsScreen::cards() const {
  AppState* state = walletWatch_ ? walletWatch_->model() : nullptr;
  if (!state || !state->wallet().paymentMethods()) return {};
  return *state->wallet().paymentMethods();
}

std::vector<std::string> CardsScreen::rowKeys() const {
  std::vector<std::string> keys;
  for (const Keyed& keyed : rows_) keys.push_back(keyed.key);
  return keys;
}

SettingsRow* CardsScreen::row(const std::string& key) {
  for (const Keyed& keyed : rows_) {
    if (keyed.key == key) return keyed.row;
  }
  return nullptr;
}

// Any `which` other than "remove" asks for the default button. The result is null for an unknown
// key, for "add-a-card", and for the default button of the card that is already the default.
Gtk::Widget* CardsScreen::rowButton(const std::string& key, const std::string& which) {
  for (const Keyed& keyed : rows_) {
    if (keyed.key == key) return which == "remove" ? keyed.remove : keyed.makeDefault;
  }
  return nullptr;
}

bool CardsScreen::inActiveRoute() const { return Navigator::inActiveRoute(*this); }

void CardsScreen::rebuild() {
  const Shown shown = walletWatch_ && walletWatch_->value() ? *walletWatch_->value() : Shown{};
  body_ = shown.cards ? Body::list : Body::spinner;
  Gtk::Box& sections = body();
  for (Gtk::Widget* child : sections.get_children()) sections.remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  // A moved-from vector is only promised to be valid, not empty, hence the clear. rows_ points
  // into the old parts, so it has to be emptied along with them.
  parts_.clear();
  rows_.clear();
  empty_ = false;
  late_ = false;
  // parts_ owns the widget and the containers get a plain reference. That reference survives
  // growth of the vector, which moves the pointers and not the widgets. A child must be kept
  // before its container, since the teardown order rests on it.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    Gtk::Widget& made = keep(std::move(part));
    made.set_margin_top(top);
    sections.pack_start(made, false, false);
    return made;
  };

  if (body_ == Body::spinner) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 20});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    add(std::move(spinner), 48);
  } else {
    const std::vector<api::ApiPaymentMethod> list = cards();
    if (list.empty()) {
      empty_ = true;
      auto none = std::make_unique<Gtk::Label>();
      none->set_xalign(0);
      none->set_margin_start(4);
      setPlainText(*none, "No saved cards yet.", AppText::bodyFace(400, 13, 18).withColor(AppColors::textMuted()), true);
      add(std::move(none), 18);
    }
    // With no cards and no setup on offer there would be no rows, so the group is left out
    // altogether.
    if (!list.empty() || shown.setupOffered) {
      std::vector<Gtk::Widget*> group;
      for (const api::ApiPaymentMethod& card : list) {
        const std::string name = card.shortName();
        Keyed keyed{.key = "card-" + card.id()};
        auto buttons = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
        // The default card gets no such button, which leaves keyed.makeDefault null. The tap
        // handlers copy the card because `list` ends with this call, long before a tap.
        if (!card.isDefault()) {
          Gtk::Widget& makeDefault = keep(std::make_unique<AppTextButton>(AppTextButton::Options{
              .label = "Make default",
              .onTap = [this, card] { spawn("wallet", "default card", _makeDefault(card)); },
              .color = AppColors::accent(),
              .style = AppText::bodyFace(600, 13, 17),
              .semanticLabel = "Make " + name + " the default"}));
          buttons->pack_start(makeDefault, false, false);
          keyed.makeDefault = &makeDefault;
        }
        Gtk::Widget& remove = keep(std::make_unique<AppTextButton>(AppTextButton::Options{
            .label = "Remove",
            .onTap = [this, card] { spawn("wallet", "remove card", _remove(card)); },
            .color = AppColors::error(),
            .style = AppText::bodyFace(600, 13, 17),
            .semanticLabel = "Remove " + name}));
        buttons->pack_start(remove, false, false);
        keyed.remove = &remove;
        buttons->set_valign(Gtk::ALIGN_CENTER);
        Gtk::Widget& trailing = keep(std::move(buttons));
        auto made = std::make_unique<SettingsRow>(SettingsRow::Options{
            .hostsControls = true,
            .title = name,
            .subtitle = card.isDefault() ? std::optional<std::string>("Default") : std::nullopt,
            .icon = &icons::card,
            .trailing = &trailing});
        made->set_name(keyed.key);
        keyed.row = made.get();
        rows_.push_back(keyed);
        group.push_back(&keep(std::move(made)));
      }
      if (shown.setupOffered) {
        // The row keeps its tap handler while busy; a second tap is turned away at the top of
        // _add().
        auto addCard = std::make_unique<SettingsRow>(SettingsRow::Options{
            .title = "Add a card",
            .subtitle = busy_ ? "Opening Stripe…" : "On Stripe's secure page",
            .icon = &icons::plusSign,
            .onTap = [this] { spawn("wallet", "card setup", _add()); },
            .chevron = true});
        addCard->set_name("add-a-card");
        rows_.push_back(Keyed{.key = "add-a-card", .row = addCard.get()});
        group.push_back(&keep(std::move(addCard)));
      }
      add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(group)}), 18);
    }
    if (shown.phase == CardSetupPhase::late) {
      late_ = true;
      add(std::make_unique<FactLine>(FactLine::Options{.text = "If you saved a card, it shows here in a moment.",
                                                       .icon = &icons::clock,
                                                       .iconColor = AppColors::textSecondary()}),
          14);
    }
    // The note is drawn only beside the list. One set while the spinner shows stays in note_ and
    // appears with the first rebuild that has cards to show.
    if (note_) {
      add(std::make_unique<FactLine>(FactLine::warning(*note_, AppColors::error())), 14);
    }
  }
  sections.show_all();
  // A tap on one of the old rows may still be running: they go at the next idle, each group before its rows.
  std::reverse(old.begin(), old.end());
  retireLater(std::move(old));
}

Task<void> CardsScreen::_add() {
  // busy_ is set before the first wait below, so a second tap finds it true and cannot start
  // another setup.
  if (busy_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  if (!state->account().emailVerified()) {
    note_ = checkout::kConfirmEmailToPay;
    rebuild();
    co_return;
  }
  const AliveWatch alive = alive_.watch();
  busy_ = true;
  note_.reset();
  rebuild();
  WalletStore& wallet = state->wallet();
  bool opened = false;
  std::optional<std::string> note;
  try {
    opened = co_await wallet.startCardSetup();
    // A false result earns a note only while the wallet still offers saved cards and card setup.
    // If either offer has gone, the page stays silent.
    if (!opened && wallet.savedCardsOffered() && wallet.cardSetupOffered()) note = checkout::kStripeDidNotOpen;
  } catch (const api::ApiException& error) {
    // A missing route takes the row away instead.
    if (!error.isRouteMissing()) note = checkout::cardSetupRefusal(error);
  }
  // The order matters: inActiveRoute() uses the page, so the watch has to answer first.
  if (!(alive && inActiveRoute())) co_return;
  busy_ = false;
  // Assigned even when empty, which clears any earlier note.
  note_ = note;
  rebuild();
  if (opened) Toast::show(*this, "Stripe opened in your browser. Finish there.", {.icon = &icons::card});
}

Task<void> CardsScreen::_remove(api::ApiPaymentMethod card) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  Future<bool> asked = showConfirmationSheet(
      *this, "Remove " + card.endingIn() + "?",
      "It will no longer be offered when you add money. Your balance does not change.", "Remove card",
      ConfirmationOptions{.destructive = true, .icon = &icons::card});
  const bool confirmed = co_await asked;
  // The sheet can stay open for long, so the page is checked again before the removal is asked
  // for.
  if (!confirmed || !(alive && inActiveRoute())) co_return;
  co_await change(state->wallet().removePaymentMethod(card.id()), card.shortName() + " removed", alive);
}

Task<void> CardsScreen::_makeDefault(api::ApiPaymentMethod card) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  co_await change(makeDefault(&state->wallet(), card.id()), card.shortName() + " is now your default card", alive);
}

// `alive` is taken by the caller before the step begins and lives in this coroutine's frame, so it
// can still be asked after the page is destroyed.
Task<void> CardsScreen::change(Task<void> step, std::string done, AliveWatch alive) {
  std::optional<api::ApiException> refusal;
  try {
    co_await std::move(step);
  } catch (const api::ApiException& error) {
    // The refusal is kept rather than shown at once, so success and failure both pass the same
    // check below. A page that was left gets no toast for either.
    refusal = error;
  }
  if (!(alive && inActiveRoute())) co_return;
  if (refusal) {
    Toast::show(*this, refusal->message(), Toast::failure());
  } else {
    Toast::show(*this, std::move(done), {.icon = &icons::checkMark});
  }
}

}  // namespace zelvo::ui
