// The banners above the phone list that answer a share invitation or an ownership offer to this account.
#include "ui/screens/sharing/answer_banners.h"

#include <atkmm/object.h>

#include <utility>

#include "core/api/api_exception.h"
#include "core/devices/answer_words.h"
#include "core/devices/phone_words.h"
#include "core/platform/site.h"
#include "core/shell/link_answers.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/shell/shell_link_answers.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Draws the card both banners share and carries Accept or Decline from a press to the sharing
// store. A press calls the virtual `answer`, which reads the app state and spawns a coroutine that
// holds its own copy of the invitation or offer. The coroutine awaits the store, shows a toast for
// an acceptance or an API refusal, and clears the busy mark through `done` if the banner still
// exists. The busy mark is set before the request starts; accepting an offer asks a question
// first, so there it is set only after a yes.
constexpr double kBannerIconSize = 20;

// GTK applies a line limit only to a label that both wraps and ellipsizes, so the two go together
// here. With `lines` at 3 the text wraps onto up to three lines and the last is cut with an
// ellipsis if more is left; with 1 the label does not wrap and is cut on its single line.
void setLine(Gtk::Label& label, const std::string& text, const theme::TextStyle& style, int lines) {
  label.set_text(text);  // plain text, never markup
  label.set_xalign(0);
  label.set_ellipsize(Pango::ELLIPSIZE_END);
  if (lines > 1) {
    label.set_line_wrap(true);
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label.set_lines(lines);
  }
  applyTextStyle(label, style);
}

// A null `layer` fails the cast too, so the warning is dropped when there is no layer left to show
// it on.
void warn(Gtk::Widget* layer, const std::string& text) {
  if (auto* host = dynamic_cast<OverlayHost*>(layer)) {
    Toast::showIn(*host, text, Toast::warning());
  }
}

// The answer goes to the service; the toasts go to the window's layer taken first, since the banner leaves as soon
// as the answer is settled.
Task<void> answerInvitation(Gtk::Widget& banner, AppState& state, models::ShareInvitation invitation, bool accept,
                            std::function<void()> done) {
  // Both watches are taken before the first wait: the banner may be destroyed while the request
  // runs, and after that `banner` must not be used.
  const WidgetWatch watch(&banner);
  const WidgetWatch layer(OverlayHost::of(banner));
  try {
    if (accept) {
      Task<std::optional<std::string>> accepting = state.sharing().acceptInvitation(invitation.id);
      co_await std::move(accepting);
      if (auto* host = dynamic_cast<OverlayHost*>(layer.get())) {
        Toast::showIn(*host, shell::acceptedText(shell::LinkAnswerKind::invitation, invitation.deviceName),
                      {.icon = &icons::people});
      }
    } else {
      Task<void> declining = state.sharing().declineInvitation(invitation.id);
      co_await std::move(declining);
    }
  } catch (const api::ApiException& error) {
    // A refusal is handled here and control goes on to the last line, so the buttons come back on
    // and the user can answer again.
    warn(layer.get(), devices::invitationRefusedText(error));
  } catch (...) {
    // Other errors are passed on, but the busy mark is cleared first, or a banner still on screen
    // would keep both buttons off.
    if (watch.get()) done();
    throw;
  }
  if (watch.get()) done();
}

// Takes the same course as `answerInvitation`, but the note that comes back with an accepted offer
// goes into the toast, and a refusal is shown in the error's own message.
Task<void> answerOffer(Gtk::Widget& banner, AppState& state, models::OwnershipTransfer offer, bool accept,
                       std::function<void()> done) {
  const WidgetWatch watch(&banner);
  const WidgetWatch layer(OverlayHost::of(banner));
  try {
    if (accept) {
      Task<SharingStore::AcceptedOffer> accepting = state.sharing().acceptOwnershipOffer(offer.id);
      const SharingStore::AcceptedOffer accepted = co_await std::move(accepting);
      if (auto* host = dynamic_cast<OverlayHost*>(layer.get())) {
        Toast::showIn(*host, shell::acceptedText(shell::LinkAnswerKind::offer, offer.deviceName, accepted.note));
      }
    } else {
      Task<void> declining = state.sharing().declineOwnership(offer.id);
      co_await std::move(declining);
    }
  } catch (const api::ApiException& error) {
    warn(layer.get(), error.message());
  } catch (...) {
    if (watch.get()) done();
    throw;
  }
  if (watch.get()) done();
}

}  // namespace

