#pragma once

namespace zelvo::ui {

// The subscription area's entries in the table of pages and actions.
void defineSubscriptionPages();

}  // namespace zelvo::ui
