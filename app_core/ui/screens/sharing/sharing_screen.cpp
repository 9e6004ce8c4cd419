// A phone's sharing page and the options sheet of one share.
#include "ui/screens/sharing/sharing_screen.h"

#include <glibmm/main.h>

#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/reauth_sheet.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/sharing/share_device_sheet.h"
#include "ui/screens/sharing/share_lengths.h"
#include "ui/screens/sharing/sharing_text.h"
#include "ui/screens/sharing/transfer_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using devices::ShareAction;
using models::DeviceShare;
using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kCardIcon = 20;

// "Active" or "Invited": the text on its own colour at 14 %, with fully rounded ends.
std::unique_ptr<PaintedBox> sharePill(bool active) {
  const std::string text = active ? "Active" : "Invited";
  auto style = [active] {
    return AppText::bodyFace(600, 11.5, 15).withColor(active ? AppColors::online() : AppColors::textSecondary());
  };
  // The 64 by 22 here is a stand-by size: the real measure needs a pointer to the finished widget
  // for its text layout, so it is set right after construction.
  auto pill = std::make_unique<PaintedBox>(
      [](int& w, int& h) {
        w = 64;
        h = 22;
      },
      nullptr);
  PaintedBox* raw = pill.get();
  // Ten pixels on each side of the text: a text 40 wide gives a pill 60 wide. The lambdas may hold
  // the bare pointer because the pill itself owns them.
  pill->setMeasure([raw, text, style](int& w, int& h) {
    w = layoutWidth(lineLayout(*raw, text, style())) + 20;
    h = 22;
  });
  // Colours and text style are asked for at each paint and not stored, so a repaint uses the
  // colours of that moment.
  pill->setPainter([raw, text, style, active](const Cairo::RefPtr<Cairo::Context>& canvas, double width,
                                               double height) {
    cairo_t* cr = canvas->cobj();
    setSourceColor(cr, (active ? AppColors::online() : AppColors::textMuted()).withAlpha(0.14));
    roundedRectangle(cr, 0, 0, width, height, height / 2);
    cairo_fill(cr);
    auto layout = lineLayout(*raw, text, style());
    showLayout(cr, layout, (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
  });
  pill->set_valign(Gtk::ALIGN_CENTER);
  return pill;
}

// Parts go newest first: a row lets go of the pieces it borrows (kept before it) when it goes.
void retireParts(std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  std::vector<std::unique_ptr<Gtk::Widget>> old;
  // Turns the order round: label, row, group becomes group, row, label, so borrowers stand before
  // what they borrow.
  while (!parts.empty()) {
    old.push_back(std::move(parts.back()));
    parts.pop_back();
  }
  // The widgets are handed over instead of being destroyed here, since a redraw can follow from a
  // tap on one of them, such as "Try again".
  retireLater(std::move(old));
}

std::unique_ptr<Gtk::Label> note(const std::string& text) {
  auto label = std::make_unique<Gtk::Label>();
  setShareText(*label, text, AppColors::textMuted());
  label->set_margin_start(4);
  return label;
}

}  // namespace

// ---- The options sheet

ShareOptionsSheet::ShareOptionsSheet(DeviceShare share, bool fingerprintOffered, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), options_(devices::shareOptions(share, fingerprintOffered)) {
  setShareTitle(title_, share.who());
  pack_start(title_, false, false);
  setShareText(line_, devices::shareOptionsLine(share, now), AppColors::textSecondary());
  pack_start(line_, false, false);
  // The group borrows these bare pointers while `rows_` owns the rows, so the rows must outlive
  // the group.
  std::vector<Gtk::Widget*> children;
  for (const devices::ShareOption& option : options_) {
    const IconSpec* icon = &icons::clock;
    std::optional<theme::Color> color;
    switch (option.action) {
      case ShareAction::duration: icon = &icons::clock; break;
      case ShareAction::fingerprint: icon = &icons::lock; break;
      case ShareAction::link: icon = &icons::link; break;
      case ShareAction::resend: icon = &icons::bell; break;
      case ShareAction::remove:
        icon = &icons::trash;
        color = AppColors::error();
        break;
    }
    // The action is captured by value because `option` is only a loop reference, while the tap
    // comes long after the loop.
    rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = option.title,
        .subtitle = option.subtitle,
        .icon = icon,
        .onTap = [this, action = option.action] { choose(action); },
        .titleColor = color}));
    children.push_back(rows_.back().get());
  }
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children});
  group_->set_margin_top(10);
  pack_start(*group_, false, false);
  show_all();
}