// ---- AnswerBanner

AnswerBanner::AnswerBanner(const IconSpec& icon, const std::string& accessibleName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      icon_(icon),
      iconBox_([](int& w, int& h) { w = h = static_cast<int>(kBannerIconSize); },
               [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                 // `icon_` is a reference read at each paint, so the icon given to the constructor
                 // must outlive the banner.
                 paintIconAt(canvas, icon_, AppColors::accent(), 0, 0, kBannerIconSize);
               }) {
  set_app_paintable(true);
  set_margin_start(0);
  row_.set_margin_start(16);
  row_.set_margin_end(16);
  row_.set_margin_top(14);
  iconBox_.set_valign(Gtk::ALIGN_START);
  row_.pack_start(iconBox_, false, false);
  row_.pack_start(lines_, true, true);
  pack_start(row_, false, false);
  decline_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{.label = "Decline",
                                                                        .onPressed =
                                                                            [this] {
                                                                              // Checked besides the insensitive state that
                                                                              // `setBusy` gives the button, so a press that still
                                                                              // gets through cannot send a second answer.
                                                                              if (!busy_) answer(false);
                                                                            },
                                                                        .height = 40,
                                                                        .expand = true});
  accept_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Accept",
                                                                   .onPressed =
                                                                       [this] {
                                                                         if (!busy_) answer(true);
                                                                       },
                                                                   .height = 40,
                                                                   .radius = 14,
                                                                   .expand = true});
  buttons_.set_homogeneous(true);
  buttons_.set_margin_start(16);
  buttons_.set_margin_end(16);
  buttons_.set_margin_bottom(14);
  buttons_.pack_start(*decline_, true, true);
  buttons_.pack_start(*accept_, true, true);
  // Packed from the end so the buttons stay at the bottom, although derived constructors add their
  // widgets later through `addBelow`.
  pack_end(buttons_, false, false);
  if (auto accessible = get_accessible()) {
    accessible->set_name(accessibleName);
    accessible->set_role(Atk::ROLE_PANEL);
  }
}

AnswerBanner::~AnswerBanner() = default;

void AnswerBanner::addBelow(Gtk::Widget& widget) {
  // Lines the widget up with the text column above: 16 of row margin, 20 of icon and 12 of row
  // spacing make 48.
  widget.set_margin_start(16 + static_cast<int>(kBannerIconSize) + 12);
  widget.set_margin_end(16);
  pack_start(widget, false, false);
}

void AnswerBanner::setBusy(bool busy) {
  busy_ = busy;
  decline_->set_sensitive(!busy);
  // This is a fresh set of options, so a field left out would fall back to its default. Label,
  // handler, height, radius and expansion must therefore match those in the constructor, or the
  // button would change its look after the first answer.
  accept_->setOptions({.label = "Accept",
                       .onPressed =
                           [this] {
                             if (!busy_) answer(true);
                           },
                       .height = 40,
                       .radius = 14,
                       .expand = true,
                       .enabled = !busy});
}

bool AnswerBanner::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  setSourceColor(cr, AppColors::accentTint());
  roundedRectangle(cr, 0, 0, width, height, 16);
  cairo_fill(cr);
  setSourceColor(cr, AppColors::accent().withAlpha(0.25));
  cairo_set_line_width(cr, 1);
  // A one-pixel stroke is centred on its path, so the path is moved in by half a pixel to stay
  // sharp and inside the card: at width 300 it runs from 0.5 to 299.5. The radius shrinks by the
  // same half, from 16 to 15.5, to follow the fill's corner.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 15.5);
  cairo_stroke(cr);
  // The base class draws the children, so it comes last; called earlier, the tint would cover
  // them.
  return Gtk::Box::on_draw(canvas);
}

// ---- InvitationBanner

