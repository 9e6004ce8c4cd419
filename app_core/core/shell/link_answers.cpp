/*
 * Words what the user reads when answering a link from a mail: the sheets shown before the answer,
 * and the toasts after it. The functions keep no state and build their text from their arguments
 * alone.
 */
#include "core/shell/link_answers.h"

namespace zelvo::shell {

std::string declineTitle(LinkAnswerKind kind) {
  return kind == LinkAnswerKind::invitation ? "Decline this share?" : "Decline this transfer?";
}

std::string declineMessage(LinkAnswerKind kind) {
  return kind == LinkAnswerKind::invitation
             ? "The phone stays with its owner. They can share it again later."
             : "The phone stays with the person offering it. They can offer it again later.";
}

std::string acceptShareTitle() { return "Accept this share?"; }

std::string acceptShareMessage(const std::optional<std::string>& phoneName) {
  // Without a known name the sentence still reads whole: "The phone joins your phones while its
  // owner shares it."
  return phoneName.value_or("The phone") +
         " joins your phones while its owner shares it. Accept only a share you were expecting.";
}

std::string acceptedText(LinkAnswerKind kind, const std::string& phoneName, const std::string& note) {
  if (kind == LinkAnswerKind::invitation) return phoneName + " is now one of your phones";
  // The note is used for an offer alone; an invitation has already returned and ignores it.
  return note.empty() ? phoneName + " is yours" : note;
}

std::string refusedText(LinkAnswerKind kind, const api::ApiException& error) {
  // These checks come first so that an expired or answered invitation keeps its exact reason even
  // when the error's status is 403.
  if (kind == LinkAnswerKind::invitation) {
    if (error.isShareExpired()) return "This invite has expired. Ask the owner to share again";
    if (error.isShareNotPending()) return "This invite was already answered";
  }
  if (error.isNotFound() || error.status() == 403) {
    return std::string("That ") + (kind == LinkAnswerKind::invitation ? "invitation" : "offer") +
           " isn't for this account";
  }
  return error.message();
}

}  // namespace zelvo::shell
