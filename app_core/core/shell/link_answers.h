#pragma once

#include <optional>
#include <string>

#include "core/api/api_exception.h"

namespace zelvo::shell {

// A share invitation or an ownership offer answered from a link in a mail.
enum class LinkAnswerKind { invitation, offer };

// The title and message of the sheet that asks before declining.
std::string declineTitle(LinkAnswerKind kind);
std::string declineMessage(LinkAnswerKind kind);
// The sheet that asks before accepting a share from a link (any web page can hand the app one): its title and
// message, naming the phone when the invitation is known.
std::string acceptShareTitle();
std::string acceptShareMessage(const std::optional<std::string>& phoneName);
// The toast after accepting: an offer's note when it has one, else a sentence about the phone.
std::string acceptedText(LinkAnswerKind kind, const std::string& phoneName, const std::string& note = {});
// The toast when the service refused the answer.
std::string refusedText(LinkAnswerKind kind, const api::ApiException& error);

}  // namespace zelvo::shell
