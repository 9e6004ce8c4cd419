#pragma once

namespace zelvo::ui {

// The renew page and the action that opens it.
void defineRenewPages();

}  // namespace zelvo::ui