// The group is taken out of the box while both still exist. Members then go in reverse order of
// declaration, so `group_` is destroyed before the `rows_` it borrows.
ShareOptionsSheet::~ShareOptionsSheet() {
  if (group_) Gtk::Box::remove(*group_);
}

// Closes the sheet with the action as its result, which is what showOptions is waiting for. A
// sheet closed in another way gives no value there.
void ShareOptionsSheet::choose(ShareAction action) { popModal(*this, action); }

// ---- The page

SharingScreen::SharingScreen(std::string phoneId) : phoneId_(std::move(phoneId)) {
  set_name("sharing-screen");
  // The app state is looked up from the widget's surroundings, so the start waits until the page
  // is shown. Later showings find `state_` set and do nothing; if the lookup failed, the next
  // showing tries again.
  signal_map().connect([this] {
    if (!state_) started();
  });
}

// Takes the header and the body's children out of their parents before their owners here let go of
// them, then drops the parts newest first, so a group or row goes before the pieces it borrows.
SharingScreen::~SharingScreen() {
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().Gtk::Box::remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

void SharingScreen::started() {
  state_ = AppScope::read(*this);
  if (!state_) return;
  // Changes only post a redraw, so a burst of them is drawn together. Those that concern other
  // phones are ignored.
  phonesWatch_ = state_->phones().changes().listen([this](const PhonesChanged& change) {
    if (change.concerns(phoneId_)) refreshSoon_.post();
  });
  // These topics touch the waiting hand-over card, which is read from the app state at each
  // redraw; the list of shares is not loaded again for them.
  sharingWatch_ = state_->sharing().changes().listen([this](const SharingChanged& change) {
    if (change.topic == SharingChanged::Topic::outgoingOffers || change.topic == SharingChanged::Topic::offered)
      refreshSoon_.post();
  });
  spawn("sharing", "shares", load(), alive_.token());
  // The fingerprint state is read after the first frame.
  Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
    if (alive) spawn("sharing", "fingerprint state", loadFingerprint(), alive_.token());
  });
}

std::string SharingScreen::phoneName() const {
  const models::CloudPhone* phone = state_ ? state_->phones().deviceOrNull(phoneId_) : nullptr;
  return phone ? phone->name : std::string();
}

bool SharingScreen::canInvite() const {
  const models::CloudPhone* phone = state_ ? state_->phones().deviceOrNull(phoneId_) : nullptr;
  // A phone missing from the list counts as not shareable, just like an expired one.
  return phone && phone->status != models::DeviceStatus::expired;
}

std::optional<std::string> SharingScreen::peopleCount() const {
  if (loading_) return std::nullopt;
  return std::to_string(shares_.size());
}

bool SharingScreen::fingerprintOffered(const DeviceShare& share) const {
  return devices::offersFingerprint(fingerprint_, share);
}

// The pointer leads into `shares_` and is good only until the list is replaced or a share is
// erased. Do not hold it across a `co_await`: copy the share, or look it up again by id as the
// actions below do.
DeviceShare* SharingScreen::listed(const std::string& shareId) {
  for (DeviceShare& share : shares_)
    if (share.id == shareId) return &share;
  return nullptr;
}

void SharingScreen::fail(const std::string& text) {
  Toast::show(*this, text, Toast::warning());
}

// ---- Loading

