// The wallet sheet: the balance while buying, whether it covers what is being looked at, and the ways on.
#include "ui/screens/wallet/wallet_sheet.h"

#include <utility>

#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/fmt.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/wallet/checkout_status_line.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// The balance's card: the first surface with a thin border, read from the palette at every paint.
class WalletSheet::Card : public Gtk::EventBox {
 public:
  // The card has no window of its own, so it paints onto its parent's and the corners outside the
  // rounded shape keep showing what lies behind.
  Card() { set_visible_window(false); }

 protected:
  // The outline sits half a pixel in, so the one-pixel border covers whole pixels: on a card 300
  // wide its side lines are centred at 0.5 and 299.5. The fill keeps the path for the stroke, and
  // the base class draws last so the labels land on top of the surface.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 16);
    setSourceColor(cr, AppColors::surface1());
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::border());
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return Gtk::EventBox::on_draw(canvas);
  }
};

Task<void> showWalletSheet(Gtk::Widget& from, std::optional<models::Plan> plan,
                           std::optional<models::BillingTerm> term) {
  AppState* state = AppScope::read(from);
  // Without a state above `from` or an offered wallet the task completes here, before a read
  // starts or a sheet is built.
  if (!state || !state->wallet().walletOffered()) co_return;
  // The sheet shows the fresh balance when it comes; a failed read leaves the last one.
  state->wallet().loadWalletSoon();
  // Shared with the sheet because `from` may be gone by the time a button needs it; leaveFor()
  // then finds null instead of a dangling reference.
  auto opener = std::make_shared<WidgetWatch>(&from);
  auto build = [&]() -> std::unique_ptr<Gtk::Widget> {
    // `plan` is moved out here, so build is good for one sheet; a second call would hand over a
    // moved-from plan.
    return std::make_unique<AppSheet>(std::make_unique<WalletSheet>(opener, std::move(plan), term));
  };
  auto closed = showAppSheet<bool>(from, build);
  // build refers to opener, plan and term by reference; they live in this task's frame, which
  // lasts while it waits for the sheet to close. The sheet's answer is dropped.
  [[maybe_unused]] const std::optional<bool> answer = co_await std::move(closed);
}

// Builds the whole column first and starts the two watches last, because update() reaches into the
// banner, the button and the note row without checking that they exist.
WalletSheet::WalletSheet(std::shared_ptr<WidgetWatch> opener, std::optional<models::Plan> plan,
                         std::optional<models::BillingTerm> term)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), opener_(std::move(opener)), plan_(std::move(plan)), term_(term) {
  set_name("wallet-sheet");
  title_.set_text("Wallet");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}).withColor(AppColors::textPrimary()));
  pack_start(title_, false, false);

  balanceLabel_.set_text("Balance");
  balanceLabel_.set_xalign(0);
  applyTextStyle(balanceLabel_, AppText::bodyFace(500, 12.5, 17).withColor(AppColors::textMuted()));
  balance_.set_xalign(0);
  applyTextStyle(balance_, AppText::dataL().withColor(AppColors::textPrimary()));
  // The painter looks at note_ at paint time, so update() has only to queue a redraw to change the
  // mark and its colour. Without a note it paints nothing.
  noteIcon_ = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = 15; },
                                           [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                             if (!note_) return;
                                             paintIconAt(canvas, note_->covers ? icons::checkMark : icons::warningMark,
                                                         note_->covers ? AppColors::online() : AppColors::warning(), 0,
                                                         0, 15);
                                           });
  noteIcon_->set_valign(Gtk::ALIGN_CENTER);
  noteText_.set_xalign(0);
  noteText_.set_ellipsize(Pango::ELLIPSIZE_END);
  noteText_.set_single_line_mode(true);
  noteRow_.pack_start(*noteIcon_, false, false);
  noteRow_.pack_start(noteText_, true, true);
  noteRow_.set_margin_top(4);
  // Keeps show_all_children() below from revealing an empty note row; update() decides when it
  // shows. That call then skips the row's children too, so the icon and the text are shown by
  // hand.
  noteRow_.set_no_show_all(true);
  noteIcon_->show();
  noteText_.show();
  cardColumn_.pack_start(balanceLabel_, false, false);
  cardColumn_.pack_start(balance_, false, false);
  cardColumn_.pack_start(noteRow_, false, false);
  cardColumn_.set_margin_start(18);
  cardColumn_.set_margin_end(18);
  cardColumn_.set_margin_top(16);
  cardColumn_.set_margin_bottom(16);
  card_ = std::make_unique<Card>();
  card_->set_name("wallet-balance");
  card_->add(cardColumn_);
  card_->set_margin_top(14);
  pack_start(*card_, false, false);

  // Gaps are margins, not the box's spacing: the status line brings its own and takes no room without a checkout.
  status_ = std::make_unique<CheckoutStatusLine>(10);
  pack_start(*status_, false, false);

  load_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Load wallet", .expand = true});
  load_->set_margin_top(16);
  pack_start(*load_, false, false);
  banner_ = std::make_unique<VerifyEmailBanner>("add money");
  banner_->set_margin_top(10);
  // As with the note row, update() alone turns the banner on or off, whatever show_all_children()
  // does.
  banner_->set_no_show_all(true);
  pack_start(*banner_, false, false);

  activity_ = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Activity",
      .icon = &icons::document,
      .onTap = [this] {
        leaveFor([](Gtk::Widget& from) { pushScreen(from, Pages::build(PageKey::walletActivity, {.from = &from})); });
      },
      .chevron = true});
  // The group gets a bare pointer to the row, which activity_ owns. group_ is declared after
  // activity_ in the class, so it is destroyed first and does not outlive its row.
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {activity_.get()}});
  group_->set_margin_top(14);
  pack_start(*group_, false, false);

  help_ = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "Balance and top-ups", .url = Site::kbArticle("wallet-and-top-ups")});
  help_->set_halign(Gtk::ALIGN_START);
  help_->set_margin_start(4);
  help_->set_margin_top(12);
  pack_start(*help_, false, false);

  show_all_children();
  // update() copes with a watch that is not there yet, so a change arriving between these two
  // lines does no harm. The call after them fills in the first values.
  walletWatch_.emplace(watchWallet(*this, [this] { update(); }));
  accountWatch_.emplace(watchAccount(*this, [this] { update(); }));
  update();
}

