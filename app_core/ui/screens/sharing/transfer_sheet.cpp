// Handing phones over to another account: the transfer sheet, what goes with the phone, and the card of an offer
// that waits for its answer.
#include "ui/screens/sharing/transfer_sheet.h"

#include <atkmm/object.h>

#include <utility>

#include "core/api/api_exception.h"
#include "core/devices/answer_words.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/sharing/share_lengths.h"
#include "ui/screens/sharing/sharing_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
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

constexpr int kOfferCardIcon = 18;
constexpr const char* kOfferGone = "This offer is no longer open";

void warnIn(OverlayHost* layer, const std::string& text) {
  if (layer) Toast::showIn(*layer, text, Toast::warning());
}

// The card may go as soon as the offer is dropped: its toasts go to the layer taken before the wait.
Task<void> callOfferBack(Gtk::Widget& card, AppState& state, std::string phoneId, std::function<void()> done) {
  // Taken before the wait, since the card can be destroyed while the cancel runs; done captures
  // the card and may run only while this watch still has it.
  const WidgetWatch watch(&card);
  const WidgetWatch layer(OverlayHost::of(card));
  try {
    Task<void> cancelling = state.sharing().cancelOwnershipOffer(phoneId);
    co_await std::move(cancelling);
    if (auto* host = dynamic_cast<OverlayHost*>(layer.get())) {
      Toast::showIn(*host, "Offer called back", {.icon = &icons::people});
    }
  } catch (const api::ApiException& error) {
    // 404 and 403 both read as an offer that is no longer there, so the fixed sentence is shown;
    // another status, say 500, shows the error's own message.
    const bool gone = error.status() == 404 || error.status() == 403;
    warnIn(dynamic_cast<OverlayHost*>(layer.get()), gone ? std::string(kOfferGone) : error.message());
  } catch (...) {
    // An error that is no ApiException still has to clear the card's busy state before it travels
    // on, or the button would keep saying that the call is running.
    if (watch.get()) done();
    throw;
  }
  if (watch.get()) done();
}

// Shared path of both public functions: it opens the sheet, waits for its TransferSheetEnd and
// turns that into the bool they return. No app state, no phone ids or a sheet closed without a
// result all give false; choosing to share instead gives false as well, after that screen is
// started.
Task<bool> openTransferSheet(Gtk::Widget& context, std::vector<std::string> phoneIds,
                             std::optional<std::string> note) {
  AppState* state = AppScope::read(context);
  if (!state || phoneIds.empty()) co_return false;
  const WidgetWatch watch(&context);
  auto closed = showAppSheet<TransferSheetEnd>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<TransferSheet>(*state, std::move(phoneIds), std::move(note)));
  });
  const std::optional<TransferSheetEnd> end = co_await std::move(closed);
  if (!end) co_return false;
  Gtk::Widget* still = watch.get();
  // One phone opens its own sharing page; two or more go to the sheet for several devices. The ids
  // are those the sheet held when it closed, which can differ from the ones it was opened with
  // after a partly refused send.
  if (end->shareInstead && still) {
    const std::vector<std::string>& ids = *end->shareInstead;
    if (ids.size() == 1) {
      Pages::run(ActionKey::showSharing, {.phoneId = ids.front(), .from = still});
    } else {
      Pages::run(ActionKey::showShareDevicesSheet, {.from = still, .phoneIds = ids});
    }
  }
  co_return end->offered;
}

}  // namespace

Task<bool> showTransferSheet(Gtk::Widget& context, std::string phoneId) {
  return openTransferSheet(context, {std::move(phoneId)}, std::nullopt);
}

Task<bool> showTransferDevicesSheet(Gtk::Widget& context, std::vector<std::string> phoneIds,
                                    std::optional<std::string> note) {
  return openTransferSheet(context, std::move(phoneIds), std::move(note));
}

// ---- The waiting offer's card