Task<void> SharingScreen::load() {
  const AliveWatch alive = alive_.watch();
  if (!state_) co_return;
  // The loading state is set and drawn before the request, so a retry replaces the old error with
  // the spinner at once.
  loading_ = true;
  error_.reset();
  refresh();
  try {
    Task<std::optional<std::vector<DeviceShare>>> reading = state_->sharing().loadShares(phoneId_);
    std::optional<std::vector<DeviceShare>> read = co_await std::move(reading);
    if (!alive) co_return;
    loading_ = false;
    // No value means that sharing is not supported here, while an empty list means that nobody has
    // a share yet; the page has a different text for each.
    unsupported_ = !read;
    shares_ = read ? devices::shownShares(std::move(*read)) : std::vector<DeviceShare>{};
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    loading_ = false;
    // The shares of an earlier load stay in `shares_`, but refresh checks for an error first and
    // shows it in place of the rows.
    error_ = error.message();
  }
  refresh();
}

Task<void> SharingScreen::loadFingerprint() {
  const AliveWatch alive = alive_.watch();
  if (!state_) co_return;
  try {
    Task<api::ApiBiometricState> reading = state_->viewerSupport().loadFingerprint(phoneId_);
    const api::ApiBiometricState read = co_await std::move(reading);
    if (!alive) co_return;
    // Until this is set, `fingerprint_` has no value, and fingerprintOffered passes that on as it
    // is. The redraw brings the enlarged or reduced choice into the next options sheet.
    fingerprint_ = devices::FingerprintFacts{.available = read.available(), .enabled = read.enabled()};
    refresh();
  } catch (const api::ApiException&) {
    // Only the fingerprint row stays hidden.
  }
}

// ---- Drawing