InvitationBanner::InvitationBanner(models::ShareInvitation invitation, Instant now)
    : AnswerBanner(icons::people, invitation.deviceName + " was shared with you"), invitation_(std::move(invitation)) {
  // The parameter has been moved from by now, so the text comes from `invitation_`. The base could
  // still read the parameter, because bases are initialised before members.
  setLine(title_, invitation_.deviceName + " was shared with you",
          AppText::bodyFace(600, 13.5, 18).withColor(AppColors::textPrimary()), 1);
  setLine(until_, devices::shareUntil(invitation_.expiresAt, now),
          AppText::bodyFace(400, 12, 16).withColor(AppColors::textMuted()), 1);
  lines().pack_start(title_, false, false);
  lines().pack_start(until_, false, false);
  help_ = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "What accepting a share means", .url = Site::kbArticle("accept-a-share")});
  help_->set_halign(Gtk::ALIGN_START);
  addBelow(*help_);
  show_all_children();
}

InvitationBanner::~InvitationBanner() = default;

void InvitationBanner::answer(bool accept) {
  AppState* state = AppScope::read(*this);
  // Leaving before `setBusy` matters: with no coroutine to call `done`, the buttons would stay
  // off.
  if (!state) return;
  // Set before the spawn, so that an answer settled at once clears the mark after it was set and
  // not before.
  setBusy(true);
  spawn("sharing", accept ? "accept invitation" : "decline invitation",
        answerInvitation(*this, *state, invitation_, accept, [this] { setBusy(false); }), state->scope().token());
}

// ---- TransferBanner

TransferBanner::TransferBanner(models::OwnershipTransfer offer, Instant now)
    : AnswerBanner(icons::phone, devices::offerHeadline(offer)), offer_(std::move(offer)) {
  setLine(headline_, devices::offerHeadline(offer_),
          AppText::bodyFace(600, 13.5, 18).withColor(AppColors::textPrimary()), 2);
  lines().pack_start(headline_, false, false);
  // With no facts the label is left out of the column, so it adds neither an empty line nor the
  // column's spacing.
  if (const std::string facts = devices::offerFacts(offer_, now); !facts.empty()) {
    setLine(facts_, facts, AppText::bodyFace(400, 12, 16).withColor(AppColors::textMuted()), 2);
    lines().pack_start(facts_, false, false);
  }
  if (!offer_.message.empty()) {
    setLine(message_, "\u201C" + offer_.message + "\u201D",
            AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textSecondary()), 3);
    lines().pack_start(message_, false, false);
  }
  // The same access line is shown in both cases; only its colour tells an offer that keeps access
  // from one that does not.
  const bool warns = devices::offerKeepsAccess(offer_);
  setLine(access_, devices::accessLine(offer_, now),
          AppText::bodyFace(400, 12, 16).withColor(warns ? AppColors::warning() : AppColors::textMuted()), 3);
  addBelow(access_);
  show_all_children();
}

TransferBanner::~TransferBanner() = default;

void TransferBanner::answer(bool accept) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  if (!accept) {
    setBusy(true);
    spawn("sharing", "decline offer", answerOffer(*this, *state, offer_, false, [this] { setBusy(false); }),
          state->scope().token());
    return;
  }
  // Taking a phone over is asked first; nothing is sent when the user says no or the banner went meanwhile.
  auto confirmThenAccept = [](TransferBanner& banner, AppState& state) -> Task<void> {
    // The lambda captures nothing and takes what it needs as parameters, since a coroutine's
    // captures live in the lambda object, and that is gone once `answer` returns.
    const WidgetWatch watch(&banner);
    Future<bool> asked = confirmTakingPhone(banner, banner.offer_);
    const bool yes = co_await asked;
    // The buttons stay on while the question is open, so another answer may have started
    // meanwhile; `busy` catches that. The watch is tested first because `busy` reads the banner.
    if (!yes || !watch.shown() || banner.busy()) co_return;
    banner.setBusy(true);
    // The banner is captured by reference, which holds because `answerOffer` calls `done` only
    // while its own watch still finds the banner.
    Task<void> answering = answerOffer(banner, state, banner.offer_, true, [&banner] { banner.setBusy(false); });
    co_await std::move(answering);
  };
  spawn("sharing", "accept offer", confirmThenAccept(*this, *state), state->scope().token());
}

}  // namespace zelvo::ui
