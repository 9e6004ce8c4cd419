// The wallet tab: balance, renewals it has to cover, loading money, activity and subscriptions.
#include "ui/screens/wallet/wallet_screen.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <utility>

#include "core/api/api_exception.h"
#include "core/billing/wallet_activity.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/account_number.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/fmt.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/billing/subscription_list.h"
#include "ui/screens/wallet/checkout_status_line.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/circle_action.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// What the page shows of the wallet.
struct WalletPageFacts {
  bool offered = false;
  // None while the balance is unknown, which the page draws as an ellipsis. That differs from
  // zero, which is drawn as an amount.
  std::optional<std::int64_t> balance;
  // None leaves the recent activity section out; an empty list shows the section with a sentence
  // saying there is none.
  std::optional<std::vector<models::WalletEntry>> activity;
  // When true, the Cards place is left out and the page does not ask for the saved cards.
  bool cardsShut = false;
  bool operator==(const WalletPageFacts&) const = default;
};

// Failures leave what is shown.
Task<void> walletPageQuietly(Task<void> step) {
  // The step is taken by value, so this coroutine owns it while it waits. A cancellation is thrown
  // on, so that whoever runs the task still sees it end as cancelled; exceptions of other types
  // are not caught here either.
  try {
    co_await std::move(step);
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
  }
}

// Separate from walletPageQuietly because this load returns a value and so is no Task<void>. The
// cards are dropped: the page itself shows none and takes from the store just whether they are
// shut.
Task<void> walletPageCards(WalletStore* wallet) {
  try {
    [[maybe_unused]] const auto cards = co_await wallet->loadPaymentMethods();
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
  }
}

// The label comes back unowned by the page, so the caller can still align and name it before
// handing it to keep().
std::unique_ptr<Gtk::Label> walletPageLabel(const std::string& text, const theme::TextStyle& style, bool wrap = false) {
  auto label = std::make_unique<Gtk::Label>();
  label->set_xalign(0);
  setPlainText(*label, text, style, wrap);
  return label;
}

// The low-balance banner's ground: the warning colour at 8 %, its border at 35 %.
class WalletPageBanner : public Gtk::EventBox {
 public:
  // Without a window of its own the box draws on its parent's, so the translucent ground blends
  // with the page behind it.
  WalletPageBanner() { set_visible_window(false); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 14);
    setSourceColor(cr, AppColors::warning().withAlpha(0.08));
    // The path is kept after the fill because the border strokes the same outline.
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::warning().withAlpha(0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The base class draws the child last, which puts the row on top of the ground.
    return Gtk::EventBox::on_draw(canvas);
  }
};

}  // namespace

// The sources whose changes rebuild the page. They sit behind one pointer so that the destructor
// can end them together before the widgets go.
struct WalletScreen::Watches {
  std::optional<AppScope::Selected<WalletChanged, WalletPageFacts>> wallet;
  std::optional<SubscriptionsWatch> phones;
  std::optional<AccountWatch> account;
};

WalletScreen::WalletScreen() : watches_(std::make_unique<Watches>()) {
  set_name("wallet-screen");
  set_can_focus(true);
  add(root_);
  root_.show();
  // A change asks for a later rebuild instead of running one on the spot, because it may arrive
  // while one of the page's own parts is handling a tap. The wallet, the phones, the account and
  // the palette share this path.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->wallet.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& state) -> EventStream<WalletChanged>& { return state.wallet().changes(); },
      [](AppState& state) {
        const WalletStore& wallet = state.wallet();
        return WalletPageFacts{wallet.walletOffered(), wallet.balanceCents(), wallet.walletActivity(),
                               wallet.savedCardsShut()};
      },
      soon));
  watches_->phones.emplace(*this, soon);
  watches_->account.emplace(watchAccount(*this, soon));
  paletteWatch_ = onPaletteChanged(soon);
  // The page is first drawn from what the stores already hold, and the requests start after that.
  // The watch on alive_ covers a page that is destroyed before its first frame.
  afterFirstFrame(*this, alive_.watch(), [this] {
    AppState* state = AppScope::read(*this);
    if (!state) return;
    // Started, not awaited: what comes back shows through the watches.
    WalletStore& wallet = state->wallet();
    spawn("wallet", "wallet page", walletPageQuietly(wallet.loadWallet()), state->scope().token());
    spawn("wallet", "wallet page", walletPageQuietly(wallet.loadWalletActivity()), state->scope().token());
    // A wallet whose saved cards are already known to be shut is not asked for them.
    if (!wallet.savedCardsShut()) spawn("wallet", "wallet page", walletPageCards(&wallet), state->scope().token());
  });
  // Comes after the watches are set, since the parts are built from their values. No width is
  // known yet, so a wide page starts in the initial layout and is corrected by on_size_allocate.
  rebuild();
}