void SharingScreen::refresh() {
  // This draw covers whatever a posted one would show, so the waiting one is dropped.
  refreshSoon_.cancel();
  // `gone_` makes leaving a one-time step: once the phone was missing, no later change draws the
  // page or starts leaving again.
  if (!state_ || gone_) return;
  Gtk::Box& sections = body();
  // The children are unpacked before the parts are retired, so the body holds no widget that is on
  // its way out. `parts_` owns them; the body only shows them.
  for (Gtk::Widget* child : sections.get_children()) sections.Gtk::Box::remove(*child);
  retireParts(parts_);
  // A bare pointer into the parts just retired, so it is cleared here and set again only if the
  // button is built.
  invite_ = nullptr;
  hasCard_ = false;

  const models::CloudPhone* phone = state_->phones().deviceOrNull(phoneId_);
  if (!phone) {
    gone_ = true;
    leaveGonePhone(*this, *state_, phoneId_);
    return;
  }
  // Takes ownership and gives back a bare pointer for packing. A piece must be kept before the row
  // or group that borrows it, because retireParts relies on this order.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget* {
    Gtk::Widget* raw = part.get();
    parts_.push_back(std::move(part));
    return raw;
  };
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top = 0) -> Gtk::Widget& {
    Gtk::Widget& made = *keep(std::move(part));
    made.set_margin_top(top);
    sections.pack_start(made, false, false);
    return made;
  };

  auto header = std::make_unique<ScreenHeader>(
      ScreenHeader::Options{.title = "Sharing", .subtitle = phone->name, .onBack = [this] {
                              if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
                            }});
  // The new header is put in place before the old one is retired, so the page does not point at a
  // header that is going away.
  setHeader(header.get());
  if (header_) {
    std::vector<std::unique_ptr<Gtk::Widget>> gone;
    gone.push_back(std::move(header_));
    retireLater(std::move(gone));
  }
  header_ = std::move(header);

  // From here on, the order of the `add` calls is the order on the page, and the number beside
  // each part is the gap above it.
  auto help = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "How sharing works", .url = Site::kbArticle("share-a-phone")});
  help->set_halign(Gtk::ALIGN_START);
  help->set_margin_start(4);
  add(std::move(help), 4);

  const Instant now = state_->clock().now();
  if (const std::optional<models::OwnershipTransfer> offer = state_->sharing().outgoingOffer(phoneId_)) {
    hasCard_ = true;
    add(std::make_unique<OutgoingTransferCard>(*offer, now), 16);
  }

  // The explanation card: the two-person icon beside the text.
  auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto icon = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = kCardIcon; },
                                           [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                             paintIconAt(canvas, icons::people, AppColors::accent(), 0, 0, kCardIcon);
                                           });
  icon->set_valign(Gtk::ALIGN_START);
  auto text = std::make_unique<Gtk::Label>();
  setShareText(*text, std::string(devices::kSharingExplanation), AppColors::textSecondary());
  line->pack_start(*keep(std::move(icon)), false, false);
  line->pack_start(*keep(std::move(text)), true, true);
  line->set_margin_start(16);
  line->set_margin_end(16);
  line->set_margin_top(14);
  line->set_margin_bottom(14);
  // The icon and the text are kept first, then the line around them, then the group around the
  // line: the innermost piece is the oldest in `parts_`.
  Gtk::Widget* inside = keep(std::move(line));
  add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {inside}}), 16);

  // An expired phone still gets the button, but disabled, and the renewal line below tells why.
  // Only missing support leaves the button out, and `invite_` then stays null.
  if (!unsupported_) {
    const bool enabled = canInvite();
    auto button = std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = "Share with someone", .onPressed = [this] { invite(); }, .icon = &icons::plusSign, .expand = true,
        .enabled = enabled});
    invite_ = &add(std::move(button), 16);
  }
  if (phone->status == models::DeviceStatus::expired) {
    auto renew = std::make_unique<Gtk::Label>();
    setShareText(*renew, std::string(devices::kRenewToShare), AppColors::error());
    renew->set_margin_start(4);
    add(std::move(renew), 8);
  }

  // Stays null while loading, so the section label is built without a count. Otherwise the count
  // is kept before the label that borrows it.
  Gtk::Widget* count = nullptr;
  if (const std::optional<std::string> counted = peopleCount()) {
    auto label = std::make_unique<Gtk::Label>(*counted);
    applyTextStyle(*label, AppText::bodyFace(500, 12, 16, {.color = AppColors::textMuted(), .tabular = true}));
    count = keep(std::move(label));
  }
  add(std::make_unique<SectionLabel>("People", SectionLabel::Padding{.left = 4, .top = 24, .bottom = 10}, count));

  // The first case that fits wins, so the order matters: loading hides both an old error and old
  // rows, and an error hides the rows and the empty text.
  if (unsupported_) {
    add(note(std::string(devices::kSharingUnsupported)));
  } else if (loading_) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 20});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    add(std::move(spinner), 20);
  } else if (error_) {
    add(note(*error_));
    auto retry = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "Try again", .onTap = [this] { spawn("sharing", "shares", load(), alive_.token()); }});
    retry->set_halign(Gtk::ALIGN_START);
    add(std::move(retry), 6);
  } else if (shares_.empty()) {
    add(note(std::string(devices::kSharingEmpty)));
  } else {
    std::vector<Gtk::Widget*> rows;
    // Each row carries the share's id and not a reference, as `shares_` may have been replaced by
    // the time of the tap; the id is then looked up again.
    for (const DeviceShare& share : shares_) {
      Gtk::Widget* pill = keep(sharePill(share.status == models::ShareStatus::active));
      rows.push_back(keep(std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = share.who(),
          .subtitle = devices::shareRowSubtitle(share, now),
          .trailing = pill,
          .onTap = [this, id = share.id] { options(id); },
          .chevron = true})));
    }
    add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(rows)}));
  }
  // GTK 3 widgets start hidden, and the parts were all built anew.
  sections.show_all();
}

// ---- Inviting

void SharingScreen::invite() {
  // Asked again at the tap, since the phone may have expired or left the list after the button was
  // drawn.
  if (!canInvite()) return;
  spawn("sharing", "invite", inviteFlow(), alive_.token());
}

Task<void> SharingScreen::inviteFlow() {
  const AliveWatch alive = alive_.watch();
  const std::optional<DeviceShare> made = co_await showShareDeviceSheet(*this, phoneId_);
  // The result only tells that something was shared; the list itself is read again from the
  // service. A page that is alive but not shown skips this.
  if (made && alive && get_mapped()) co_await load();
}

// ---- A share's options

void SharingScreen::options(const std::string& shareId) {
  spawn("sharing", "share options", showOptions(shareId), alive_.token());
}

