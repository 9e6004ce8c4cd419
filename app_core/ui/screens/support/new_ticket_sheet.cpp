/*
 * Builds the form for opening a support conversation and shows it in a modal sheet, which hands
 * back the new conversation's id. The form's state sits in fields: taps, picker results and store
 * changes alter them and then call rebuild(), which writes the state into the widgets. Pickers and
 * sending run as coroutines that outlast a tap, so after a wait they check that the sheet still
 * exists and is shown before touching it. Sending has two halves, one living with the sheet and
 * one with the session, joined by a Completer.
 */
#include "ui/screens/support/new_ticket_sheet.h"

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/models/invoice_facts.h"
#include "core/state/app_state.h"
#include "core/support/attachment_facts.h"
#include "core/support/new_ticket_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/util/async/completer.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/invoice_label.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/support/attachment_views.h"
#include "ui/screens/support/pick_chip.h"
#include "ui/screens/support/picker_sheets.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {
namespace {

using models::SupportCategory;
using theme::AppColors;
using theme::AppText;

// The pick notes in sendFlow quote these words as plain text, so a new wording has to be made
// there too.
constexpr const char* kGoneRow = "A phone I no longer have";


// Sends the conversation, once more as billing when the service knows no refunds. It runs on the session, not on
// the sheet: a sheet dismissed meanwhile only stops waiting.
Task<void> openWithFallback(SupportStore& store, NewSupportTicket ticket, std::optional<SupportFile> file,
                            Completer<models::SupportTicket> done) {
  // The error is copied out of the handler because C++ allows no co_await inside a catch block,
  // and the second attempt has to await.
  std::optional<api::ApiException> failure;
  try {
    // Ticket and file are passed without a move here, so that both are still whole for a second
    // attempt. The last attempt below may move them.
    done.complete(co_await store.openSupportTicket(ticket, file));
    co_return;
  } catch (const api::ApiException& error) {
    failure = error;
  }
  // Two conditions must hold for another try: the category is refund and the code is
  // invalid_category. A billing ticket refused with the same code fails at once, so there is no
  // loop.
  if (ticket.category != SupportCategory::refund || failure->code() != "invalid_category") {
    // Packed again as an ApiException, so the typed catch in sendFlow receives it and can tell a
    // lost phone from a lost invoice.
    done.fail(std::make_exception_ptr(*failure));
    co_return;
  }
  ticket.category = SupportCategory::billing;
  try {
    done.complete(co_await store.openSupportTicket(std::move(ticket), std::move(file)));
  } catch (...) {
    done.fail(std::current_exception());
  }
}

}  // namespace

// ---- showNewTicketSheet

Task<std::optional<std::string>> showNewTicketSheet(Gtk::Widget* context, NewTicketPrefill prefill) {
  if (!context) co_return std::nullopt;
  // The builder refers to prefill, a by-value parameter that lives in the coroutine's frame, so
  // the reference holds until the sheet has closed. It moves prefill out, so it can serve for one
  // build.
  auto closed = showAppSheet<std::string>(*context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<NewTicketSheet>(std::move(prefill)));
  });
  co_return co_await std::move(closed);
}

// ---- NewTicketSheet

struct NewTicketSheet::Watch {
  std::optional<AppScope::Selected<PhonesChanged, std::vector<std::string>>> phones;
};