// The watches go first, so that no change can ask for a rebuild of a page being taken apart. The
// parts are then freed from the back: a card, row or scroller was kept after what it holds, so it
// goes before its contents.
WalletScreen::~WalletScreen() {
  watches_.reset();
  for (Gtk::Widget* child : root_.get_children()) root_.remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

void WalletScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  // Acts just when the width crosses the limit between the two layouts. Resizing within one layout
  // leaves the parts alone.
  if (billing::walletInTwoPanes(allocation.get_width()) != twoPanes_) {
    // Never rebuilt inside the allocation itself.
    twoPanes_ = !twoPanes_;
    rebuildSoon_.post();
  }
}

// Sets the layout for a given width and rebuilds at once, even if the layout stays the same. It
// must not be called from inside a size allocation, where on_size_allocate posts the rebuild
// instead.
void WalletScreen::layoutFor(int width) {
  twoPanes_ = billing::walletInTwoPanes(width);
  rebuild();
}

bool WalletScreen::on_key_press_event(GdkEventKey* event) {
  // The key stands in for the pull past the top and, like it, works in the single column only.
  // With two panes the key goes on to the base class.
  if (event->keyval == GDK_KEY_F5 && !twoPanes_) {
    spawn("wallet", "wallet page", _refresh());
    return true;
  }
  return Gtk::Bin::on_key_press_event(event);
}

bool WalletScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Inside a side panel the page paints no ground of its own, so what the panel draws stays
  // visible.
  if (!SidePanel::of(*this)) {
    setSourceColor(canvas->cobj(), AppColors::bg());
    canvas->paint();
  }
  return Gtk::Bin::on_draw(canvas);
}

// Reads the balance and the activity again. A second call while one is running returns at once, so
// repeated overshoots of one pull do not pile up requests.
Task<void> WalletScreen::_refresh() {
  AppState* state = AppScope::read(*this);
  if (!state || refreshing_) co_return;
  // Taken before the first wait, because the page may be destroyed during it. After the waits no
  // member may be touched unless this still holds.
  const AliveWatch alive = alive_.watch();
  refreshing_ = true;
  // Both requests are started before either is awaited, so they overlap: if one takes 200 ms and
  // the other 300 ms, the refresh takes about 300 ms, not 500.
  Future<void> wallet = started("wallet", walletPageQuietly(state->wallet().loadWallet()));
  Future<void> activity = started("wallet", walletPageQuietly(state->wallet().loadWalletActivity()));
  co_await wallet;
  co_await activity;
  if (alive) refreshing_ = false;
}

// Takes ownership of a part until the next rebuild or the page's end. The returned reference stays
// valid while the vector grows, since the vector moves the pointers and not the widgets. GTK
// containers here merely hold parts; parts_ decides how long they live.
Gtk::Widget& WalletScreen::keep(std::unique_ptr<Gtk::Widget> part) {
  parts_.push_back(std::move(part));
  return *parts_.back();
}

// Finds a part by its widget name, such as "wallet-load", and gives null when the current layout
// has none. The pointer must not be held across a rebuild, which replaces the parts.
Gtk::Widget* WalletScreen::part(const std::string& key) {
  for (const auto& made : parts_) {
    if (made->get_name() == key) return made.get();
  }
  return nullptr;
}

