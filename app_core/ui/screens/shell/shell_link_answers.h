#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/models/transfer.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// What the shell lends an answer given from a link: where sheets and toasts go, whether the shell still stands, its
// first tab and the phone page.
struct LinkAnswerShell {
  Gtk::Widget* context = nullptr;
  std::weak_ptr<bool> alive;
  std::function<void()> toPhones;
  std::function<void(const models::CloudPhone&)> showDevice;
};

// A share invitation accepted or declined from a link; both ask first. The outcome is told by toast.
[[nodiscard]] Task<void> answerInvitationFromLink(LinkAnswerShell shell, AppState& state, std::string shareId,
                                                  bool accept);
// The same for an ownership offer; accepting asks `confirmTakingPhone` first, after one reload of the offers when
// this one is not among them.
[[nodiscard]] Task<void> answerOfferFromLink(LinkAnswerShell shell, AppState& state, std::string transferId,
                                             bool accept);

// The confirmation before taking a phone over; true only when confirmed.
Future<bool> confirmTakingPhone(Gtk::Widget& context, const models::OwnershipTransfer& offer);

}  // namespace zelvo::ui