// Sets up the widgets once; later changes go through rebuild(). givenDevice_ copies the phone id
// that deviceId_ then moves away. Members are initialised in the order of their declaration, not
// of this list, so givenDevice_ must stay declared before deviceId_.
NewTicketSheet::NewTicketSheet(NewTicketPrefill prefill)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      givenDevice_(prefill.deviceId),
      subject_(prefill.subject.value_or("")),
      body_(prefill.firstLine.value_or("")),
      category_(prefill.category),
      image_(std::move(prefill.attachment)),
      imageNote_(prefill.attachmentNote.value_or("Screenshot")),
      deviceId_(std::move(prefill.deviceId)),
      invoiceId_(std::move(prefill.invoiceId)),
      watch_(std::make_unique<Watch>()) {
  heading_.set_xalign(0);
  heading_.set_line_wrap(true);
  sentence_.set_xalign(0);
  sentence_.set_line_wrap(true);
  sentence_.set_max_width_chars(60);  // wraps within the scroller's natural height
  sentence_.set_margin_top(6);
  sentence_.set_margin_bottom(16);
  field_ = std::make_unique<AppTextField>(body_, AppTextField::Options{
                                                     .hint = "What happened?",
                                                     .autofocus = true,
                                                     .textCapitalization = TextCapitalization::sentences,
                                                     .minLines = 5,
                                                     .maxLines = 10,
                                                     .maxRunes = 5000,
                                                 });
  chipsHolder_.set_margin_top(14);
  pickNoteLabel_.set_xalign(0);
  pickNoteLabel_.set_line_wrap(true);
  pickNoteLabel_.set_max_width_chars(60);
  pickNoteLabel_.set_margin_top(8);
  // show_all() at the end of the constructor skips widgets marked like this, so rebuild() alone
  // decides whether the note is seen. The Attach button is marked for the same reason.
  pickNoteLabel_.set_no_show_all(true);
  attachmentHolder_.set_margin_top(14);
  actions_.set_margin_top(14);
  attach_ = std::make_unique<AppIconButton>(AppIconButton::Options{
      .icon = &icons::plusSign, .onTap = [this] { pickImage(); }, .size = 52, .iconSize = 20, .radius = 16,
      .tooltip = "Attach"});
  attach_->set_no_show_all(true);
  send_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "Send", .onPressed = [this] { send(); }, .icon = &icons::send, .expand = true});
  actions_.pack_start(*attach_, false, false);
  actions_.pack_start(*send_, true, true);
  consent_ = std::make_unique<ConsentLine>(std::nullopt);
  consent_->set_margin_top(14);

  column_.pack_start(heading_, false, false);
  column_.pack_start(sentence_, false, false);
  column_.pack_start(*field_, false, false);
  column_.pack_start(chipsHolder_, false, false);
  column_.pack_start(pickNoteLabel_, false, false);
  column_.pack_start(attachmentHolder_, false, false);
  column_.pack_start(actions_, false, false);
  column_.pack_start(*consent_, false, false);
  // Without horizontal scrolling the labels have to wrap to the sheet's width. The natural height
  // is passed on, so the sheet can grow with its content before the scroller has to scroll.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.set_propagate_natural_height(true);
  scroller_.add(column_);
  pack_start(scroller_, true, true);
  show_all();

  // The phone list is read while building: a refresh rebuilds the sheet.
  watch_->phones.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [](AppState& app) {
        // Id and name go in together, so a rename changes the value as much as an added or removed
        // phone does: "p1\nWork" becomes "p1\nHome". The chip and the heading both show the name.
        std::vector<std::string> shown;
        for (const auto& phone : app.phones().devices()) shown.push_back(phone.id + "\n" + phone.name);
        return shown;
      },
      [this] { rebuild(); }));
  paletteWatch_ = onPaletteChanged([this] { rebuild(); });
  // Any change of the message's text (typed, pasted or set), not a move of the caret, clears the error line.
  bodyWatch_ = body_.addListener([this, last = body_.text()]() mutable {
    if (body_.text() == last) return;
    last = body_.text();
    clearError();
  });
  rebuild();
}

// Defined here, where Watch is a complete type; destroying the pointer to it needs the full
// definition.
NewTicketSheet::~NewTicketSheet() = default;

AppState* NewTicketSheet::app() const { return AppScope::read(*this); }

// Answers a different question from the alive guard: the object may exist while its route is gone.
// Coroutines test the guard first, because this call already reads the object.
bool NewTicketSheet::stillShown() const { return Navigator::inActiveRoute(*this); }

// GTK may map a widget more than once, so the phone check and the first invoice load each keep a
// flag. The check comes before rebuild() so that its result shows on the phone chip.
void NewTicketSheet::on_map() {
  Gtk::Box::on_map();
  phoneCheck();
  rebuild();
  if (!startedLoad_ && namesCharge(category_)) {
    startedLoad_ = true;
    loadInvoices();
  }
}