// Wraps a column that is already kept in a scroller, which is then kept after it.
Gtk::Widget& WalletScreen::scrolled(Gtk::Widget& column, bool pullToRefresh) {
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  // With no horizontal scrolling the column is held to the pane's width, which is what makes long
  // labels wrap or shorten.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_NONE);
  scroller->add(column);
  // GTK puts a viewport around a child that cannot scroll by itself, and that viewport has its own
  // shadow to switch off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller->get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  if (pullToRefresh) {
    // A touchpad pulled past the top reads the wallet again, even when the column fits.
    scroller->signal_edge_overshot().connect([this](Gtk::PositionType edge) {
      if (edge == Gtk::POS_TOP) spawn("wallet", "wallet page", _refresh());
    });
  }
  return keep(std::move(scroller));
}

// Builds the whole page anew from the current values of the watches. The old parts are detached
// first but stay alive in `old` until the new ones stand. Nothing is carried over between two
// builds except the layout choice and the state outside parts_.
void WalletScreen::rebuild() {
  for (Gtk::Widget* child : root_.get_children()) root_.remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  // These fields record what the build below puts on the page. The add methods append to the
  // lists, so without the clearing each rebuild would repeat the earlier entries.
  low_.reset();
  sections_.clear();
  places_.clear();
  viewAlls_.clear();
  activityRows_.clear();
  owedNote_ = verifyBanner_ = loadEnabled_ = notAvailable_ = false;

  AppState* state = AppScope::read(*this);
  // Read once here, so that the sections given this list agree with each other. Without an app
  // state it is empty.
  const std::vector<models::CloudPhone> subscriptions = state ? subscriptionsOf(*state) : std::vector<models::CloudPhone>{};

  // The title, or a header that closes the side panel the page stands in.
  if (SidePanel::of(*this)) {
    Gtk::Widget& header = keep(std::make_unique<ScreenHeader>(
        ScreenHeader::Options{.title = "Wallet", .onBack = [this] { SidePanel::close(*this); }}));
    header.set_margin_start(24);
    header.set_margin_end(24);
    header.set_margin_top(16);
    root_.pack_start(header, false, false);
  } else {
    Gtk::Widget& title = keep(walletPageLabel("Wallet", AppText::title().withColor(AppColors::textPrimary())));
    title.set_margin_start(24);
    title.set_margin_top(20);
    root_.pack_start(title, false, false);
  }

  // Null facts count as not offered.
  const WalletPageFacts* facts = watches_->wallet ? watches_->wallet->value() : nullptr;
  const bool offered = facts && facts->offered;
  // The column is kept before it is filled, so the add methods can take it by reference.
  auto makeColumn = [this]() -> Gtk::Box& {
    auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_margin_top(12);
    column->set_margin_bottom(28);
    return static_cast<Gtk::Box&>(keep(std::move(column)));
  };
  // The single column has no recent activity of its own; it is reached through the Activity place.
  // Coming up is left out altogether without subscriptions.
  if (!twoPanes_) {
    Gtk::Box& column = makeColumn();
    addWalletBlock(column);
    if (!subscriptions.empty()) addComingUp(column, subscriptions);
    addHelp(column);
    root_.pack_start(scrolled(column, true), true, true);
  } else {
    auto panes = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 28);
    // Both panes get the same width: a box 1028 wide gives (1028 - 28) / 2 = 500 to each, and the
    // column's side margins leave 452 for its contents.
    panes->set_homogeneous(true);
    Gtk::Box& left = makeColumn();
    addWalletBlock(left);
    // Without an offered wallet the left pane holds just the notice and the help link.
    if (offered) addRecentActivity(left);
    addHelp(left);
    Gtk::Box& right = makeColumn();
    addSubscriptionsPane(right, subscriptions);
    // Each pane scrolls by itself, and neither reloads when pulled past its top.
    Gtk::Widget& leftPane = scrolled(left, false);
    leftPane.set_name("wallet-left-pane");
    Gtk::Widget& rightPane = scrolled(right, false);
    rightPane.set_name("wallet-right-pane");
    panes->pack_start(leftPane, true, true);
    panes->pack_start(rightPane, true, true);
    root_.pack_start(keep(std::move(panes)), true, true);
  }
  // Reaches everything just added except the checkout status line, which opts out of show_all and
  // decides its own visibility.
  root_.show_all();
  // A tap on one of the old parts may still be running: they go at the next idle, containers first.
  std::reverse(old.begin(), old.end());
  retireLater(std::move(old));
}

