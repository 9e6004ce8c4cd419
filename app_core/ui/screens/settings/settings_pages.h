#pragma once

namespace zelvo::ui {

// Fills the table of pages and actions with the settings dialog: `openSettings` opens it at the section named in
// `PageArgs::tab` (the conversation in `PageArgs::code`), and `PageKey::settings` is the same as a full page, except
// for "appearance" and "controls", whose full pages are the Appearance and Controls pages.
void defineSettingsPages();

}  // namespace zelvo::ui