// Settles once whether the phone handed in is still there. With id "p7" and the list p1, p2 the id
// is dropped and the chip reads as a phone no longer held. An empty list proves nothing about the
// id, so it stays.
void NewTicketSheet::phoneCheck() {
  AppState* state = app();
  if (phoneChecked_ || !state) return;
  // Set after the null check, so a call made without an app state leaves the check to a later one.
  phoneChecked_ = true;
  if (deviceId_ && !state->phones().devices().empty() && !state->phones().deviceOrNull(*deviceId_)) {
    deviceId_.reset();
    phoneGone_ = true;
  }
}

// Looked up afresh on each call and not owned here. Null covers no app state, no id and an id that
// is not in the list.
const models::CloudPhone* NewTicketSheet::phone() const {
  AppState* state = app();
  return state && deviceId_ ? state->phones().deviceOrNull(*deviceId_) : nullptr;
}

// An empty result can mean nothing chosen, a list not read yet or an id not in it. Callers look at
// invoiceId_ to tell the first from the others.
std::optional<api::ApiInvoice> NewTicketSheet::invoice() const {
  if (!invoiceId_ || !invoices_) return std::nullopt;
  for (const auto& one : *invoices_)
    if (one.id() == *invoiceId_) return one;
  return std::nullopt;
}

// A phone handed in at opening fixes the chip as long as an id still resolves. When phone() turns
// null the chip can be tapped again, so the user is not stuck.
bool NewTicketSheet::phoneLocked() const { return givenDevice_.has_value() && phone() != nullptr; }

// The one source for the heading, the sentence and the consent line, so the three agree. A
// category about a phone never falls through to the charge. With id 42 and no matching row, a
// refund gives "a wallet top-up" and another charge category "invoice 42".
std::optional<std::string> NewTicketSheet::aboutText() const {
  if (namesPhone(category_)) {
    if (const models::CloudPhone* found = phone()) return found->name;
    return std::nullopt;
  }
  if (namesCharge(category_) && invoiceId_) {
    if (auto found = invoice()) return invoiceLabel(models::invoiceFactsOf(*found));
    return category_ == SupportCategory::refund ? std::string("a wallet top-up") : "invoice " + *invoiceId_;
  }
  return std::nullopt;
}

std::string NewTicketSheet::heading() const { return aboutText() ? "Report a problem" : "Message us"; }

std::string NewTicketSheet::sentence() const {
  if (auto about = aboutText()) return "About " + *about + ". A person reads this.";
  return "A person reads this. Tell us what happened and we will answer here.";
}

// Empty both before the list is read and when no invoice suits the category, which is why
// invoiceFlow waits for the read first.
std::vector<api::ApiInvoice> NewTicketSheet::choosable() const {
  return invoices_ ? choosableInvoices(*invoices_, category_) : std::vector<api::ApiInvoice>{};
}

std::vector<PickChip*> NewTicketSheet::chips() const { return chips_; }

void NewTicketSheet::clearError() {
  // The body listener calls this on each text change; leaving early spares a full rebuild per
  // keystroke when no error is showing.
  if (!error_) return;
  error_.reset();
  rebuild();
}

// Writes the current fields into the widgets, so callers change the state first and call this
// last. The text field is kept and given new options, while the chips are made anew.
void NewTicketSheet::rebuild() {
  applyTextStyle(heading_, AppText::titleSm().withColor(AppColors::textPrimary()));
  heading_.set_text(heading());
  applyTextStyle(sentence_, AppText::bodySm().withColor(AppColors::textSecondary()));
  sentence_.set_text(sentence());
  // Starts from the field's own options and changes the error alone, so the hint, line counts and
  // length limit set in the constructor survive.
  AppTextField::Options options = field_->options();
  options.error = error_;
  field_->setOptions(std::move(options));
  rebuildChips();
  applyTextStyle(pickNoteLabel_, AppText::caption().withColor(AppColors::error()));
  pickNoteLabel_.set_text(pickNote_.value_or(""));
  pickNoteLabel_.set_visible(pickNote_.has_value());
  // The row is created or removed only when the presence of an image changes. One picture replaced
  // by another is not noticed here, so imageFlow takes the old row away itself.
  if (image_ && !attachment_) {
    attachment_ = std::make_unique<AttachmentPicker>(*image_, imageNote_, [this] {
      image_.reset();  // the note stays
      postToMain(alive_.watch(), [this] { rebuild(); });  // not from inside the row's own control
    });
    attachmentHolder_.pack_start(*attachment_, false, false);
    attachment_->show();
  } else if (!image_ && attachment_) {
    attachmentHolder_.remove(*attachment_);
    attachment_.reset();
  }
  // Hidden when empty, so its top margin takes no space. Attach shows exactly when no image is
  // held, which keeps the form to one attachment.
  attachmentHolder_.set_visible(image_.has_value());
  attach_->set_visible(!image_.has_value());
  send_->setOptions({.label = sending_ ? "Sending\xE2\x80\xA6" : "Send",
                     .onPressed = [this] { send(); },
                     .icon = &icons::send,
                     .expand = true,
                     .enabled = !sending_});
  consent_->setAbout(aboutText());
}

