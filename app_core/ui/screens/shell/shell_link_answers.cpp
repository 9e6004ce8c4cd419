// Invitations and ownership offers answered from the links of their mails.
#include "ui/screens/shell/shell_link_answers.h"

#include <optional>
#include <utility>

#include "core/api/api_exception.h"
#include "core/devices/answer_words.h"
#include "core/shell/link_answers.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/runtime/clock_scope.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using shell::LinkAnswerKind;

// Checked after a wait before context or the callbacks are used: context is a raw pointer and does
// not keep the widget alive.
bool standing(const LinkAnswerShell& shell) { return !shell.alive.expired() && shell.context; }

// Callers check standing first, since both the callback and the toast need a live shell.
void warn(const LinkAnswerShell& shell, const std::string& text) {
  shell.toPhones();
  Toast::show(*shell.context, text, Toast::warning());
}

// What an answer runs: accepting gives the phone id and, for an offer, its note.
struct Answered {
  std::optional<std::string> phoneId;
  std::string note;
};

// Empty means nothing is left to tell: the person backed out, the shell is gone, or the refusal
// has already been shown. The shell and id are held by the coroutine frame, while state is a
// reference and must outlive the run.
Task<std::optional<Answered>> runAnswer(LinkAnswerShell shell, AppState& state, LinkAnswerKind kind, std::string id,
                                        bool accept) {
  // Only a decline asks here; for an acceptance the callers have already asked, so another sheet
  // would ask twice.
  if (!accept) {
    ConfirmationOptions options{.destructive = true, .icon = &icons::people};
    Future<bool> asked =
        showConfirmationSheet(*shell.context, shell::declineTitle(kind), shell::declineMessage(kind), "Decline", options);
    const bool yes = co_await asked;
    if (!yes || !standing(shell)) co_return std::nullopt;
  }
  Answered answered;
  try {
    if (kind == LinkAnswerKind::invitation) {
      if (accept) {
        answered.phoneId = co_await state.sharing().acceptInvitation(id);
      } else {
        co_await state.sharing().declineInvitation(id);
      }
    } else if (accept) {
      SharingStore::AcceptedOffer offer = co_await state.sharing().acceptOwnershipOffer(id);
      answered = {std::move(offer.phoneId), std::move(offer.note)};
    } else {
      co_await state.sharing().declineOwnership(id);
    }
  } catch (const api::ApiException& error) {
    // Only ApiException becomes a toast; other exceptions pass up through the awaiting tasks.
    if (standing(shell)) warn(shell, shell::refusedText(kind, error));
    co_return std::nullopt;
  }
  // The answer has gone through by now; a closed shell only means it is not announced.
  if (!standing(shell)) co_return std::nullopt;
  co_return answered;
}

// Expects a standing shell, which runAnswer has checked just before giving its result.
Task<void> finishAnswer(LinkAnswerShell shell, AppState& state, LinkAnswerKind kind, bool accept,
                        Answered answered, std::optional<std::string> fallbackName) {
  if (!accept) {
    shell.toPhones();
    Toast::show(*shell.context, "Declined", {.icon = &icons::checkMark});
    co_return;
  }
  // The name is the list's own if the phone is already there, else the one from the invitation or
  // offer, else the general wording. For an unlisted phone with the fallback "Work", the toast is
  // worded with "Work".
  std::string name = fallbackName.value_or("The phone");
  if (answered.phoneId) {
    if (const models::CloudPhone* phone = state.phones().deviceOrNull(*answered.phoneId)) name = phone->name;
  }
  Toast::show(*shell.context, shell::acceptedText(kind, name, answered.note), {.icon = &icons::people});
  if (answered.phoneId) {
    // The toast comes before this wait, so the outcome is told even if reading the phone is slow.
    // The phone is looked up again afterwards, as it may not have been listed the first time.
    const bool known = co_await state.phones().ensureDevice(*answered.phoneId);
    if (!standing(shell)) co_return;
    if (const models::CloudPhone* phone = known ? state.phones().deviceOrNull(*answered.phoneId) : nullptr) {
      shell.showDevice(*phone);
      co_return;
    }
  }
  // Reached when no phone id came back or the phone could not be found.
  shell.toPhones();
}

}  // namespace