OutgoingTransferCard::OutgoingTransferCard(models::OwnershipTransfer offer, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), offer_(std::move(offer)) {
  icon_ = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = kOfferCardIcon; },
                                       [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                         paintIconAt(canvas, icons::people, AppColors::warning(), 0, 0, kOfferCardIcon);
                                       });
  icon_->set_valign(Gtk::ALIGN_CENTER);
  who_.set_text("Offered to " + offer_.toWho());
  who_.set_xalign(0);
  who_.set_ellipsize(Pango::ELLIPSIZE_END);
  applyTextStyle(who_, AppText::bodyFace(600, 13.5, 18).withColor(AppColors::textPrimary()));
  countdown_.set_text(offer_.countdown(now));
  applyTextStyle(countdown_, AppText::bodyFace(400, 12, 16).withColor(AppColors::textMuted()));
  head_.pack_start(*icon_, false, false);
  head_.pack_start(who_, true, true);
  head_.pack_end(countdown_, false, false);
  content_.pack_start(head_, false, false);
  setPlainText(waiting_, "Waiting for them to accept. Until they do, nothing has changed.",
               AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textMuted()), true);
  content_.pack_start(waiting_, false, false);
  if (offer_.carry) {
    setPlainText(carry_, devices::ownerCarryLine(*offer_.carry, now),
                 AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textMuted()), true);
    content_.pack_start(carry_, false, false);
  }
  buttonHolder_.set_margin_top(4);
  content_.pack_start(buttonHolder_, false, false);
  content_.set_margin_start(16);
  content_.set_margin_end(16);
  content_.set_margin_top(14);
  content_.set_margin_bottom(14);
  frame_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {&content_}});
  pack_start(*frame_, false, false);
  refreshButton();
  show_all();
}

// The frame is a child owned by the unique_ptr, so it leaves the box before the members are
// destroyed.
OutgoingTransferCard::~OutgoingTransferCard() {
  if (frame_) remove(*frame_);
}

void OutgoingTransferCard::refreshButton() {
  retireLater(buttonHolder_, button_);
  button_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = busy_ ? "Calling back…" : "Call the offer back",
      .onPressed = busy_ ? std::function<void()>() : [this] { callBack(); },
      .height = 44,
      .expand = true});
  button_->set_sensitive(!busy_);
  buttonHolder_.pack_start(*button_, false, false);
  button_->show();
}

// Without an app state, or while an earlier call runs, a press does nothing. busy_ is set before
// anything is started, so a quick second press is turned away.
void OutgoingTransferCard::callBack() {
  AppState* state = AppScope::read(*this);
  if (!state || busy_) return;
  busy_ = true;
  // This runs from the button's own press, so the button is swapped in a later turn of the main
  // loop and not while its handler is still on the stack.
  postToMain(alive_.watch(), [this] { refreshButton(); });
  // On the state's scope, not the card's: the card goes once the offer is dropped, the call goes on.
  spawn("transfer", "call offer back", callOfferBack(*this, *state, offer_.deviceId, [this] {
          busy_ = false;
          refreshButton();
        }),
        state->scope().token());
}

// ---- The sheet

TransferSheet::TransferSheet(AppState& state, std::vector<std::string> phoneIds, std::optional<std::string> note)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), state_(state), ids_(std::move(phoneIds)), note_(std::move(note)) {
  pack_start(title_, false, false);
  if (note_) {
    setPlainText(noteLabel_, *note_, AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textMuted()), true);
    form_.pack_start(noteLabel_, false, false);
  }
  field_ = std::make_unique<AppTextField>(recipient_, AppTextField::Options{});
  recipientWatch_ = recipient_.addListener([this] { recipientEdited(); });
  form_.pack_start(*field_, false, false);
  form_.pack_start(extras_, false, false);
  messageField_ = std::make_unique<AppTextField>(
      message_, AppTextField::Options{.hint = "Message (optional)",
                                      .label = "Message (optional)",
                                      .textCapitalization = TextCapitalization::sentences});
  form_.pack_start(*messageField_, false, false);
  carryHolder_.set_margin_top(4);
  form_.pack_start(carryHolder_, false, false);
  // Everything between the title and the button scrolls.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  // The scroller asks for the form's natural height up to the limit of 480: a form of 300 is shown
  // whole, one of 600 gets 480 and scrolls.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(480);
  scroller_.add(form_);
  pack_start(scroller_, true, true);
  send_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Send offer", .expand = true});
  pack_start(*send_, false, false);
  refreshField();
  rebuildCarry();
  // show_all reveals every child, so the calls that hide things come after it: rebuildExtras hides
  // the empty extras box, and refresh hides the form when an offer already waits.
  show_all();
  rebuildExtras();
  refresh();
  follow();
}

