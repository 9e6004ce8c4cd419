// The share sheet: invite someone to one or several phones, and the invite-sent view of a one-phone share.
#include "ui/screens/sharing/share_device_sheet.h"

#include <utility>

#include "core/api/api_exception.h"
#include "core/devices/share_form.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/share_out.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/sharing/share_lengths.h"
#include "ui/screens/sharing/sharing_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

using devices::ShareDuration;
using theme::AppColors;
using theme::AppText;

namespace {

// Runs a share from the form to its result. The openers put a `ShareDeviceSheet` in an app sheet
// and wait for it to close. `submit` checks the recipient, marks the form busy and spawns the
// request; for one phone, success swaps the form for an `InviteSentSheet`, whose Done button
// closes the modal with the share as its result. State lives in members such as `busy_`, `error_`
// and `selection_`, and the refresh methods copy it into the widgets, so a change shows only after
// the matching refresh. After a wait, coroutines check that the sheet still exists before they
// touch it.
constexpr int kShareCheckSize = 26;
constexpr int kLinkIcon = 16;
constexpr int kLinkBoxHeight = 44;

}  // namespace

// ---- Opening the sheet

Task<std::optional<models::DeviceShare>> showShareDevicesSheet(Gtk::Widget& context, std::vector<std::string> phoneIds,
                                                               std::optional<std::string> note) {
  AppState* state = AppScope::read(context);
  // The form takes `ids_.front()` when it sends to one phone, so an empty list must be turned away
  // here.
  if (!state || phoneIds.empty()) co_return std::nullopt;
  // The builder captures by reference and moves the ids and the note out, so it can run only once
  // with the right values. They live in this coroutine's frame, which stays in place during the
  // wait.
  auto closed = showAppSheet<models::DeviceShare>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ShareDeviceSheet>(*state, std::move(phoneIds), std::move(note)));
  });
  co_return co_await std::move(closed);
}

Task<std::optional<models::DeviceShare>> showShareDeviceSheet(Gtk::Widget& context, std::string phoneId) {
  return showShareDevicesSheet(context, {std::move(phoneId)});
}

Task<void> sendInviteLink(Gtk::Widget& context, std::string phoneName, std::optional<std::string> link) {
  // Without a link there is nothing to hand over, so the user is pointed to the email instead.
  if (!link) {
    Toast::show(context, "The link is in the invite email", {.icon = &icons::link});
    co_return;
  }
  const WidgetWatch watch(&context);
  Task<bool> handing = ShareOut::text(devices::inviteLinkText(phoneName, *link));
  const bool handed = co_await std::move(handing);
  Gtk::Widget* still = watch.shown();
  // Copying is the fallback for when the text was not handed over. The widget is looked up again
  // after the wait, because the toast needs one that is still there.
  if (handed || !still) co_return;
  // Only the bare link is copied, while the share above gets the link worded together with the
  // phone's name.
  co_await copyAndConfirm(*still, *link, "Link copied", &icons::link);
}

// ---- The invite-sent view