Task<void> answerInvitationFromLink(LinkAnswerShell shell, AppState& state, std::string shareId, bool accept) {
  // Copied before the first wait; it stays empty if the invitation is not in the loaded list, and
  // the flow goes on without a name.
  std::optional<std::string> fallbackName;
  for (const models::ShareInvitation& invitation : state.sharing().invitations()) {
    if (invitation.id == shareId) fallbackName = invitation.deviceName;
  }
  if (accept) {
    // The link may come from any page: the person says yes first, as for a phone handed over.
    Future<bool> asked =
        showConfirmationSheet(*shell.context, shell::acceptShareTitle(), shell::acceptShareMessage(fallbackName),
                              "Accept", {.icon = &icons::people});
    const bool yes = co_await asked;
    if (!yes || !standing(shell)) co_return;
  }
  Task<std::optional<Answered>> answering = runAnswer(shell, state, LinkAnswerKind::invitation, shareId, accept);
  std::optional<Answered> answered = co_await std::move(answering);
  if (!answered) co_return;
  Task<void> finishing =
      finishAnswer(shell, state, LinkAnswerKind::invitation, accept, std::move(*answered), std::move(fallbackName));
  co_await std::move(finishing);
}

Task<void> answerOfferFromLink(LinkAnswerShell shell, AppState& state, std::string transferId, bool accept) {
  // Gives a copy, so the offer shown and named later does not hang on a list that may change
  // during the waits.
  auto find = [&state, &transferId]() -> std::optional<models::OwnershipTransfer> {
    for (const models::OwnershipTransfer& offer : state.sharing().ownershipOffers()) {
      if (offer.id == transferId) return offer;
    }
    return std::nullopt;
  };
  std::optional<models::OwnershipTransfer> offer = find();
  // A decline needs neither the offer nor a reload: it goes out by id alone.
  if (accept) {
    if (!offer) {
      co_await state.sharing().loadOwnershipOffers();
      if (!standing(shell)) co_return;
      offer = find();
    }
    if (!offer) {
      warn(shell, "That offer isn't open for this account");
      co_return;
    }
    Future<bool> asked = confirmTakingPhone(*shell.context, *offer);
    const bool yes = co_await asked;
    if (!yes || !standing(shell)) co_return;
  }
  std::optional<std::string> fallbackName;
  if (offer) fallbackName = offer->deviceName;
  Task<std::optional<Answered>> answering = runAnswer(shell, state, LinkAnswerKind::offer, transferId, accept);
  std::optional<Answered> answered = co_await std::move(answering);
  if (!answered) co_return;
  Task<void> finishing =
      finishAnswer(shell, state, LinkAnswerKind::offer, accept, std::move(*answered), std::move(fallbackName));
  co_await std::move(finishing);
}

Future<bool> confirmTakingPhone(Gtk::Widget& context, const models::OwnershipTransfer& offer) {
  std::string message = devices::handOverLine(offer);
  message +=
      " Its data comes with it, as they left it: its files, its apps and everything signed in on it become yours.";
  // Added when carry is absent or has no shareBack; with shareBack set the sentence is left out.
  if (!offer.carry || !offer.carry->shareBack) message += " They lose all access.";
  message +=
      "\n\nThis cannot be undone from your side: only a transfer back would return it.\n\nAuto-renew is off, so add "
      "money before the term ends to keep it.";
  ConfirmationOptions options{.icon = &icons::phone};
  // An empty carry note leaves the options' note untouched; the secondary colour is set only when
  // offerKeepsAccess is false.
  if (std::string note = devices::carryNote(offer, clockOf(context).now()); !note.empty()) {
    options.note = std::move(note);
    if (!devices::offerKeepsAccess(offer)) options.noteColor = theme::AppColors::textSecondary();
  }
  return showConfirmationSheet(context, "Take " + offer.deviceName + "?", std::move(message), "Take the phone",
                               options);
}

}  // namespace zelvo::ui
