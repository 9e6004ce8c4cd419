#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::api {
struct ParkedAccount;
}

namespace zelvo::ui {

// Resumes a parked account (the app state's home hook takes the window to it); nothing for the account in use or
// an id no parked account has.
Task<void> switchToAccount(Gtk::Widget& context, std::string id);

// Parks the account in use and opens sign-in for one more account; a toast when five are signed in already.
Task<void> addAnotherAccount(Gtk::Widget& context);

// Asks, then logs the account in use out and moves on to the next remembered account (the app state's home hook
// takes the window to it) or to the sign-in entry.
Task<void> signOutThisAccount(Gtk::Widget& context);

// Asks, then signs one parked account out of this computer (the service is told with its own tokens).
Task<void> signOutOtherAccount(Gtk::Widget& context, api::ParkedAccount account);

// How a screen that stands in for the whole app (a gate, the grace screen) signs out.
enum class SignOutEnd {
  thisComputer,      // the account in use is logged out; the entry follows
  continueWithNext,  // then the next remembered account takes over, if there is one
};

// Signs out from such a screen: `busy` is set and `refresh` called before the wait and again after it while the
// screen is alive; nothing happens while `busy` is already set. A failure is logged under `area`.
[[nodiscard]] Task<void> signOutFromScreen(Gtk::Widget& screen, AliveWatch alive, bool& busy,
                                           std::function<void()> refresh, std::string area, SignOutEnd end);

// The confirmation's message: with a next account it says which one the app moves on to.
std::string signOutMessage(const std::optional<std::string>& nextLabel);

}  // namespace zelvo::ui
