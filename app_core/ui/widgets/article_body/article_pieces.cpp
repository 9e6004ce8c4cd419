/*
 * Cuts an HTML article into substrings of its own text at places where one top-level block starts
 * right after another. Text searches first turn away layouts that could cross a cut, then Gumbo
 * parses the article, and its tags, which point into the source buffer, are turned into byte
 * offsets. One pass over the head and body gathers style elements and cut offsets together. When a
 * check fails, the article comes back whole, as one piece with empty styles.
 */
#include "ui/widgets/article_body/article_pieces.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <optional>

namespace zelvo::ui {
namespace {

// Blocks a piece may begin or end with: each makes a box of its own below the one before.
bool cutsAround(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
    case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_DL:
    case GUMBO_TAG_TABLE: case GUMBO_TAG_DIV: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE:
    case GUMBO_TAG_FIGURE: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER: case GUMBO_TAG_ASIDE: case GUMBO_TAG_NAV: case GUMBO_TAG_MAIN: case GUMBO_TAG_HR:
    case GUMBO_TAG_CENTER: case GUMBO_TAG_ADDRESS:
    // Our stylesheet makes pictures blocks of their own.
    case GUMBO_TAG_IMG:
    // Drawn as nothing, so they stand between blocks without joining them.
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
    case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_IFRAME: case GUMBO_TAG_TITLE:
      return true;
    default:
      return false;
  }
}

bool voidTag(GumboTag tag) {
  return tag == GUMBO_TAG_HR || tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_LINK || tag == GUMBO_TAG_META;
}

// Where an element's own text ends in the source, when it was written out whole.
std::optional<std::size_t> sourceEnd(const GumboElement& element, const char* source) {
  // The length is zero when the end tag was only implied. For a paragraph whose 4-byte end tag
  // starts at offset 14, the result is 18, one past the element.
  if (element.original_end_tag.length > 0 && element.original_end_tag.data) {
    return static_cast<std::size_t>(element.original_end_tag.data - source) + element.original_end_tag.length;
  }
  if (voidTag(element.tag) && element.original_tag.length > 0 && element.original_tag.data) {
    return static_cast<std::size_t>(element.original_tag.data - source) + element.original_tag.length;
  }
  return std::nullopt;
}

std::optional<std::size_t> sourceStart(const GumboElement& element, const char* source) {
  if (element.original_tag.length == 0 || !element.original_tag.data) return std::nullopt;
  return static_cast<std::size_t>(element.original_tag.data - source);
}

// The parser moved nodes away from where they were written: the source no longer reads as the tree.
bool mended(const GumboNode* node) {
  // Implied end tags and parser-made parents are left out of the mask, because they leave the
  // order of the source text intact.
  constexpr unsigned moved = GUMBO_INSERTION_ADOPTION_AGENCY_CLONED | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED |
                             GUMBO_INSERTION_FOSTER_PARENTED | GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT;
  if (node->parse_flags & moved) return true;
  // Text nodes keep a different member of the union v, so reading children from them would be
  // invalid.
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return false;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    if (mended(static_cast<const GumboNode*>(children.data[i]))) return true;
  }
  return false;
}

const GumboNode* childTagged(const GumboNode* parent, GumboTag tag) {
  const GumboVector& children = parent->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) return child;
  }
  return nullptr;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: tolower() is undefined for negative values, which bytes
  // above 127 can be.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::size_t occurrences(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// Whether `name` stands anywhere as a CSS property ("float: left", "float :left").
bool namesProperty(std::string_view lower, std::string_view name) {
  // Nothing is asked of the text before the name, so background-position: counts as position too,
  // and so does prose; a false hit merely keeps the article whole.
  for (std::size_t at = lower.find(name); at != std::string_view::npos; at = lower.find(name, at + 1)) {
    std::size_t after = at + name.size();
    while (after < lower.size() && (lower[after] == ' ' || lower[after] == '\t' || lower[after] == '\n')) ++after;
    if (after < lower.size() && lower[after] == ':') return true;
  }
  return false;
}

