#pragma once

namespace zelvo {

// The signed-out entry's layout at a width: from 1080 the two halves (welcome slides left, sign-in right),
// narrower the sign-in page alone once the slides were seen, else the slides alone.
enum class EntryLayout { split, signIn, welcome };

inline constexpr int kEntrySplitWidth = 1080;

constexpr EntryLayout entryLayoutFor(int width, bool onboardingSeen) {
  if (width >= kEntrySplitWidth) return EntryLayout::split;
  return onboardingSeen ? EntryLayout::signIn : EntryLayout::welcome;
}

// What a back request in the two halves does: pop the right half's own pages, else the page under the split, else
// leave the app.
enum class SplitBack { popInner, popOuter, leaveApp };

constexpr SplitBack splitBackFor(bool innerCanPop, bool outerCanPop) {
  if (innerCanPop) return SplitBack::popInner;
  return outerCanPop ? SplitBack::popOuter : SplitBack::leaveApp;
}

}  // namespace zelvo
