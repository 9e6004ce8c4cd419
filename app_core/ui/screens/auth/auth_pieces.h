#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Box;
class Label;
class Widget;
}

namespace zelvo::api {
struct PendingPrompt;
}

namespace zelvo::ui {

// The words of this area's sheets: a centred title, and the centred, wrapping text under it.
void setSheetTitle(Gtk::Label& label, const std::string& text);
void setSheetText(Gtk::Label& label, const std::string& text);

// Keeps the code prompt that is open, and drops it once it closes, without waiting: nothing serves the store on
// this desktop, and a sheet never waits on it. Each call has a store of its own on the clock of the moment.
void keepPendingPrompt(api::PendingPrompt prompt);
void dropPendingPrompt();

// Puts a form's error line (with its action, when both are given) in `slot` in place of `line`, or none without a
// text. The old line goes from the loop: it may be the one whose action is running now.
void replaceFormErrorLine(Gtk::Box& slot, std::unique_ptr<Gtk::Widget>& line, const std::optional<std::string>& text,
                          const std::optional<std::string>& actionLabel, std::function<void()> action);

}  // namespace zelvo::ui
