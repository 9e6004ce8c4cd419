// The refund sheet of a phone's paid time and the refund that runs once it has closed.
#include "ui/screens/subscription/refund_sheet.h"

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
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The cost lines on a card. The card is painted over the whole allocation; the padding is the inner column's (a
// box's own border width does not keep its children off the painted edge).
class CostCard : public Gtk::Box {
 public:
  // The lines sit in an inner box so that its margins can hold them 16 px off each edge while the
  // card itself is drawn across the full allocation.
  CostCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("refund-costs");
    lines_.set_margin_start(16);
    lines_.set_margin_end(16);
    lines_.set_margin_top(16);
    lines_.set_margin_bottom(16);
    pack_start(lines_, true, true);
    lines_.show();
  }
  // The card does not own the line. RefundSheet keeps it in parts_ and takes it out again in
  // dropParts.
  void addLine(Gtk::Widget& line) { lines_.pack_start(line, false, false); }

 protected:
  // The surface goes down before the base handler draws the children; the other way round it would
  // cover them.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    paintSurfaceCard(canvas, get_allocated_width(), get_allocated_height(), 16);
    return Gtk::Box::on_draw(canvas);
  }

 private:
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 10};
};

// A plain tone gives nullopt, which leaves the amount's colour to CostLine. The switch has no
// default, so a compiler can warn about a tone added later and not handled here.
std::optional<theme::Color> toneColor(checkout::RefundLine::Tone tone) {
  switch (tone) {
    case checkout::RefundLine::Tone::muted: return AppColors::textMuted();
    case checkout::RefundLine::Tone::online: return AppColors::online();
    case checkout::RefundLine::Tone::plain: break;
  }
  return std::nullopt;
}

std::unique_ptr<CostLine> costLine(const checkout::RefundLine& line) {
  return std::make_unique<CostLine>(CostLine::Options{.label = line.label,
                                                      .note = line.note,
                                                      .amount = line.amount,
                                                      .amountColor = toneColor(line.tone),
                                                      .emphasis = line.emphasis});
}

// Both settings are needed for centring: justify places the lines of a wrapped text against each
// other, xalign places the text block within the label.
std::unique_ptr<Gtk::Label> smallCentred(const std::string& text) {
  auto label = std::make_unique<Gtk::Label>();
  setPlainText(*label, text, AppText::bodyFace(400, 12, 16).withColor(AppColors::textSecondary()), true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_xalign(0.5);
  return label;
}
}  // namespace

// Waits for the sheet's answer and acts on it from the opener. The strings are taken by value
// because the coroutine outlives the call that started it.
Task<void> showSubscriptionRefund(Gtk::Widget& context, std::string phoneId) {
  AppState* state = AppScope::read(context);
  if (!state || !state->phones().deviceOrNull(phoneId)) co_return;
  state->wallet().loadWalletSoon();
  // The opener can go away while the sheet is up, so after the wait it is reached through this
  // watch and no longer through `context`.
  auto opener = std::make_shared<WidgetWatch>(&context);
  // Capturing by reference holds here: phoneId lives in the coroutine's frame and is not moved
  // from until the last statement.
  auto answered = showAppSheet<std::string>(context, [&]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<AppSheet>(std::make_unique<RefundSheet>(phoneId));
  });
  const std::optional<std::string> answer = co_await std::move(answered);
  Gtk::Widget* from = opener->get();
  // No answer means that the sheet closed without a choice. Then nothing is refunded and no
  // support sheet opens.
  if (!answer || !from) co_return;
  if (*answer == kRefundSupport) {
    // Support ends the phone and refunds the rest; the conversation starts already about it.
    AppState* app = AppScope::read(*from);
    // Looked up afresh, because the phone may have left the list while the sheet was open.
    const models::CloudPhone* phone = app ? app->phones().deviceOrNull(phoneId) : nullptr;
    if (!phone) co_return;
    const checkout::EndPhoneTicket ticket = checkout::endPhoneTicket(phone->name);
    Pages::run(ActionKey::showNewTicketSheet, {.phoneId = phoneId,
                                               .from = from,
                                               .category = ticket.category,
                                               .subject = ticket.subject,
                                               .firstLine = ticket.message});
    co_return;
  }
  // The sheet closes with "support" or "unused", so what arrives here is "unused", and it is
  // passed on as the scope of the refund.
  co_await refundNow(*from, std::move(phoneId), *answer);
}

