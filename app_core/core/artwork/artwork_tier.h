#pragma once

namespace zelvo::artwork {

// The finish of a drawn phone's body, plainest first; the index enters the frame formulas.
enum class ArtworkTier { standard, lifted, polished, flagship };

// What an idle screen shows.
enum class ArtworkDetail { off, clock, clockAndDots, wallpaper, provisioning };

// The finish of the plan at `rank` (from 0) among `count` plans: spread evenly from standard to flagship, halves
// rounded up; standard when there is at most one plan.
ArtworkTier tierForRank(int rank, int count);

constexpr int indexOf(ArtworkTier tier) { return static_cast<int>(tier); }

}  // namespace zelvo::artwork