// Defined here, where the widget classes that the header only forward-declares are complete, as
// the unique_ptr members need for deleting them.
TransferSheet::~TransferSheet() = default;

void TransferSheet::follow() {
  // Offers come and go and phones are renamed or leave while the sheet is open.
  sharingWatch_ = state_.sharing().changes().listen([this](const SharingChanged& change) {
    if (change.topic == SharingChanged::Topic::outgoingOffers) postToMain(alive_.watch(), [this] { refresh(); });
  });
  phonesWatch_ = state_.phones().changes().listen([this](const PhonesChanged& change) {
    // ids_ is read at each change, so after a partly refused send only the phones still listed
    // count. One match is enough: returning there keeps a change that concerns several phones from
    // posting several refreshes.
    for (const std::string& id : ids_) {
      if (change.concerns(id)) {
        postToMain(alive_.watch(), [this] { refresh(); });
        return;
      }
    }
  });
}

// Being alive is not the same as being open: the object can still exist when its route is no
// longer the active one. Code that resumes after a wait checks both before it changes or pops the
// sheet.
bool TransferSheet::stillOpen() const { return Navigator::inActiveRoute(*this); }

std::optional<std::string> TransferSheet::nameOf(const std::string& phoneId) const {
  const models::CloudPhone* phone = state_.phones().deviceOrNull(phoneId);
  return phone ? std::optional<std::string>(phone->name) : std::nullopt;
}

std::optional<std::string> TransferSheet::onlyName() const {
  return ids_.size() == 1 ? nameOf(ids_.front()) : std::nullopt;
}

std::string TransferSheet::sendLabel() const { return sending_ ? "Sending…" : "Send offer"; }

// Brings title, card, form and send button in line with the current state; callers change the
// flags first and then call it. With one phone and an offer waiting, the card takes the place of
// the form; otherwise the card goes and the form comes back with what was typed still in it.
void TransferSheet::refresh() {
  setShareTitle(title_, devices::transferTitle(ids_.size(), onlyName()));
  const std::optional<models::OwnershipTransfer> offer =
      many() ? std::nullopt : state_.sharing().outgoingOffer(ids_.front());
  if (offer) {
    // An equal offer keeps its card, and with it the card's busy state; only a changed offer
    // builds a new one.
    if (!card_ || card_->offer() != *offer) {
      retireLater(*this, card_);
      card_ = std::make_unique<OutgoingTransferCard>(*offer, state_.clock().now());
      pack_start(*card_, false, false);
      card_->show();
    }
    scroller_.hide();
    send_->hide();
    return;
  }
  retireLater(*this, card_);
  scroller_.show();
  send_->show();
  send_->setOptions({.label = sendLabel(),
                     .onPressed = [this] { submit(); },
                     .expand = true,
                     .fillColor = AppColors::error(),
                     .enabled = !sending_ && !callingBack_});
}

void TransferSheet::refreshField() {
  field_->setOptions({.hint = "Email or account number",
                      .label = "Email or account number",
                      .autofocus = true,
                      .onSubmitted = [this](const std::string&) { submit(); },
                      .keyboardType = Gtk::INPUT_PURPOSE_EMAIL,
                      .error = error_});
}