// Sends the refund and reports the result. It runs after the sheet has closed, so it depends on
// the opener and its overlay, not on the sheet.
Task<void> refundNow(Gtk::Widget& context, std::string phoneId, std::string scope) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  const models::CloudPhone* before = state->phones().deviceOrNull(phoneId);
  if (!before) co_return;
  // Name and renewal flag are copied before the request: the entry behind `before` may change or
  // go during the wait, and the flag's old value is needed for the comparison afterwards.
  const std::string name = before->name;
  const bool autoRenewBefore = before->autoRenew;
  const WidgetWatch opener(&context);
  // The toast goes where the opener stood, whatever lies over it by then.
  OverlayHost* layer = OverlayHost::of(context);
  // Watched apart from the opener, since both have to be there still when the reply comes. A null
  // layer also ends up as no toast.
  const WidgetWatch layerWatch(layer);
  std::int64_t refunded = 0;
  try {
    refunded = co_await state->renewals().refund(phoneId, scope);
  } catch (const api::ApiException& error) {
    if (opener.get() && layerWatch.get()) {
      Toast::showIn(*layer, checkout::refundRefusalText(error.code(), error.message(), name), Toast::failure());
    }
    co_return;
  }
  // The refund has gone through by now; with the opener or the overlay gone, just the message is
  // left out.
  if (!opener.get() || !layerWatch.get()) co_return;
  const models::CloudPhone* after = state->phones().deviceOrNull(phoneId);
  // True when this refund is what switched renewal off: on before and off after gives the "Turn
  // on" action, while off before and off after gives a plain toast. A phone no longer listed
  // counts as not switched off.
  const bool wentOff = scope == kRefundUnused && autoRenewBefore && after && !after->autoRenew;
  ToastOptions options{.accent = AppColors::online(), .icon = &icons::checkMark};
  if (wentOff) {
    options.actionLabel = "Turn on";
    // State and id are captured by value because the toast's button can be pressed long after this
    // coroutine has ended.
    options.onAction = [state, phoneId] {
      // The inner lambda captures nothing and gets its values as parameters, which are copied into
      // the coroutine's frame. Captures would live in the temporary lambda and be gone after the
      // first suspension.
      spawn("subscription", "auto-renew back on",
            [](AppState* app, std::string id) -> Task<void> {
              try {
                co_await app->phones().setAutoRenew(id, true);
              } catch (const std::exception&) {
                // The switch on the page shows what holds.
              }
            }(state, phoneId),
            state->scope().token());
    };
  }
  Toast::showIn(*layer, checkout::refundDoneText(refunded, wentOff), std::move(options));
}

RefundSheet::RefundSheet(std::string phoneId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14), phoneId_(std::move(phoneId)) {
  set_name("refund-sheet");
  title_.set_text("Refund");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}).withColor(AppColors::textPrimary()));
  setPlainText(intro_, checkout::kRefundIntro, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary()),
               true);
  pack_start(title_, false, false);
  pack_start(intro_, false, false);
  pack_start(body_, false, false);
  show_all_children();
  // There is no quote yet, so this first pass puts up the spinner, or nothing if the phone is
  // already known to be unlisted.
  rebuild();
}

RefundSheet::~RefundSheet() { dropParts(); }

// Every part is detached before the first one is destroyed. The card stands ahead of its lines in
// parts_, so clearing at once would destroy it with the lines still inside.
void RefundSheet::dropParts() {
  // The cost lines sit in the card, the rest in the body.
  for (auto& part : parts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts_.clear();
  // The two buttons are held outside parts_ to keep their types, so they are released separately;
  // destroying them also takes them out of the body.
  refund_.reset();
  support_.reset();
}

// A widget can be mapped more than once; started_ is handed along so that the quote is not
// requested again.
void RefundSheet::on_map() {
  Gtk::Box::on_map();
  loadOnceShown(started_, alive_, [this] { spawn("subscription", "refund quote", load()); });
}

// Fills either quote_ or error_ and leaves the display to rebuild. After the wait the sheet may be
// gone, so `alive` is checked before a member is touched, on the failure path too.
Task<void> RefundSheet::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    models::RefundQuote quote = co_await state->renewals().refundQuote(phoneId_);
    if (!alive) co_return;
    quote_ = std::move(quote);
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    error_ = error.message();
  }
  rebuild();
}

