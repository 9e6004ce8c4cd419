#pragma once

#include <string>

#include "core/theme/icons/icon_spec.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Puts `text` on the clipboard and, while `context` is still on screen, says `confirmation` in a toast with the
// copy mark (or `icon`, a long-lived constant). The text is copied even when the view has gone.
[[nodiscard]] Task<void> copyAndConfirm(Gtk::Widget& context, std::string text, std::string confirmation,
                                        const IconSpec* icon = nullptr);

}  // namespace zelvo::ui