void TransferSheet::rebuildExtras() {
  std::vector<std::unique_ptr<Gtk::Widget>> old;
  for (auto& button : extraButtons_) {
    extras_.remove(*button);
    old.push_back(std::move(button));
  }
  extraButtons_.clear();
  retireLater(std::move(old));
  if (showsCallBack()) {
    auto button = std::make_unique<SecondaryButton>(SecondaryButton::Options{
        .label = callingBack_ ? "Calling back…" : "Call that offer back",
        .onPressed = callingBack_ ? std::function<void()>() : [this] { callBackOffer(); },
        .height = 44,
        .expand = true});
    button->set_sensitive(!callingBack_);
    extraButtons_.push_back(std::move(button));
  }
  if (shareInstead_) {
    extraButtons_.push_back(std::make_unique<SecondaryButton>(SecondaryButton::Options{
        .label = "Share it instead", .onPressed = [this] { shareInstead(); }, .height = 44, .expand = true}));
  }
  for (auto& button : extraButtons_) {
    extras_.pack_start(*button, false, false);
    button->show();
  }
  // A visible but empty box would still cost the form's spacing of 10, so it is hidden.
  extras_.set_visible(!extraButtons_.empty());
}

// Also the way to clear the error, with nullopt. In both cases the present recipient text is
// remembered, so that recipientEdited can tell a real edit from a notice that left the text as it
// was.
void TransferSheet::showError(std::optional<std::string> error) {
  error_ = std::move(error);
  erroredText_ = recipient_.text();
  refreshField();
}

void TransferSheet::recipientEdited() {
  // Leaves when there is nothing to clear or the text still equals the refused one. If "ann" was
  // refused, a notice with "ann" keeps the message, while "anne" clears it together with both
  // extra buttons.
  if ((!error_ && !shareInstead_ && !callBack_) || recipient_.text() == erroredText_) return;
  error_.reset();
  shareInstead_ = false;
  callBack_ = false;
  // Not from inside the field's own change.
  postToMain(alive_.watch(), [this] {
    refreshField();
    rebuildExtras();
  });
}

// ---- What goes with the phone

void TransferSheet::setCarry(models::TransferCarry::Changes changes) {
  carry_ = carry_.copyWith(changes);
  // Not from inside the flipped switch's own handler: the rows are rebuilt.
  postToMain(alive_.watch(), [this] { rebuildCarry(); });
}

std::optional<std::string> TransferSheet::accessSpanValue() const {
  if (!carry_.shareBack) return std::nullopt;
  return devices::keptAccessValue(carry_, state_.clock().now());
}

// Rebuilds all rows, because the span row exists only while shareBack is on and its value depends
// on carry_. The group works with plain pointers to rows that carryRows_ owns, so the group is
// taken down first, and the new rows are in carryRows_ before the new group is made.
void TransferSheet::rebuildCarry() {
  std::vector<std::unique_ptr<Gtk::Widget>> old;
  if (carryGroup_) {
    carryHolder_.remove(*carryGroup_);
    old.push_back(std::move(carryGroup_));
  }
  for (auto& row : carryRows_) old.push_back(std::move(row));
  carryRows_.clear();
  retireLater(std::move(old));

  std::vector<Gtk::Widget*> children;
  auto switchRow = [&](std::string label, bool value, std::function<void(bool)> changed) {
    auto toggle = std::make_unique<AppSwitch>(
        AppSwitch::Options{.value = value, .onChanged = std::move(changed), .semanticLabel = label});
    auto row = std::make_unique<SettingsRow>(SettingsRow::Options{.title = std::move(label), .trailing = toggle.get()});
    children.push_back(row.get());
    // The row lets go of its switch when it goes, so it goes first.
    carryRows_.push_back(std::move(row));
    carryRows_.push_back(std::move(toggle));
  };
  switchRow("Move my proxy with the phone", carry_.proxy, [this](bool on) { setCarry({.proxy = on}); });
  switchRow("Keep the people it is shared with", carry_.shares, [this](bool on) { setCarry({.shares = on}); });
  switchRow("Keep access to this phone myself", carry_.shareBack, [this](bool on) { setCarry({.shareBack = on}); });
  if (carry_.shareBack) {
    auto row = std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = "For how long", .value = accessSpanValue(), .onTap = [this] { pickAccessSpan(); }, .chevron = true});
    children.push_back(row.get());
    carryRows_.push_back(std::move(row));
  }
  switchRow("Keep the restart schedule", carry_.restartSchedule,
            [this](bool on) { setCarry({.restartSchedule = on}); });
  switchRow("Keep the display settings", carry_.settings, [this](bool on) { setCarry({.settings = on}); });
  carryGroup_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children});
  carryHolder_.pack_start(*carryGroup_, false, false);
  carryGroup_->show_all();
}