InviteSentSheet::InviteSentSheet(models::DeviceShare share, std::string phoneName, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      share_(std::move(share)),
      phoneName_(std::move(phoneName)),
      check_([](int& w, int& h) { w = h = kShareCheckSize; },
             [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
               paintIconAt(canvas, icons::checkMark, AppColors::online(), 0, 0, kShareCheckSize);
             }) {
  check_.set_valign(Gtk::ALIGN_CENTER);
  setShareTitle(title_, "Invite sent to " + share_.who());
  titleRow_.pack_start(check_, false, false);
  titleRow_.pack_start(title_, true, true);
  pack_start(titleRow_, false, false);
  setShareText(line_, devices::inviteSentLine(share_.expiresAt, now), AppColors::textSecondary());
  pack_start(line_, false, false);
  // The link box and both link buttons exist only when the share carries a link; otherwise the
  // view goes from the sent line straight to Done.
  if (share_.inviteUrl) {
    const std::string link = *share_.inviteUrl;
    linkBox_ = std::make_unique<PaintedBox>(
        [](int& w, int& h) {
          // Asks for no width of its own, so the box takes what the column gives it and the link's
          // length cannot widen the sheet.
          w = 0;
          h = kLinkBoxHeight;
        },
        [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          cairo_t* cr = canvas->cobj();
          setSourceColor(cr, AppColors::surface2());
          roundedRectangle(cr, 0, 0, width, height, 12);
          cairo_fill(cr);
          // Centres the icon in the height: in a box of 44 an icon of 16 starts at 14.
          paintIconAt(canvas, icons::link, AppColors::textSecondary(), 12, (height - kLinkIcon) / 2, kLinkIcon);
        });
    // The link itself is a label over the box, so it is cut with an ellipsis and can be read out.
    auto* text = Gtk::make_managed<Gtk::Label>(link);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_xalign(0);
    text->set_single_line_mode(true);
    applyTextStyle(*text, AppText::monoFace(12.5, 18).withColor(AppColors::textPrimary()));
    auto* over = Gtk::make_managed<Gtk::Overlay>();
    over->add(*linkBox_);
    // Clears the painted icon: 12 to its left edge, 16 of icon and a gap of 10 make 38.
    text->set_margin_start(12 + kLinkIcon + 10);
    text->set_margin_end(12);
    over->add_overlay(*text);
    pack_start(*over, false, false);
    copy_ = std::make_unique<SecondaryButton>(
        SecondaryButton::Options{.label = "Copy link", .onPressed = [this] { copyLink(); }, .expand = true});
    shareOut_ = std::make_unique<SecondaryButton>(
        SecondaryButton::Options{.label = "Share link", .onPressed = [this] { shareLink(); }, .expand = true});
    linkButtons_.pack_start(*copy_, true, true);
    linkButtons_.pack_start(*shareOut_, true, true);
    pack_start(linkButtons_, false, false);
  }
  done_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "Done", .onPressed = [this] { done(); }, .expand = true});
  done_->set_margin_top(6);
  pack_start(*done_, false, false);
  show_all();
}

InviteSentSheet::~InviteSentSheet() = default;

void InviteSentSheet::copyLink() {
  if (share_.inviteUrl)
    spawn("sharing", "copy invite link", copyAndConfirm(*this, *share_.inviteUrl, "Link copied", &icons::link));
}

void InviteSentSheet::shareLink() {
  spawn("sharing", "send invite link", sendInviteLink(*this, phoneName_, share_.inviteUrl));
}

// Gives the share to the modal as its result.
void InviteSentSheet::done() { popModal(*this, share_); }

// ---- The form

ShareDeviceSheet::ShareDeviceSheet(AppState& state, std::vector<std::string> phoneIds, std::optional<std::string> note)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), ids_(std::move(phoneIds)), note_(std::move(note)) {
  pack_start(form_, true, true);
  form_.pack_start(title_, false, false);
  setShareText(explanation_, std::string(devices::kShareExplanation), AppColors::textSecondary());
  form_.pack_start(explanation_, false, false);
  if (note_) {
    setShareText(noteLabel_, *note_, AppColors::textMuted());
    form_.pack_start(noteLabel_, false, false);
  }
  // Made with empty options; `refreshField` at the end of the constructor fills them in, and later
  // calls replace them the same way.
  field_ = std::make_unique<AppTextField>(recipient_, AppTextField::Options{});
  // The controller, not the field: text put in from outside counts as typed too.
  recipientWatch_ = recipient_.addListener([this] { recipientEdited(); });
  field_->set_margin_top(6);
  form_.pack_start(*field_, false, false);
  forLabel_.set_text("For");
  forLabel_.set_xalign(0);
  applyTextStyle(forLabel_, AppText::labelStrong().withColor(AppColors::textSecondary()));
  forLabel_.set_margin_top(6);
  form_.pack_start(forLabel_, false, false);
  form_.pack_start(chipHolder_, false, false);
  // The press handler is not set here but by `refresh`, which must run before the button is of
  // use.
  send_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Send invite", .expand = true});
  send_->set_margin_top(10);
  form_.pack_start(*send_, false, false);
  // These three calls read the widgets made above, so they have to come after them and before the
  // first show.
  refreshField();
  rebuildChips();
  refresh();
  show_all();
}