// The old flow leaves its holder first and is destroyed when chipFlow_ is reassigned at the end.
// chips_ points into the flow without owning anything, so it is cleared along with it.
void NewTicketSheet::rebuildChips() {
  if (chipFlow_) chipsHolder_.remove(*chipFlow_);
  chips_.clear();
  auto flow = std::make_unique<WrapFlow>(8, 8, layout::WrapAlign::start);
  auto add = [&](PickChip::Options options) {
    auto chip = std::make_unique<PickChip>(std::move(options));
    chips_.push_back(chip.get());
    flow->append(std::move(chip));
  };
  add({.label = std::string(models::kSupportCategories.labelOf(category_)), .onTap = [this] { pickCategory(); }});
  if (namesPhone(category_)) {
    // A phone that resolves wins over the gone mark, and the prompt comes last. A locked phone
    // gets an empty tap function.
    const models::CloudPhone* found = phone();
    std::string label = found ? found->name : phoneGone_ ? kGoneRow : "Choose a phone";
    add({.label = std::move(label),
         .onTap = phoneLocked() ? std::function<void()>() : [this] { pickDevice(); },
         .icon = &icons::phone,
         .error = phoneFlagged_});
  }
  if (namesCharge(category_)) {
    const bool refund = category_ == SupportCategory::refund;
    std::string label;
    // Three cases: a known invoice gives its label, no id gives a prompt, and an id without a row
    // still names the choice. Id 42 reads "Invoice 42", or "This wallet top-up" for a refund.
    if (auto found = invoice()) {
      label = invoiceLabel(models::invoiceFactsOf(*found));
    } else if (!invoiceId_) {
      label = refund ? "Choose a top-up" : "Choose a charge";
    } else {
      label = refund ? std::string("This wallet top-up") : "Invoice " + *invoiceId_;
    }
    // Attention marks a refund without a top-up before the user tries to send; the error mark
    // appears once a send was refused for it. Other charge categories may go without an invoice.
    add({.label = std::move(label),
         .onTap = [this] { pickInvoice(); },
         .icon = &icons::document,
         .attention = refund && !invoiceId_,
         .error = invoiceFlagged_});
  }
  add({.label = std::string(models::kSupportSeverities.labelOf(severity_)) + " priority",
       .onTap = [this] { pickSeverity(); }});
  chipFlow_ = std::move(flow);
  chipsHolder_.pack_start(*chipFlow_, false, false);
  chipFlow_->show();
}

// ---- Sending

void NewTicketSheet::send() {
  // Stops a second tap while a request is under way. The flag is raised in sendFlow after its
  // checks, so a form turned back by them can be sent again at once.
  if (sending_) return;
  spawn("support", "send a new conversation", sendFlow(), alive_.token());
}

