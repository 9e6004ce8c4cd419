#pragma once

namespace zelvo::ui {

// Fills the wallet's entries of the pages table.
void defineWalletPages();

}  // namespace zelvo::ui