// Adds everything about the wallet itself, from the balance down to the row of places. It reads
// the facts again instead of taking them from rebuild(), and ends early with a notice when the
// wallet is not offered.
void WalletScreen::addWalletBlock(Gtk::Box& into) {
  AppState* state = AppScope::read(*this);
  const WalletPageFacts* facts = watches_->wallet ? watches_->wallet->value() : nullptr;
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  // A missing app state or missing facts give the same notice as a wallet that is not offered, so
  // the code below can use both without testing them.
  if (!state || !facts || !facts->offered) {
    notAvailable_ = true;
    auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    line->pack_start(keep(std::make_unique<AppIcon>(icons::warningMark, 18, AppColors::textSecondary())), false, false);
    line->pack_start(keep(walletPageLabel(billing::kWalletNotAvailable,
                                          AppText::bodyFace(500, 14, 20).withColor(AppColors::textPrimary()), true)),
                     true, true);
    Gtk::Widget& card = keep(std::make_unique<AppCard>(keep(std::move(line)), EdgeInsets{16, 16, 16, 16}));
    card.set_margin_top(12);
    into.pack_start(card, false, false);
    return;
  }
  // An account that has not been read counts as unverified: adding money is disabled and the
  // verify banner shows until the account watch brings a verified one.
  const bool verified = account && account->emailVerified;
  const std::optional<std::int64_t> balance = facts->balance;
  // The renewal line and the low-balance check use the same list, so they speak about the same
  // phones.
  const std::vector<models::CloudPhone> renewingPhones = billing::renewing(subscriptionsOf(*state));

  // The balance, with the next renewal under it.
  Gtk::Widget& label = keep(walletPageLabel("Balance", AppText::bodyFace(500, 13, 18).withColor(AppColors::textMuted())));
  label.set_halign(Gtk::ALIGN_CENTER);
  label.set_margin_top(12);
  into.pack_start(label, false, false);
  // A known balance of 1250 cents reads "$12.50"; an unknown one is an ellipsis, never a made-up
  // zero.
  auto figure = walletPageLabel(balance ? Fmt::priceCents(*balance) : "…",
                                AppText::displayFace(700, 44, 52).withColor(AppColors::textPrimary()));
  figure->set_halign(Gtk::ALIGN_CENTER);
  // Keeps a very long amount from widening the page.
  figure->set_ellipsize(Pango::ELLIPSIZE_END);
  figure->set_name("wallet-balance");
  into.pack_start(keep(std::move(figure)), false, false);
  if (const std::optional<std::string> next = billing::nextRenewalLine(renewingPhones, balance)) {
    auto line = walletPageLabel(*next, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary()), true);
    line->set_halign(Gtk::ALIGN_CENTER);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    line->set_name("wallet-next-renewal");
    into.pack_start(keep(std::move(line)), false, false);
  }

  // The low-balance banner.
  low_ = billing::lowBalanceOf(renewingPhones, balance);
  if (low_) {
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_margin_start(14);
    row->set_margin_end(8);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    Gtk::Widget& mark = keep(std::make_unique<AppIcon>(icons::warningMark, 18, AppColors::warning()));
    mark.set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(mark, false, false);
    auto text = walletPageLabel(billing::lowBalanceText(*low_),
                                AppText::bodyFace(600, 13, 18).withColor(AppColors::textPrimary()));
    // On a narrow page the sentence is shortened, which leaves room for the add button at the end
    // of the row.
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(keep(std::move(text)), true, true);
    // One text serves as the visible label and as the accessible one, so the two cannot differ.
    const std::string addText = billing::lowBalanceAddText(*low_);
    auto addLine = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    addLine->set_margin_start(8);
    addLine->set_margin_end(8);
    addLine->set_margin_top(6);
    addLine->set_margin_bottom(6);
    addLine->pack_start(keep(walletPageLabel(addText, AppText::bodyFace(600, 13, 18).withColor(AppColors::warning()))),
                        false, false);
    addLine->pack_start(keep(std::make_unique<AppIcon>(icons::chevronRight, 14, AppColors::warning())), false, false);
    // Copied out because the tap runs later, and a rebuild may have reset low_ by then.
    const std::int64_t cents = low_->cents;
    auto add = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this, cents] { Pages::run(ActionKey::showTopUpSheet, {.from = this, .cents = cents}); },
        .enabled = verified,
        .semanticLabel = addText});
    add->add(keep(std::move(addLine)));
    add->set_name("wallet-low-balance-add");
    add->set_valign(Gtk::ALIGN_CENTER);
    // The label and the chevron keep their warning colour when disabled, so the dimming is what
    // shows it.
    add->set_opacity(verified ? 1.0 : 0.5);
    row->pack_end(keep(std::move(add)), false, false);
    auto banner = std::make_unique<WalletPageBanner>();
    banner->add(keep(std::move(row)));
    banner->set_name("wallet-low-balance");
    banner->set_margin_top(14);
    into.pack_start(keep(std::move(banner)), false, false);
  }

  // Adding money, and the number others add it under.
  loadEnabled_ = verified;
  // Opens the sheet without an amount, unlike the banner's button, which passes the cents that are
  // short. It stays in place but disabled while the email is unverified.
  Gtk::Widget& load = keep(std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = "Load wallet",
      .onPressed = [this] { Pages::run(ActionKey::showTopUpSheet, {.from = this}); },
      .icon = &icons::plusSign,
      .expand = true,
      .enabled = verified}));
  load.set_name("wallet-load");
  load.set_margin_top(16);
  into.pack_start(load, false, false);
  if (account && account->number) {
    // The plain digits are what gets copied; the line shows the number through
    // AccountNumber::format.
    const std::string digits = std::to_string(*account->number);
    auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    line->pack_start(keep(walletPageLabel("Account number " + AccountNumber::format(*account->number),
                                          AppText::bodyFace(500, 13, 18, {.tabular = true})
                                              .withColor(AppColors::textSecondary()))),
                     false, false);
    line->pack_start(keep(std::make_unique<AppIcon>(icons::copyPages, 14, AppColors::textMuted())), false, false);
    // The digits are captured by value, since the account behind the pointer can change before the
    // tap.
    auto copy = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this, digits] { spawn("wallet", "copy number", copyAndConfirm(*this, digits, "Account number copied")); },
        .semanticLabel = "Copy account number"});
    copy->add(keep(std::move(line)));
    copy->set_name("wallet-account-number");
    copy->set_halign(Gtk::ALIGN_CENTER);
    copy->set_margin_top(10);
    into.pack_start(keep(std::move(copy)), false, false);
  }

  // The notes.
  into.pack_start(keep(std::make_unique<CheckoutStatusLine>(10)), false, false);
  // An unknown balance counts as zero here and gives no note. Zero itself owes nothing either; the
  // note starts at one cent below.
  if (balance.value_or(0) < 0) {
    owedNote_ = true;
    auto owed = walletPageLabel(billing::kOwedNote, AppText::bodyFace(500, 13, 18).withColor(AppColors::warning()), true);
    owed->set_name("wallet-owed");
    owed->set_margin_top(10);
    into.pack_start(keep(std::move(owed)), false, false);
  }
  if (!verified) {
    verifyBanner_ = true;
    Gtk::Widget& banner = keep(std::make_unique<VerifyEmailBanner>("add money"));
    banner.set_margin_top(10);
    into.pack_start(banner, false, false);
  }

  // The places.
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  // Equal shares of the width, whether there are two places or three.
  row->set_homogeneous(true);
  row->set_margin_top(18);
  struct Place {
    const IconSpec* icon;
    std::string label;
    std::function<void()> open;
  };
  std::vector<Place> places = {
      {&icons::calendar, "Subscriptions", [this] { openSubscriptions(); }},
      {&icons::document, "Activity",
       [this] { pushScreen(*this, Pages::build(PageKey::walletActivity, {.from = this})); }},
  };
  // Subscriptions and Activity are there in both cases; shut cards leave a row of two.
  if (!facts->cardsShut) {
    places.push_back({&icons::card, "Cards", [this] { pushScreen(*this, Pages::build(PageKey::cards, {.from = this})); }});
  }
  // Taken by non-const reference because the action is moved out into the button. The label is
  // copied, as places_ records it too.
  for (Place& place : places) {
    places_.push_back(place.label);
    row->pack_start(keep(std::make_unique<CircleAction>(
                        CircleAction::Options{.icon = place.icon, .label = place.label, .onTap = std::move(place.open)})),
                    true, true);
  }
  into.pack_start(keep(std::move(row)), false, false);
}