// Checks the form, freezes its values into a ticket, hands that to the session and waits. The
// outcome then closes the sheet or comes back as a note under the chips or an error at the text
// field.
Task<void> NewTicketSheet::sendFlow() {
  auto alive = alive_.watch();
  AppState* state = app();
  if (!state) co_return;
  const std::string body = trimmedText(body_.text());
  const std::string subject = supportSubjectFor(subject_.text(), body);
  if (body.empty()) {
    error_ = "Tell us what happened, even in one sentence.";
    rebuild();
    co_return;
  }
  if (category_ == SupportCategory::refund && !invoiceId_) {
    invoiceFlagged_ = true;
    pickNote_ = "Choose the top-up you want refunded.";
    rebuild();
    co_return;
  }
  // Holds the user back only when there is something to choose from. With an empty phone list, or
  // a phone marked as gone, the message goes out without this check stopping it.
  if (namesPhone(category_) && !phone() && !phoneGone_ && !state->phones().devices().empty()) {
    phoneFlagged_ = true;
    pickNote_ = "Choose the phone this is about, or \"A phone I no longer have\".";
    rebuild();
    co_return;
  }
  sending_ = true;
  error_.reset();
  pickNote_.reset();
  phoneFlagged_ = false;
  invoiceFlagged_ = false;
  rebuild();

  NewSupportTicket ticket{.subject = subject, .body = body, .category = category_, .severity = severity_};
  // A phone only for the categories about one, and not once the user said it is gone.
  if (namesPhone(category_) && !phoneGone_) ticket.phoneId = deviceId_;
  // Picks survive a change of category, so the ids are filtered here: an invoice chosen earlier
  // under billing is not sent with a category that names no charge.
  if (namesCharge(category_)) ticket.invoiceId = invoiceId_;
  std::optional<SupportFile> file;
  std::optional<AttachmentKind> held;
  if (image_) {
    file = SupportFile{*image_, imageNote_};
    // Worked out now because the user can still remove the attachment during the wait, and the
    // failure text below needs the kind of what was really sent.
    held = attachmentKindOf(imageNote_, *image_);
  }
  Completer<models::SupportTicket> sent;
  auto answer = sent.future();
  // The session's token, not the sheet's, guards this task. With alive_.token() the request would
  // be tied to the sheet's lifetime.
  spawn("support", "open a conversation", openWithFallback(state->support(), std::move(ticket), std::move(file), sent),
        state->scope().token());
  std::optional<models::SupportTicket> made;
  std::optional<api::ApiException> failure;
  std::exception_ptr other;
  try {
    made = co_await answer;
  } catch (const api::ApiException& error) {
    failure = error;
  } catch (...) {
    other = std::current_exception();  // the session ended under it
  }
  // Not an answer from the service, so no message is shown: the form is released if it still
  // exists and the exception goes on to whoever runs this coroutine.
  if (other) {
    if (alive) {
      sending_ = false;
      rebuild();
    }
    std::rethrow_exception(other);
  }
  // From here exactly one of made and failure is set, which is why failure is read without a test
  // further down. For a dismissed sheet the result is dropped, even if the conversation was
  // opened.
  if (!alive || !stillShown()) co_return;
  if (made) {
    Route* own = Navigator::routeOf(*this);
    if (!own || !own->isActive() || !own->navigator()) co_return;
    // The category and priority pickers can open during a send and may stand above the sheet. They
    // are taken down first, so that popModal closes the sheet itself and returns the id.
    own->navigator()->popUntil([own](const Route& route) { return &route == own; });
    popModal(*this, made->id);
    co_return;
  }
  sending_ = false;
  if (failure->isDeviceNotFound()) {
    // The refused id is dropped so that the next send does not repeat it. phoneGone_ stays as it
    // was, so the check before sending asks for a phone again if the account has some.
    deviceId_.reset();
    phoneFlagged_ = true;
    pickNote_ = "That phone is no longer on your account. Choose another, or \"A phone I no longer have\".";
  } else if (failure->isInvoiceNotFound()) {
    invoiceId_.reset();
    invoiceFlagged_ = true;
    // The refund text offers no way on without a top-up, because the check before sending would
    // refuse it. The other categories may be sent without a charge.
    pickNote_ = category_ == SupportCategory::refund
                    ? "We could not find that top-up on your account. Choose another."
                    : "We could not find that charge on your account. Choose another, or send without one.";
  } else {
    error_ = supportSendFailure(*failure, held);
  }
  rebuild();
}

// ---- Invoices