// Rebuilds the body from the current fields. The order of the checks matters: an error wins, then
// a phone no longer listed, then the spinner while the quote is missing, and last the quote
// itself.
void RefundSheet::rebuild() {
  dropParts();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  // Packs and shows the part before moving it into parts_, since the pointer is empty after the
  // move.
  auto add = [this](std::unique_ptr<Gtk::Widget> part) {
    body_.pack_start(*part, false, false);
    part->show_all();
    parts_.push_back(std::move(part));
  };
  if (error_) {
    add(std::make_unique<FactLine>(FactLine::warning(*error_, AppColors::error())));
    return;
  }
  // Asks for `state` as well, so that a sheet that cannot reach the app state shows the spinner
  // and is not taken for one whose phone has gone.
  if (!phone && state) {
    text_.reset();
    return;  // a phone no longer listed: nothing to show
  }
  if (!quote_ || !phone) {
    text_.reset();
    auto spinner = std::make_unique<Spinner>(Spinner::Options{});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(16);
    spinner->set_margin_bottom(16);
    add(std::move(spinner));
    return;
  }
  text_ = checkout::refundSheetText(*quote_, phone->name);
  auto card = std::make_unique<CostCard>();
  // Held locally first, because the lines must be in the card before add() shows the card with all
  // it contains. Two cost lines make four children (two lines, hairline, total), and parts_ then
  // grows by five with the card.
  std::vector<std::unique_ptr<Gtk::Widget>> lines;
  for (const checkout::RefundLine& line : text_->lines) lines.push_back(costLine(line));
  lines.push_back(std::make_unique<Hairline>());
  lines.push_back(costLine(text_->total));
  for (auto& line : lines) card->addLine(*line);
  add(std::move(card));
  for (auto& line : lines) parts_.push_back(std::move(line));

  if (text_->heldNote) {
    add(std::make_unique<FactLine>(FactLine::Options{.text = *text_->heldNote, .icon = &icons::giftBox,
                                                     .iconColor = AppColors::textSecondary()}));
  }
  if (text_->keptNote) {
    add(std::make_unique<FactLine>(FactLine::Options{.text = *text_->keptNote, .icon = &icons::people,
                                                     .iconColor = AppColors::textSecondary()}));
  }
  // A warning ends the sheet here: neither button is built, and refundButton() and supportButton()
  // return null.
  if (text_->warning) {
    add(std::make_unique<FactLine>(FactLine::warning(*text_->warning, AppColors::warning())));
    return;
  }
  if (text_->refundButton) {
    refund_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = *text_->refundButton,
        .onPressed = [this] { spawn("subscription", "confirm refund", confirm()); },
        .expand = true});
    body_.pack_start(*refund_, false, false);
    refund_->show_all();
    // keepsRunning is read unchecked, so the text must carry it whenever it carries refundButton.
    add(smallCentred(*text_->keepsRunning));
  }
  support_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = "Ask support to end it",
      .onPressed = [this] { popModal(*this, std::string(kRefundSupport)); },
      .expand = true});
  body_.pack_start(*support_, false, false);
  support_->show_all();
  if (text_->supportNote) add(smallCentred(*text_->supportNote));
}

// Does not refund by itself. A yes closes the sheet with "unused", which resumes
// showSubscriptionRefund, and that one runs refundNow, so the request does not hang on the sheet's
// lifetime.
Task<void> RefundSheet::confirm() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!phone || !quote_) co_return;
  Future<bool> asked = showConfirmationSheet(*this, checkout::kRefundConfirmTitle,
                                             checkout::refundConfirmMessage(*quote_, phone->name), "Refund",
                                             {.icon = &icons::checkMark});
  const bool confirmed = co_await asked;
  // The sheet may have been closed while the question stood; then there is nothing left to pop.
  if (confirmed && alive) popModal(*this, std::string(kRefundUnused));
}

}  // namespace zelvo::ui