ShareDeviceSheet::~ShareDeviceSheet() = default;

bool ShareDeviceSheet::stillOpen() const { return Navigator::inActiveRoute(*this); }

// Looks the phone up at each call and gives none when the store does not hold it, so callers must
// cope with a missing name.
std::optional<std::string> ShareDeviceSheet::nameOf(const std::string& phoneId) const {
  const models::CloudPhone* phone = state_.phones().deviceOrNull(phoneId);
  return phone ? std::optional<std::string>(phone->name) : std::nullopt;
}

// A name is passed only for a single phone; for three phones the wording gets the count 3 and no
// name.
std::string ShareDeviceSheet::subject() const {
  return devices::shareSubject(ids_.size(), ids_.size() == 1 ? nameOf(ids_.front()) : std::nullopt);
}

std::string ShareDeviceSheet::sendLabel() const {
  return devices::shareSendLabel(busy_, throttled_, ids_.size(), progress_);
}

// Call this after changing `busy_`: the title, the button's label and its enabled state are all
// worked out again here. The handler is given each time because the options are replaced as a
// whole.
void ShareDeviceSheet::refresh() {
  setShareTitle(title_, "Share " + subject());
  send_->setOptions({.label = sendLabel(), .onPressed = [this] { submit(); }, .expand = true, .enabled = !busy_});
}

void ShareDeviceSheet::refreshField() {
  field_->setOptions({.hint = "Email or account number",
                      .label = "Email or account number",
                      .autofocus = true,
                      .onSubmitted = [this](const std::string&) { submit(); },
                      .keyboardType = Gtk::INPUT_PURPOSE_EMAIL,
                      .error = error_});
}

// Keeps the text the error is about, so that `recipientEdited` can tell a real edit from a notice
// that leaves the text as it was. Passing none clears the error.
void ShareDeviceSheet::showError(std::optional<std::string> error) {
  error_ = std::move(error);
  erroredText_ = recipient_.text();
  refreshField();
}

void ShareDeviceSheet::recipientEdited() {
  // If "abc" was refused, a notice with the text still "abc" keeps the error, and "abcd" clears
  // it. Once it is cleared, further typing leaves here without a refresh.
  if (!error_ || recipient_.text() == erroredText_) return;
  error_.reset();
  // Not from inside the field's own change.
  postToMain(alive_.watch(), [this] { refreshField(); });
}

// ---- Lengths

void ShareDeviceSheet::rebuildChips() {
  // The chips belong to the row and `chips_` holds plain pointers to them, so the list is emptied
  // before the row that owns them is replaced.
  chips_.clear();
  // The old row leaves the holder first, as the next assignment destroys it.
  if (chipRow_) chipHolder_.remove(*chipRow_);
  chipRow_ = std::make_unique<WrapFlow>(8, 8, layout::WrapAlign::start);
  const std::vector<ShareDuration>& presets = ShareDuration::presets();
  for (const ShareDuration& preset : presets) {
    // A fixed end rules out the presets, so a preset and the custom chip are not marked together.
    // The handler keeps its own copy of the preset.
    auto chip = std::make_unique<AppChip>(AppChip::Options{.label = preset.label,
                                                           .selected = !selection_.fixedEnd && preset == selection_,
                                                           .onTap = [this, preset] { select(preset); }});
    chips_.push_back(chip.get());
    chipRow_->append(std::move(chip));
  }
  auto custom = std::make_unique<AppChip>(AppChip::Options{
      .label = customChipLabel(), .selected = selection_.fixedEnd.has_value(), .onTap = [this] { pickCustomEnd(); }});
  chips_.push_back(custom.get());
  chipRow_->append(std::move(custom));
  chipHolder_.pack_start(*chipRow_, false, false);
  // Rebuilds after the constructor miss its `show_all`, so a new row would stay hidden without
  // this.
  chipRow_->show();
}

