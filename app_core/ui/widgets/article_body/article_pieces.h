#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::ui {

// An article body cut between its top-level blocks into pieces of about `pieceBytes`, each of which lays out alone
// as it does inside the whole, so the first screen can be laid out before the rest is read. The body's style
// elements go to every piece. A body whose layout could reach across a cut (floats, positioned boxes, aligned
// pictures, sibling selectors, text or inline elements between blocks, markup the parser had to mend) stays whole.
struct ArticlePieces {
  std::string styles;  // every piece after the first starts with these
  std::vector<std::string> pieces;
};
ArticlePieces splitArticle(std::string_view html, std::size_t pieceBytes);

}  // namespace zelvo::ui
