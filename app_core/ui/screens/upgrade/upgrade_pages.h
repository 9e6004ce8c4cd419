#pragma once

namespace zelvo::ui {

// The upgrade page and the action that opens it.
void defineUpgradePages();

}  // namespace zelvo::ui