// Layout that can reach from one block into the next: floats, positioned boxes, aligned pictures and tables, a
// styled body.
bool reachesAcross(std::string_view lower) {
  return namesProperty(lower, "float") || namesProperty(lower, "position") || lower.find("align=") != lower.npos ||
         lower.find("<body ") != lower.npos;
}

bool stylesLookAtNeighbours(std::string_view lower) {
  // Plain substrings: :nth covers :nth-child and :nth-last-child alike, and a plus sign inside
  // calc() counts as well. These selectors depend on an element's siblings, which a cut would take
  // away.
  static constexpr std::array<std::string_view, 6> kMarks{"+", "~", ":first", ":last", ":nth", ":only"};
  return std::any_of(kMarks.begin(), kMarks.end(), [&](std::string_view mark) { return lower.find(mark) != lower.npos; });
}

}  // namespace

ArticlePieces splitArticle(std::string_view html, std::size_t pieceBytes) {
  ArticlePieces whole{.styles = {}, .pieces = {std::string(html)}};
  const std::string lower = lowered(html);
  if (reachesAcross(lower)) return whole;

  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  // Gumbo's tag pieces point into this buffer, so offsets are pointer differences and hold for
  // html, not for a copy of it.
  const char* source = html.data();
  ArticlePieces split;
  std::vector<std::size_t> cuts;
  bool fits = output->root && !mended(output->root);
  const GumboNode* head = fits ? childTagged(output->root, GUMBO_TAG_HEAD) : nullptr;
  const GumboNode* body = fits ? childTagged(output->root, GUMBO_TAG_BODY) : nullptr;
  fits = fits && head && body;
  std::size_t styleCount = 0;
  // Copies the element with its tags, in document order so the cascade keeps its order. A style
  // that can't be located makes the split fail instead of losing rules.
  const auto keepStyle = [&](const GumboNode* node) {
    const auto start = sourceStart(node->v.element, source);
    const auto end = sourceEnd(node->v.element, source);
    if (!start || !end) return false;
    split.styles.append(html.substr(*start, *end - *start));
    ++styleCount;
    return true;
  };
  if (fits) {
    const GumboVector& children = head->v.element.children;
    for (unsigned i = 0; i < children.length && fits; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_STYLE) fits = keepStyle(child);
    }
  }
  if (fits) {
    bool afterBlock = false;
    std::size_t pieceStart = 0;
    const GumboVector& children = body->v.element.children;
    for (unsigned i = 0; i < children.length && fits; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_COMMENT) continue;
      if (child->type != GUMBO_NODE_ELEMENT || !cutsAround(child->v.element.tag)) {
        afterBlock = false;
        continue;
      }
      const auto start = sourceStart(child->v.element, source);
      const auto end = sourceEnd(child->v.element, source);
      // A block whose end tag is implied has no known end, so no cut is made on either side of it.
      if (!start || !end) {
        afterBlock = false;
        continue;
      }
      if (child->v.element.tag == GUMBO_TAG_STYLE) fits = keepStyle(child);
      // With pieceBytes 1000 and blocks starting at 0, 400, 900, 1300 and 1800, the cut falls at
      // 1300; 1800 is just 500 further. A longer block is never split, so pieces can exceed the
      // size, and the last may be short.
      if (afterBlock && *start - pieceStart >= pieceBytes) {
        cuts.push_back(*start);
        pieceStart = *start;
      }
      afterBlock = true;
    }
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  // A style element we did not find at the top (inside another element) would reach every piece in the whole only.
  if (!fits || styleCount != occurrences(lower, "<style") || stylesLookAtNeighbours(lowered(split.styles))) {
    return whole;
  }
  // Cuts ascend, so n of them give n + 1 pieces that join back into html. The first piece keeps
  // its styles in place.
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    split.pieces.emplace_back(html.substr(from, cut - from));
    from = cut;
  }
  split.pieces.emplace_back(html.substr(from));
  return split;
}

}  // namespace zelvo::ui
