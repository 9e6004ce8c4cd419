#pragma once

#include "core/api/dto/catalogue_views.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"

namespace zelvo::models {

// The catalogue's records from the service's views; pure conversions.

// Android versions come in reverse of the service's order, each labelled "Android …"; term entries without a term
// id or shorter than a day are skipped.
Plan planFrom(const api::ApiPlan& plan);
Region regionFrom(const api::ApiRegion& region);
SpecialOffer specialOfferFrom(const api::ApiOffer& offer);

// A version as shown: as given when it already begins with "android" in any case, else "Android " before it.
std::string androidLabel(const std::string& version);

}  // namespace zelvo::models