// Gives a position in `chips_`, where the custom chip follows the presets: with four presets they
// are 0 to 3 and a fixed end gives 4.
std::size_t ShareDeviceSheet::selectedChip() const {
  if (selection_.fixedEnd) return ShareDuration::presets().size();
  const std::vector<ShareDuration>& presets = ShareDuration::presets();
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (presets[i] == selection_) return i;
  return presets.size();
}

std::string ShareDeviceSheet::customChipLabel() const { return selection_.fixedEnd ? selection_.label : "Custom…"; }

void ShareDeviceSheet::select(ShareDuration length) {
  // The choice counts at once, before the chips are redrawn, so a send in between already uses it.
  selection_ = std::move(length);
  // Not from inside the tapped chip's own handler: the chips are rebuilt.
  postToMain(alive_.watch(), [this] { rebuildChips(); });
}

void ShareDeviceSheet::pickCustomEnd() { spawn("sharing", "share end", pickEnd(), alive_.token()); }

Task<void> ShareDeviceSheet::pickEnd() {
  const AliveWatch alive = alive_.watch();
  const std::optional<Instant> end = co_await pickShareEnd(*this);
  // `alive` is tested first because `stillOpen` uses this object, which may have gone during the
  // wait. Closing the picker without an end leaves the earlier choice in place.
  if (!alive || !stillOpen() || !end) co_return;
  select(ShareDuration::until(*end, state_.clock().now()));
}

// ---- Sending

void ShareDeviceSheet::submit() {
  // The field's own submit also lands here and does not pass through the disabled button, so a
  // second send is stopped by this check. `sent_` stops one after the invite view has taken over.
  if (busy_ || sent_) return;
  const devices::ShareRecipient checked = devices::checkShareRecipient(
      recipient_.text(), state_.account().accountNumber(), state_.account().accountEmail());
  // Nothing is marked busy on this path, so the user can correct the text and send again.
  if (!checked.recipient) {
    showError(checked.error);
    return;
  }
  // Set before `refresh`, which reads it to turn the button off, and before the spawn, so that a
  // request that ends at once is not marked busy afterwards.
  busy_ = true;
  showError(std::nullopt);
  refresh();
  if (ids_.size() > 1) {
    spawn("sharing", "share several", sendMany(*checked.recipient), alive_.token());
  } else {
    spawn("sharing", "share", sendOne(*checked.recipient), alive_.token());
  }
}

Task<void> ShareDeviceSheet::sendOne(std::string recipient) {
  const AliveWatch alive = alive_.watch();
  const std::string phoneId = ids_.front();
  std::optional<std::string> refused;
  std::optional<models::DeviceShare> share;
  try {
    // The length is read when the request is built, so a chip changed while busy counts.
    std::function<Task<models::DeviceShare>()> action = [this, phoneId, recipient]() {
      const devices::ShareRequestEnd end = devices::shareRequestEnd(selection_, state_.clock().now());
      return state_.sharing().shareDevice(phoneId, recipient, end.end, end.days);
    };
    // The request is passed as an action, so it is built when the email check calls it. An empty
    // result without an exception means no share was made.
    Task<std::optional<models::DeviceShare>> sharing = requireVerifiedEmail(*this, alive, std::move(action), "share");
    share = co_await std::move(sharing);
  } catch (const api::ApiException& error) {
    // The text is only kept here; showing it would touch the sheet before the check below knows
    // that it still exists.
    refused = devices::shareRefusedText(error, recipient);
  }
  if (!alive || !stillOpen()) co_return;
  busy_ = false;
  if (share) {
    shareCreated(std::move(*share));
    co_return;
  }
  // Reached after a refusal or when no share was made. In the second case `refused` is empty, so
  // the form simply becomes usable again without an error.
  showError(std::move(refused));
  refresh();
}

void ShareDeviceSheet::shareCreated(models::DeviceShare share) {
  // Setting `sent_` also makes `submit` return early from now on. The form is hidden and not
  // destroyed, so its members stay valid for callbacks that are still waiting.
  sent_ = std::make_unique<InviteSentSheet>(std::move(share), subject(), state_.clock().now());
  form_.hide();
  pack_start(*sent_, true, true);
  sent_->show();
}

}  // namespace zelvo::ui
