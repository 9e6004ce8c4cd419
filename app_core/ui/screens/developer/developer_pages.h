#pragma once

namespace zelvo::ui {

// The update check and the taps on the version, in the table of pages and actions.
void defineDeveloperPages();

}  // namespace zelvo::ui
