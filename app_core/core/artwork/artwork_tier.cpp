#include "core/artwork/artwork_tier.h"

#include <algorithm>
#include <cmath>

namespace zelvo::artwork {

ArtworkTier tierForRank(int rank, int count) {
  if (count <= 1) return ArtworkTier::standard;
  // std::round takes halves away from zero, so the middle of three plans is polished.
  const double index = std::round(rank * 3.0 / (count - 1));
  return static_cast<ArtworkTier>(static_cast<int>(std::clamp(index, 0.0, 3.0)));
}

}  // namespace zelvo::artwork