void NewTicketSheet::loadInvoices() {
  if (invoices_) return;
  spawn("support", "read invoices", readInvoices(), alive_.token());
}

// Runs on its own from loadInvoices and is also awaited by invoiceFlow. A present list, even an
// empty one, means the reading is settled; an absent one means it has yet to finish.
Task<void> NewTicketSheet::readInvoices() {
  auto alive = alive_.watch();
  AppState* state = app();
  if (!state || invoices_) co_return;
  std::optional<std::vector<api::ApiInvoice>> read;
  bool failed = false;
  try {
    read = co_await state->wallet().invoices(std::nullopt);
  } catch (const api::ApiException&) {
    failed = true;
  }
  if (!alive || !stillShown()) co_return;
  if (read) {
    invoices_ = std::move(read);
  } else if (failed && !invoices_) {
    invoices_.emplace();  // not read again while the sheet lives; a list already held stays
  }
  rebuild();
}

// ---- Pickers

void NewTicketSheet::pickCategory() { spawn("support", "pick a category", categoryFlow(), alive_.token()); }
void NewTicketSheet::pickSeverity() { spawn("support", "pick a priority", severityFlow(), alive_.token()); }

// The phone, charge and attachment pickers stay shut during a send, so a failure is applied to the
// same picks that were sent. Category and priority may still be opened, as the ticket holds its
// own values.
void NewTicketSheet::pickDevice() {
  if (!sending_) spawn("support", "pick a phone", deviceFlow(), alive_.token());
}
void NewTicketSheet::pickInvoice() {
  if (!sending_) spawn("support", "pick a charge", invoiceFlow(), alive_.token());
}
void NewTicketSheet::pickImage() {
  if (!sending_) spawn("support", "pick an attachment", imageFlow(), alive_.token());
}

Task<void> NewTicketSheet::categoryFlow() {
  auto alive = alive_.watch();
  const std::optional<SupportCategory> chosen = co_await askSupportCategory(*this, category_);
  if (!alive || !stillShown() || !chosen) co_return;
  category_ = *chosen;
  if (category_ == SupportCategory::refund) {
    // Drops the invoice when it is known not to be a refundable top-up. An id without a row cannot
    // be judged here, so it is kept.
    if (auto found = invoice(); found && !found->isRefundableTopUp()) invoiceId_.reset();
  }
  invoiceFlagged_ = false;
  phoneFlagged_ = false;
  pickNote_.reset();
  error_.reset();
  rebuild();
  // Comes after rebuild(), so the chip shows its fallback label at once and gets the real one when
  // the list arrives. It does nothing if a list is already held.
  if (namesCharge(category_)) loadInvoices();
}

Task<void> NewTicketSheet::severityFlow() {
  auto alive = alive_.watch();
  const std::optional<models::SupportSeverity> chosen = co_await askSupportSeverity(*this, severity_);
  if (!alive || !stillShown() || !chosen) co_return;
  severity_ = *chosen;
  rebuild();
}

Task<void> NewTicketSheet::deviceFlow() {
  auto alive = alive_.watch();
  AppState* state = app();
  if (!state) co_return;
  const std::optional<std::string> chosen =
      co_await askSupportPhone(*this, state->phones().devices(), deviceId_, phoneGone_);
  if (!alive || !stillShown() || !chosen) co_return;
  // The picker has three answers: nothing when dismissed, an empty string for a phone no longer
  // held, or an id. The branches keep phoneGone_ and deviceId_ from being set together.
  if (chosen->empty()) {
    phoneGone_ = true;
    deviceId_.reset();
  } else {
    deviceId_ = *chosen;
    phoneGone_ = false;
  }
  phoneFlagged_ = false;
  pickNote_.reset();
  rebuild();
}

Task<void> NewTicketSheet::invoiceFlow() {
  auto alive = alive_.watch();
  AppState* state = app();
  if (!state) co_return;
  // Opening the picker before the read is done would offer an empty list. The wait can outlast the
  // sheet, hence the check before the picker opens and another after it.
  if (!invoices_) co_await readInvoices();
  if (!alive || !stillShown()) co_return;
  const std::optional<std::string> chosen =
      co_await askSupportInvoice(*this, choosable(), invoiceId_, category_ == SupportCategory::refund);
  if (!alive || !stillShown() || !chosen) co_return;
  invoiceId_ = *chosen;
  invoiceFlagged_ = false;
  pickNote_.reset();
  error_.reset();
  rebuild();
}