// Shared by the Subscriptions place and the view-all row of the list, so both lead to the same
// page.
void WalletScreen::openSubscriptions() { pushScreen(*this, Pages::build(PageKey::subscriptions, {.from = this})); }

// Builds the list for both layouts. A count in `viewAll` adds the closing row and records its
// text; none leaves both out.
Gtk::Widget& WalletScreen::subscriptionList(const std::vector<models::CloudPhone>& phones,
                                            std::optional<long long> viewAll) {
  AppState* state = AppScope::read(*this);
  if (viewAll) viewAlls_.push_back(ViewAllRow::textFor(*viewAll));
  // The list gets one fixed moment as its `now`, from the app state's clock when there is one,
  // else from the clock found through this widget.
  return keep(std::make_unique<SubscriptionList>(SubscriptionList::Options{
      .phones = phones,
      .now = state ? state->clock().now() : clockOf(*this).now(),
      .viewAll = viewAll,
      .onViewAll = [this] { openSubscriptions(); },
      .swipe = false}));
}

// The short list of the single column. The caller leaves it out when there are no subscriptions,
// so there is no text for the empty case.
void WalletScreen::addComingUp(Gtk::Box& into, const std::vector<models::CloudPhone>& subscriptions) {
  sections_.push_back("Coming up");
  // The cost covers all renewing subscriptions, not just the few listed below it.
  Gtk::Widget& cost = keep(walletPageLabel(billing::monthlyCostText(billing::renewing(subscriptions)),
                                           AppText::bodyFace(500, 12.5, 17, {.tabular = true})
                                               .withColor(AppColors::textMuted())));
  Gtk::Widget& label = keep(std::make_unique<SectionLabel>("Coming up", std::nullopt, &cost));
  label.set_margin_top(24);
  into.pack_start(label, false, false);
  // The smaller of the two counts keeps the end of the copied range inside the list.
  const std::size_t shown = std::min(subscriptions.size(), billing::kComingUpShown);
  const std::vector<models::CloudPhone> first(subscriptions.begin(),
                                              subscriptions.begin() + static_cast<std::ptrdiff_t>(shown));
  // With exactly kComingUpShown subscriptions all are visible and no row is added. With one more
  // the row appears, and it carries the full count rather than the number left over.
  const std::optional<long long> viewAll =
      subscriptions.size() > billing::kComingUpShown ? std::optional<long long>(subscriptions.size()) : std::nullopt;
  into.pack_start(subscriptionList(first, viewAll), false, false);
}