Task<void> SharingScreen::showOptions(std::string shareId) {
  const AliveWatch alive = alive_.watch();
  const DeviceShare* share = listed(shareId);
  if (!share || !state_) co_return;
  // A copy, because the list may change while the sheet is open and a pointer into it would then
  // lead nowhere.
  const DeviceShare shown = *share;
  const bool offered = fingerprintOffered(shown);
  const Instant now = state_->clock().now();
  // The builder borrows the locals above, which stay in this coroutine's frame until the sheet has
  // closed.
  auto closed = showAppSheet<ShareAction>(*this, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ShareOptionsSheet>(shown, offered, now));
  });
  const std::optional<ShareAction> action = co_await std::move(closed);
  if (!action || !alive || !get_mapped()) co_return;
  // Passes the id and not the copy, so `act` works on the share as it is listed now and does
  // nothing if it has gone meanwhile.
  co_await act(shareId, *action);
}

Task<void> SharingScreen::act(std::string shareId, ShareAction action) {
  const DeviceShare* share = listed(shareId);
  if (!share || !state_) co_return;
  // The actions that take a share get it by value: each waits for a sheet or the service, and the
  // listed one may move or vanish during that time.
  switch (action) {
    case ShareAction::duration: co_await changeLength(*share); break;
    case ShareAction::fingerprint: co_await setFingerprint(*share); break;
    case ShareAction::link: co_await sendInviteLink(*this, phoneName(), share->inviteUrl); break;
    case ShareAction::resend: co_await resend(*share); break;
    case ShareAction::remove: co_await removeShare(*share); break;
  }
}

Task<void> SharingScreen::changeLength(DeviceShare share) {
  const AliveWatch alive = alive_.watch();
  const std::optional<devices::ShareDuration> length = co_await pickShareDuration(*this);
  // Stops when the picker gave no length, and also when the page was destroyed or hidden while it
  // was open.
  if (!length || !alive || !get_mapped()) co_return;
  // Days travel as days; an hour length or a fixed end as the instant it comes to now.
  const std::optional<Instant> end =
      length->hours || length->fixedEnd ? length->endFrom(state_->clock().now()) : std::nullopt;
  // After the request exactly one of these has a value, so `answer` may be read without a check
  // once a refusal is ruled out. Both stand outside the `try` so that success and failure pass the
  // same check of the page.
  std::optional<DeviceShare> answer;
  std::optional<std::string> refused;
  try {
    Task<DeviceShare> updating = state_->sharing().updateShare(phoneId_, share.id, end, length->days);
    answer = co_await std::move(updating);
  } catch (const api::ApiException& error) {
    refused = error.message();
  }
  if (!alive || !get_mapped()) co_return;
  if (refused) {
    fail(*refused);
    co_return;
  }
  // Only the two fields this change concerns are taken from the answer. The share is looked up
  // again, since the list may have been reloaded during the request.
  if (DeviceShare* kept = listed(share.id)) {
    kept->expiresAt = answer->expiresAt;
    kept->status = answer->status;
  }
  refresh();
  Toast::show(*this, devices::shareLengthToast(*length), {.accent = AppColors::accent(), .icon = &icons::people});
}