// Three outcomes: a refusal shows its sentence, a picked file replaces the one held, and a
// cancelled picker leaves the form untouched without a rebuild.
Task<void> NewTicketSheet::imageFlow() {
  auto alive = alive_.watch();
  std::optional<PickedImage> picked;
  std::optional<std::string> refusal;
  try {
    picked = co_await pickSupportAttachment(attach_.get());
  } catch (const PickImageException& error) {
    refusal = error.sentence();
  }
  if (!alive || !stillShown()) co_return;
  if (refusal) {
    error_ = refusal;  // the attachment held stays
  } else if (picked) {
    image_ = std::move(picked->bytes);
    imageNote_ = std::move(picked->name);
    error_.reset();
    // rebuild() makes a row only when there is none, so the old one has to go or it would keep
    // showing the previous picture.
    if (attachment_) {
      attachmentHolder_.remove(*attachment_);
      attachment_.reset();
    }
  } else {
    co_return;
  }
  rebuild();
}

// ---- ConsentLine

ConsentLine::ConsentLine(std::optional<std::string> about)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), about_(std::move(about)) {
  shield_ = std::make_unique<AppIcon>(icons::shield, 14);
  shield_->set_valign(Gtk::ALIGN_CENTER);
  line_.pack_start(*shield_, false, false);
  sentence_.set_text("A few app details go with it, to help support.");
  sentence_.set_xalign(0);
  sentence_.set_line_wrap(true);
  line_.pack_start(sentence_, false, true);
  paragraph_.set_xalign(0);
  paragraph_.set_line_wrap(true);
  paragraph_.set_margin_start(22);  // under the sentence's text
  // A bounded natural width: the sheet's scroller sizes by natural height, which a wrapping label gives for it.
  paragraph_.set_max_width_chars(60);
  // Keeps show_all() below from opening the paragraph; update() shows it once the line is
  // expanded.
  paragraph_.set_no_show_all(true);
  pack_start(line_, false, false);
  pack_start(paragraph_, false, false);
  restyle();
  update();
  show_all();
  paletteWatch_ = onPaletteChanged([this] { restyle(); });
}

void ConsentLine::restyle() {
  shield_->setColor(AppColors::textMuted());
  applyTextStyle(sentence_, AppText::caption().withColor(AppColors::textMuted()));
  applyTextStyle(paragraph_, AppText::caption().withColor(AppColors::textSecondary()));
}

ConsentLine::~ConsentLine() = default;

void ConsentLine::setAbout(std::optional<std::string> about) {
  // The sheet passes its subject in on each rebuild(). Leaving early when it is unchanged avoids
  // making a new button each time.
  if (about == about_) return;
  about_ = std::move(about);
  update();
}

void ConsentLine::toggle() {
  expanded_ = !expanded_;
  update();
}

// The list of what is sent is fixed text, not drawn from the ticket, so a change to the attached
// details has to be made here by hand. With "invoice 42" as subject it adds ", along with what
// state invoice 42 is in".
std::string ConsentLine::paragraph() const {
  std::string text =
      "We attach your app version, your most recent invoice and the kinds of your last few notifications";
  if (about_) text += ", along with what state " + *about_ + " is in";
  return text + ". You will see all of it under Details in the conversation.";
}

void ConsentLine::update() {
  // The button is replaced to change its label, and the old one must leave the line before the
  // assignment destroys it.
  if (button_) line_.remove(*button_);
  button_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = expanded_ ? "Hide" : "What's sent",
      .onTap = [this] { postToMain(alive_.watch(), [this] { toggle(); }); },  // not inside the button's own tap
      .style = AppText::bodyFace(600, 12, 16)});
  line_.pack_start(*button_, false, false);
  button_->show();
  paragraph_.set_text(paragraph());
  paragraph_.set_visible(expanded_);
}

}  // namespace zelvo::ui