void WalletScreen::addRecentActivity(Gtk::Box& into) {
  const WalletPageFacts* facts = watches_->wallet ? watches_->wallet->value() : nullptr;
  // Activity that has not been read leaves the section out, heading included, so the page does not
  // claim that there is none.
  if (!facts || !facts->activity) return;
  const std::vector<models::WalletEntry>& entries = *facts->activity;
  sections_.push_back("Recent activity");
  Gtk::Widget& label = keep(std::make_unique<SectionLabel>("Recent activity"));
  label.set_margin_top(24);
  into.pack_start(label, false, false);
  if (entries.empty()) {
    into.pack_start(keep(walletPageLabel(billing::kActivityEmpty,
                                         AppText::bodyFace(400, 13, 18).withColor(AppColors::textMuted()), true)),
                    false, false);
    return;
  }
  std::vector<Gtk::Widget*> rows;
  // Takes entries from the front in the order the store gives them, up to the limit.
  for (std::size_t i = 0; i < entries.size() && i < billing::kRecentActivityShown; ++i) {
    const models::WalletEntry& entry = entries[i];
    // Here `online` stands for money coming in: 500 cents gets the online colour, while -500 and 0
    // get the plain text colour.
    const bool online = entry.amountCents > 0;
    // An entry without an invoice has nothing to open, so it gets neither a chevron nor a tap
    // action.
    const bool opens = !entry.invoiceId.empty();
    // Kept as a record of what the row shows. The options copy from it, so the row and the record
    // agree.
    ActivityRowShown shown{entry.title, billing::walletEntrySubtitle(entry), billing::walletEntryValue(entry.amountCents), online,
                           opens};
    SettingsRow::Options options{
        .title = entry.title,
        .value = shown.value,
        .subtitle = shown.subtitle,
        .chevron = opens,
        .valueStyle = AppText::bodyFace(600, 14, 18, {.tabular = true})
                          .withColor(online ? AppColors::online() : AppColors::textPrimary())};
    if (opens) {
      // The id is captured by value because `entry` points into the watch's facts, which may be
      // replaced before the tap.
      options.onTap = [this, invoice = entry.invoiceId] {
        pushScreen(*this, Pages::build(PageKey::walletActivity, {.from = this, .invoiceId = invoice}));
      };
    }
    auto made = std::make_unique<SettingsRow>(std::move(options));
    made->set_name("wallet-activity-" + entry.id);
    // `rows` holds plain pointers. The rows belong to parts_ and are kept before the group that
    // shows them.
    rows.push_back(&keep(std::move(made)));
    activityRows_.push_back(std::move(shown));
  }
  // The row counts all entries, including those already shown above it.
  if (entries.size() > billing::kRecentActivityShown) {
    viewAlls_.push_back(ViewAllRow::textFor(static_cast<long long>(entries.size())));
    rows.push_back(&keep(std::make_unique<ViewAllRow>(ViewAllRow::Options{
        .count = static_cast<long long>(entries.size()),
        .onTap = [this] { pushScreen(*this, Pages::build(PageKey::walletActivity, {.from = this})); }})));
  }
  into.pack_start(keep(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(rows)})), false,
                  false);
}

