/*
 * Styles the title and body labels of the sign-in sheets, and writes or clears the kept code
 * prompt. The two prompt functions hand a coroutine to spawn and return void, so a caller gets no
 * word of how the store answered.
 */
#include "ui/screens/auth/auth_pieces.h"

#include <gtkmm/label.h>

#include "core/api/pending_prompt.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

void setSheetTitle(Gtk::Label& label, const std::string& text) {
  label.set_text(text);
  label.set_line_wrap(true);
  label.set_justify(Gtk::JUSTIFY_CENTER);
  applyTextStyle(label, AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}));
}

void setSheetText(Gtk::Label& label, const std::string& text) {
  label.set_text(text);
  label.set_line_wrap(true);
  // Breaks inside a word only when that word is too long for a line of its own.
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_justify(Gtk::JUSTIFY_CENTER);
  label.set_max_width_chars(46);
  applyTextStyle(label, AppText::bodyFace(400, 13.5, 20, {.color = AppColors::textSecondary()}));
}

namespace {

// The prompt comes by value and the store is a local, so both live in the coroutine's frame until
// the write has finished.
Task<void> writePrompt(api::PendingPrompt prompt) {
  api::PendingPromptStore store;
  co_await store.write(std::move(prompt));
}

Task<void> clearPrompt() {
  api::PendingPromptStore store;
  co_await store.clear();
}

}  // namespace

void keepPendingPrompt(api::PendingPrompt prompt) { spawn("sign-in", "keep code prompt", writePrompt(std::move(prompt))); }

void dropPendingPrompt() { spawn("sign-in", "drop code prompt", clearPrompt()); }

}  // namespace zelvo::ui
