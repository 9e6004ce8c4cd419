#pragma once

#include <vector>

#include "core/models/billing_term.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// What the phone sheets read of areas that live in other stores. Each answers "none" until its area is wired here.

// The terms the service sells, shortest first, for a plan without term offers of its own.
std::vector<models::BillingTerm> supportedTerms(const AppState& state);

}  // namespace zelvo::ui