// Defined here because the header only forward-declares the parts, and unique_ptr needs their full
// types to delete them.
WalletSheet::~WalletSheet() = default;

std::string WalletSheet::balanceText() const { return balance_.get_text(); }

void WalletSheet::update() {
  // A missing watch or value counts as an unread balance and shows "…". A balance of zero is still
  // a value: the test is on the optional, so it is shown as a price.
  const WalletShown* wallet = walletWatch_ ? walletWatch_->value() : nullptr;
  const AccountShown* account = accountWatch_ ? accountWatch_->value() : nullptr;
  const std::optional<std::int64_t> balance = wallet ? wallet->balanceCents : std::nullopt;
  balance_.set_text(balance ? Fmt::priceCents(*balance) : "…");
  // Worked out again at each change, since a top-up can turn a balance that falls short of the
  // plan into one that covers it. With no note the row is hidden and takes no room.
  note_ = models::walletCoverNote(balance, plan_, term_);
  if (note_) {
    noteText_.set_text(note_->text);
    applyTextStyle(noteText_, AppText::bodyFace(600, 13, 18).withColor(note_->covers ? AppColors::online()
                                                                                        : AppColors::warning()));
    noteIcon_->queue_draw();
    noteRow_.show();
  } else {
    noteRow_.hide();
  }
  // An account that is not read yet counts as unverified: the banner shows and the load button
  // stays disabled until the account says otherwise.
  verified_ = account && account->emailVerified;
  banner_->set_visible(!verified_);
  // The options go in as a whole set, so the label, the handler and expand are repeated; a field
  // left out here would carry its default.
  load_->setOptions({.label = "Load wallet",
                     .onPressed =
                         [this] {
                           leaveFor([](Gtk::Widget& from) { Pages::run(ActionKey::showTopUpSheet, {.from = &from}); });
                         },
                     .expand = true,
                     .enabled = verified_});
}

void WalletSheet::leaveFor(std::function<void(Gtk::Widget& opener)> step) {
  // The sheet may go with its route: keep what the step needs first.
  const std::shared_ptr<WidgetWatch> opener = opener_;
  // The sheet may be destroyed in this call, so nothing after it touches a member. `step` is this
  // call's own copy and gets the opener as an argument, so it must not capture the sheet either.
  popModal(*this);
  if (Gtk::Widget* from = opener->get()) step(*from);
}

}  // namespace zelvo::ui
