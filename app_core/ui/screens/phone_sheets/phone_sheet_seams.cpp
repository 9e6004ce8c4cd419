/*
 * Supplies an empty list of billing terms, whatever the state.
 */
#include "ui/screens/phone_sheets/phone_sheet_seams.h"

namespace zelvo::ui {

std::vector<models::BillingTerm> supportedTerms(const AppState&) { return {}; }

}  // namespace zelvo::ui
