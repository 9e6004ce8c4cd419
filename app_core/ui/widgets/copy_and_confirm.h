#pragma once

#include <string>

#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Puts `text` on the clipboard and, while `context` is still on screen, says `confirmation` in a toast with the
// copy mark. The text is copied even when the view has gone.
[[nodiscard]] Task<void> copyAndConfirm(Gtk::Widget& context, std::string text, std::string confirmation);

}  // namespace zelvo::ui
