#pragma once

namespace zelvo::ui {

// The Learn tab's page and the categories column beside the sidebar.
void defineLearnPages();

}  // namespace zelvo::ui