void TransferSheet::pickAccessSpan() { spawn("transfer", "kept access", askAccessSpan(), alive_.token()); }

Task<void> TransferSheet::askAccessSpan() {
  const AliveWatch alive = alive_.watch();
  const std::optional<devices::ShareDuration> span =
      co_await pickShareDuration(*this, false, std::string(devices::kAccessSpanNote));
  // Without a span the picker gave no choice, and carry_ stays as it was.
  if (!alive || !stillOpen() || !span) co_return;
  // A fixed end wins over a count of days, and with neither the access has no end date. A span
  // with 7 days and no fixed end thus sets shareBackDays to 7.
  if (span->fixedEnd) {
    setCarry({.shareBackUntil = span->fixedEnd});
  } else if (span->days) {
    setCarry({.shareBackDays = span->days});
  } else {
    setCarry({.noEndDate = true});
  }
}

// ---- Sending

void TransferSheet::submit() {
  // Reached from the button and from Enter, so a disabled button is not enough to hold it back:
  // nothing starts while a send, a call-back or the question is under way, or while the card is
  // shown.
  if (sending_ || callingBack_ || asking_ || card_) return;
  devices::TransferRecipient checked =
      devices::checkTransferRecipient(recipient_.text(), state_.account().accountNumber());
  if (!checked.recipient) {
    showError(checked.error);
    return;
  }
  // Set before the spawn, so that a second Enter cannot open a second question.
  asking_ = true;
  spawn("transfer", "offer", confirmAndSend(std::move(checked)), alive_.token());
}

// Asks first and sends only after a yes. recipient.recipient must hold a value, which submit() has
// checked.
Task<void> TransferSheet::confirmAndSend(devices::TransferRecipient recipient) {
  const AliveWatch alive = alive_.watch();
  ConfirmationOptions options;
  options.destructive = true;
  options.icon = &icons::people;
  options.note = std::string(devices::kHandOverNote);
  Future<bool> asked = showConfirmationSheet(
      *this, devices::handOverTitle(ids_.size(), onlyName(), *recipient.recipient),
      devices::handOverMessage(many(), carry_, state_.clock().now()), "Send offer", std::move(options));
  const bool yes = co_await asked;
  if (!alive) co_return;
  // Cleared for either answer, so after a no the sheet can be submitted again.
  asking_ = false;
  if (!yes || !stillOpen()) co_return;
  sending_ = true;
  shareInstead_ = false;
  callBack_ = false;
  showError(std::nullopt);
  rebuildExtras();
  refresh();
  const std::string typed(trimWhitespace(message_.text()));
  std::optional<std::string> message = typed.empty() ? std::nullopt : std::optional<std::string>(typed);
  if (many()) {
    co_await sendMany(std::move(recipient), std::move(message));
  } else {
    co_await sendOne(std::move(recipient), std::move(message));
  }
}

Task<void> TransferSheet::sendOne(devices::TransferRecipient recipient, std::optional<std::string> message) {
  const AliveWatch alive = alive_.watch();
  std::optional<api::ApiException> refused;
  try {
    Task<models::OwnershipTransfer> offering =
        state_.sharing().offerTransfer(ids_.front(), carry_, *recipient.recipient, message.value_or(""));
    co_await std::move(offering);
  } catch (const api::ApiException& error) {
    // Kept past the catch block, so that one check for a closed sheet stands before both outcomes.
    refused = error;
  }
  if (!alive || !stillOpen()) co_return;
  if (!refused) {
    popModal(*this, TransferSheetEnd{.offered = true});
    co_return;
  }
  sending_ = false;
  // Sharing is proposed only when the recipient was not found and was not given as an account
  // number; calling back only when a transfer is already in progress.
  shareInstead_ = refused->isRecipientNotFound() && !recipient.isAccountNumber;
  callBack_ = refused->isTransferInProgress();
  showError(devices::transferRefusedText(*refused, recipient.isAccountNumber));
  rebuildExtras();
  refresh();
}

