#pragma once

#include <optional>
#include <string>

#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Asks, then logs the account in use out and moves on to the next remembered account (the app state's home hook
// takes the window to it) or to the sign-in entry.
Task<void> signOutThisAccount(Gtk::Widget& context);

// The confirmation's message: with a next account it says which one the app moves on to.
std::string signOutMessage(const std::optional<std::string>& nextLabel);

}  // namespace zelvo::ui