Task<void> SharingScreen::setFingerprint(DeviceShare share) {
  const AliveWatch alive = alive_.watch();
  const bool allow = !share.allowBiometric;
  // Only allowing needs a confirmation; taking the permission back goes straight to the service.
  if (allow) {
    ConfirmationOptions options;
    options.icon = &icons::lock;
    Future<bool> asked = showConfirmationSheet(*this, "Let them confirm fingerprints?",
                                               devices::allowFingerprintMessage(share), "Allow", std::move(options));
    const bool yes = co_await asked;
    if (!yes || !alive || !get_mapped()) co_return;
  }
  std::optional<DeviceShare> answer;
  std::optional<api::ApiException> refused;
  try {
    // The first request carries no proof. The service decides whether one is needed, and that
    // refusal leads to the sheet below instead of to an error.
    Task<DeviceShare> setting = state_->sharing().setShareFingerprint(phoneId_, share.id, allow, {});
    answer = co_await std::move(setting);
  } catch (const api::ApiException& error) {
    refused = error;
  }
  if (!alive || !get_mapped()) co_return;
  if (refused) {
    if (!refused->isReauthRequired()) {
      fail(devices::fingerprintRefusedText(*refused));
      co_return;
    }
    const bool hasPassword = state_->account().hasPassword();
    // With neither a password nor a second factor there is nothing to ask for in the sheet, so the
    // user is told to sign in again.
    if (!hasPassword && !state_->account().twoFactorEnabled()) {
      fail(std::string(devices::kSignInAgainToAllow));
      co_return;
    }
    // Copies for the retry, which then works without the page: it may run while the sheet is open,
    // and the page could be destroyed meanwhile.
    AppState* state = state_;
    const std::string phoneId = phoneId_;
    const std::string shareId = share.id;
    std::function<Task<DeviceShare>(std::optional<std::string>, std::optional<std::string>)> retry =
        [state, phoneId, shareId](std::optional<std::string> password, std::optional<std::string> code) {
          return state->sharing().setShareFingerprint(phoneId, shareId, true,
                                                      {.password = std::move(password), .code = std::move(code)});
        };
    Task<std::optional<DeviceShare>> proving =
        showReauthSheet<DeviceShare>(*this, *state_, devices::reauthReason(hasPassword), std::move(retry));
    answer = co_await std::move(proving);
    // No answer means that the sheet closed without a proven request, so the listed share stays as
    // it was and no toast is shown.
    if (!answer || !alive || !get_mapped()) co_return;
  }
  // The value comes from the service's answer and not from what was asked for, and the toast below
  // follows the same answer.
  if (DeviceShare* kept = listed(share.id)) kept->allowBiometric = answer->allowBiometric;
  refresh();
  if (answer->allowBiometric) {
    Toast::show(*this, devices::fingerprintToast(true, phoneName()),
                {.accent = AppColors::accent(), .icon = &icons::lock});
  } else {
    Toast::show(*this, devices::fingerprintToast(false, phoneName()), {.icon = &icons::lock});
  }
}

// Changes nothing in the list, so there is no redraw: the outcome is just a toast, either the
// refusal or the confirmation.
Task<void> SharingScreen::resend(DeviceShare share) {
  const AliveWatch alive = alive_.watch();
  std::optional<std::string> refused;
  try {
    Task<void> sending = state_->sharing().resendShareInvite(phoneId_, share.id);
    co_await std::move(sending);
  } catch (const api::ApiException& error) {
    refused = devices::resendRefusedText(error);
  }
  if (!alive || !get_mapped()) co_return;
  if (refused) {
    fail(*refused);
  } else {
    Toast::show(*this, "Invite sent again to " + share.who(), {.accent = AppColors::accent(), .icon = &icons::people});
  }
}

Task<void> SharingScreen::removeShare(DeviceShare share) {
  const AliveWatch alive = alive_.watch();
  ConfirmationOptions options;
  options.destructive = true;
  options.icon = &icons::people;
  Future<bool> asked = showConfirmationSheet(*this, devices::removeShareTitle(share),
                                             devices::removeShareMessage(share, phoneName()), "Remove access",
                                             std::move(options));
  // Waits for the answer before anything is sent; a "no" leaves the share untouched.
  const bool yes = co_await asked;
  if (!yes || !alive || !get_mapped()) co_return;
  std::optional<std::string> refused;
  try {
    Task<void> revoking = state_->sharing().revokeShare(phoneId_, share.id);
    co_await std::move(revoking);
  } catch (const api::ApiException& error) {
    refused = error.message();
  }
  if (!alive || !get_mapped()) co_return;
  if (refused) {
    fail(*refused);
    co_return;
  }
  // The row goes only after the service has accepted, and without loading the list again. `share`
  // is this coroutine's own copy, so the comparison and the toast below can use it while the
  // listed one is erased.
  std::erase_if(shares_, [&](const DeviceShare& listedShare) { return listedShare.id == share.id; });
  refresh();
  Toast::show(*this, devices::removedShareToast(share), {.icon = &icons::people});
}

}  // namespace zelvo::ui
