/*
 * Ends a session by bumping the read generation and clearing the flags.
 */
#include "core/state/feature_flags.h"

namespace zelvo {

Task<void> FeatureFlags::refresh() { co_return; }

void FeatureFlags::reset() {
  ++readGeneration_;
  enabled_.clear();
}

}  // namespace zelvo