// Offers the phones one after another and collects refusals, so one refused phone does not hold up
// the rest. An unknown recipient ends the loop, as it would fail for the others alike. With no
// refusal the sheet closes; otherwise it stays open with the ids and the error that
// afterManyOffers gives.
Task<void> TransferSheet::sendMany(devices::TransferRecipient recipient, std::optional<std::string> message) {
  const AliveWatch alive = alive_.watch();
  const std::vector<std::string> ids = ids_;
  devices::ManyOffers outcome;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    try {
      Task<models::OwnershipTransfer> offering =
          state_.sharing().offerTransfer(ids[i], carry_, *recipient.recipient, message.value_or(""));
      co_await std::move(offering);
      ++outcome.offered;
    } catch (const api::ApiException& error) {
      outcome.failures.push_back({ids[i], devices::transferRefusedText(error, recipient.isAccountNumber)});
      if (error.isRecipientNotFound()) {
        outcome.shareInstead = !recipient.isAccountNumber;
        // The phones after the current one were not tried: with four ids and the failure at i = 1,
        // begin + 2 to the end gives the last two.
        outcome.untried.assign(ids.begin() + static_cast<std::ptrdiff_t>(i) + 1, ids.end());
        break;
      }
    }
    // Only a destroyed sheet ends the loop here; one that is just no longer the active route goes
    // on with the remaining phones.
    if (!alive) co_return;
  }
  if (!alive || !stillOpen()) co_return;
  if (outcome.failures.empty()) {
    Toast::show(*this, devices::offeredManyText(outcome.offered, *recipient.recipient), {.icon = &icons::people});
    popModal(*this, TransferSheetEnd{.offered = true});
    co_return;
  }
  const devices::AfterManyOffers after =
      devices::afterManyOffers(outcome, ids_, [this](const std::string& id) { return nameOf(id); });
  sending_ = false;
  shareInstead_ = outcome.shareInstead;
  // The next send covers only these ids. If one is left, many() turns false and the sheet acts as
  // for a single phone from here on: its name in the title, sendOne, and the card if an offer
  // waits.
  ids_ = after.ids;
  showError(after.error);
  rebuildExtras();
  refresh();
}

// ---- Calling an offer back, sharing instead

void TransferSheet::callBackOffer() {
  // callBack() works on the first id alone, so a sheet with several phones is turned away.
  if (callingBack_ || many()) return;
  callingBack_ = true;
  postToMain(alive_.watch(), [this] {
    rebuildExtras();
    refresh();
  });
  // Runs on the state's scope, so closing the sheet does not stop the cancel; callBack() checks
  // that the sheet is still there before it touches it.
  spawn("transfer", "call offer back", callBack(), state_.scope().token());
}

Task<void> TransferSheet::callBack() {
  const AliveWatch alive = alive_.watch();
  std::optional<api::ApiException> refused;
  try {
    Task<void> cancelling = state_.sharing().cancelOwnershipOffer(ids_.front());
    co_await std::move(cancelling);
  } catch (const api::ApiException& error) {
    refused = error;
  }
  if (!alive || !stillOpen()) co_return;
  callingBack_ = false;
  if (!refused) {
    callBack_ = false;
    showError(std::nullopt);
    Toast::show(*this, "Offer called back", {.icon = &icons::people});
  } else if (refused->status() == 404 || refused->status() == 403) {
    // The offer has gone already, so there is nothing left to call back: the button and the error
    // go, and the form can be sent again.
    callBack_ = false;
    showError(std::nullopt);
    Toast::show(*this, kOfferGone, Toast::warning());
  } else {
    showError(refused->message());
  }
  rebuildExtras();
  refresh();
}

void TransferSheet::shareInstead() {
  // The ids are copied into the result, which openTransferSheet reads after this sheet has closed
  // to start the sharing.
  if (sending_) return;
  popModal(*this, TransferSheetEnd{.offered = false, .shareInstead = ids_});
}

}  // namespace zelvo::ui