// The right pane lists all subscriptions, so it needs no view-all row. Its heading stays even when
// the list is empty.
void WalletScreen::addSubscriptionsPane(Gtk::Box& into, const std::vector<models::CloudPhone>& subscriptions) {
  sections_.push_back("Subscriptions");
  // Stays null without subscriptions, which gives a heading with no cost beside it.
  Gtk::Widget* cost = nullptr;
  if (!subscriptions.empty()) {
    cost = &keep(walletPageLabel(billing::monthlyCostText(billing::renewing(subscriptions)),
                                 AppText::bodyFace(500, 12.5, 17, {.tabular = true}).withColor(AppColors::textMuted())));
  }
  Gtk::Widget& label = keep(std::make_unique<SectionLabel>("Subscriptions", std::nullopt, cost));
  into.pack_start(label, false, false);
  if (!subscriptions.empty()) {
    into.pack_start(subscriptionList(subscriptions, std::nullopt), false, false);
    return;
  }
  AppState* state = AppScope::read(*this);
  // An empty list can also mean that a phone's state is not settled yet. The text then says so
  // instead of stating that there are no subscriptions.
  const bool unchecked = state && anyPhoneUnsettled(*state);
  into.pack_start(keep(walletPageLabel(unchecked ? billing::kSubscriptionsUnchecked : billing::kNoSubscriptions,
                                       AppText::bodyFace(400, 13, 18).withColor(AppColors::textMuted()), true)),
                  false, false);
}

// Both layouts end the wallet's column with this link, whether or not the wallet is offered.
void WalletScreen::addHelp(Gtk::Box& into) {
  auto help = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "Balance and top-ups", .url = Site::kbArticle("wallet-and-top-ups")});
  help->set_halign(Gtk::ALIGN_START);
  help->set_margin_top(18);
  into.pack_start(keep(std::move(help)), false, false);
}

}  // namespace zelvo::ui
