#pragma once

namespace zelvo::ui {

// Fills the table of pages and actions with the support area's entries built so far.
void defineSupportPages();

}  // namespace zelvo::ui
