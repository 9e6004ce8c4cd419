#pragma once

namespace zelvo::ui {

// Fills the page table with the sharing and handing-over sheets and pages.
void defineSharingPages();

}  // namespace zelvo::ui
