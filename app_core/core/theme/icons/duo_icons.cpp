/*
 * Finds the two-tone variant of an icon for rows, the drawer and plans. Each place has a table,
 * built on its first lookup, that pairs the address of a plain icon with its variant. Many
 * variants put soft tint and shade areas under the plain icon's own shapes; others are redrawn
 * where the layers have to interleave or the drawing differs. Lookups compare addresses, so
 * callers must pass the icon constants themselves, and they get a pointer into the table or null
 * when there is no variant.
 */
#include "core/theme/icons/duo_icons.h"

#include <utility>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/icon_geometry.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo {
namespace {

using enum IconPaint;
namespace g = icons::geometry;
using Table = std::vector<std::pair<const IconSpec*, IconSpec>>;

// A variant: soft areas first, then the key's own shapes on top.
IconSpec under(std::vector<IconShape> fills, const IconSpec& key) {
  // Appended after the soft areas so that the outline is painted over them.
  fills.insert(fills.end(), key.shapes.begin(), key.shapes.end());
  // Keeps the key's grid size and stroke width, so the variant lines up with the plain icon.
  return IconSpec{std::move(fills), key.size, key.strokeWidth};
}

// Built on first use, after every key constant exists, and never changed: the addresses stay put.
const Table& rowTable() {
  static const Table table = [] {
    Table t;
    // Matches the 27 entries below and saves reallocations while filling. Pointers are handed out
    // after the table is complete, so a count that falls behind costs time, not correctness.
    t.reserve(27);
    // The shade covers the left half: the path goes down the left side to (12, 20.5) and closes
    // straight up the middle.
    t.emplace_back(&icons::shield, under({iconPath(tint, g::shieldOutline),
                                          iconPath(shade, "M12 3.5 5 6.5v5.2c0 4.4 3 7.4 7 8.8Z")},
                                         icons::shield));
    // Written out in full because the plain icon's dot is dropped in favour of a shaded screen,
    // inset by 2 at the sides.
    t.emplace_back(&icons::phone, IconSpec{{iconRect(tint, 6.5, 3, 11, 18, 2.5), iconRect(shade, 8.5, 6, 7, 11.5, 1),
                                            iconRect(stroke, 6.5, 3, 11, 18, 2.5)}});
    t.emplace_back(&icons::scanFrame, under({iconRect(tint, 6, 6, 12, 12, 1.5)}, icons::scanFrame));
    t.emplace_back(&icons::sparkles, under({iconPath(shade, g::largeStar), iconPath(tint, g::smallStar)}, icons::sparkles));
    // The shade has to lie between the knockout and the ring. With under() it would come first,
    // and the knockout would erase it.
    t.emplace_back(&icons::sliders, IconSpec{{
                                        iconPath(stroke, "M4 8.5h16"),
                                        iconCircle(knockout, 15, 8.5, 2.3),
                                        iconCircle(shade, 15, 8.5, 2.3),
                                        iconCircle(stroke, 15, 8.5, 2.3),
                                        iconPath(stroke, "M4 15.5h16"),
                                        iconCircle(knockout, 9, 15.5, 2.3),
                                        iconCircle(shade, 9, 15.5, 2.3),
                                        iconCircle(stroke, 9, 15.5, 2.3),
                                    }});
    // The shade covers the lower part of the bell, from y 14.5 down to the rim at 18.
    t.emplace_back(&icons::bell, under({iconPath(tint, g::bellBody), iconPath(shade, "M6.5 14.5h11V16l1.5 2h-14l1.5-2Z")},
                                       icons::bell));
    t.emplace_back(&icons::headset, under({iconRect(shade, 3.5, 13, 4, 6, 1.5), iconRect(shade, 16.5, 13, 4, 6, 1.5)},
                                          icons::headset));
    t.emplace_back(&icons::book, under({iconPath(tint, g::bookLeft), iconPath(shade, g::bookRight)}, icons::book));
    // Both areas are quarter-circle wedges with their point on the dot at (12, 18). The outer one
    // starts 8.49 left of and 8.49 above it, which makes a radius of 12; the inner one uses 5.66
    // for a radius of 8.
    t.emplace_back(&icons::signal, under({iconPath(tint, "M12 18 3.51 9.51a12 12 0 0 1 16.98 0Z"),
                                          iconPath(shade, "M12 18 6.34 12.34a8 8 0 0 1 11.32 0Z")},
                                         icons::signal));
    t.emplace_back(&icons::link, under({iconCircle(tint, 12, 12, 6.2)}, icons::link));
    // Adding "Z" closes the shared outlines into areas, so the fills follow the same curves as the
    // strokes on top.
    t.emplace_back(&icons::trash, under({iconPath(tint, std::string(g::trashBin) + "Z"),
                                         iconPath(shade, std::string(g::trashHandle) + "Z")},
                                        icons::trash));
    t.emplace_back(&icons::wallet, under({iconRect(tint, 3.5, 6, 17, 13, 2.5),
                                          iconPath(shade, std::string(g::walletClasp) + "Z")},
                                         icons::wallet));
    // The shaded wedge goes from the centre straight up to twelve o'clock and returns from about
    // four.
    t.emplace_back(&icons::clock, under({iconCircle(tint, 12, 12, 7.5), iconPath(shade, "M12 12V7.8A4.2 4.2 0 0 1 15 13.8Z")},
                                        icons::clock));
    t.emplace_back(&icons::document, under({iconPath(tint, g::documentPage),
                                            iconPath(shade, std::string(g::documentFold) + "Z")},
                                           icons::document));
    t.emplace_back(&icons::lock, under({iconRect(shade, 5.5, 10.5, 13, 10, 2)}, icons::lock));
    // The small triangle shades just the tail of the bubble.
    t.emplace_back(&icons::chat, under({iconPath(tint, g::chatBubble), iconPath(shade, "M10 17l-4 3.5V17Z")}, icons::chat));
    t.emplace_back(&icons::pencil, under({iconPath(shade, g::pencilBody)}, icons::pencil));
    t.emplace_back(&icons::flag, under({iconPath(shade, g::flagCloth)}, icons::flag));
    // The shade covers the whole tag, so the hole is knocked out again before the ring is drawn
    // around it.
    t.emplace_back(&icons::tag, under({iconPath(shade, g::tagBody), iconCircle(knockout, 8, 8, 1.5)}, icons::tag));
    t.emplace_back(&icons::picture,
                   under({iconRect(tint, 3.5, 4.5, 17, 15, 2),
                          iconPath(shade, "M3.5 16.5l5-5 4 4 2.5-2.5 5.5 5v.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2Z")},
                         icons::picture));
    // Redrawn with a larger bow and a filled centre. Both teeth start on the shaft, whose points
    // satisfy x + y = 24: 17.2 + 6.8 and 14.5 + 9.5.
    t.emplace_back(&icons::key, IconSpec{{
                                    iconCircle(shade, 7.5, 16.5, 4),
                                    iconCircle(stroke, 7.5, 16.5, 4),
                                    iconCircle(fill, 7.5, 16.5, 1.3),
                                    iconPath(stroke, "M10.4 13.6 20 4"),
                                    iconPath(stroke, "M17.2 6.8l2.2 2.2M14.5 9.5l1.8 1.8"),
                                }});
    // The outline on top is not the plain icon's: its stripe line at y 10 gives way to a shaded
    // band from 8.5 to 11.5, and a short line is added below.
    t.emplace_back(&icons::card, under({iconRect(tint, 3, 5.5, 18, 13, 2), iconRect(shade, 3, 8.5, 18, 3)},
                                       IconSpec{{iconRect(stroke, 3, 5.5, 18, 13, 2), iconPath(stroke, "M6.5 15h4")}}));
    // A different drawing from the plain icon: an open tray instead of a closed square, with the
    // arrow's tip ending at (12, 13.5), level with the tray's upper edge.
    t.emplace_back(&icons::download, IconSpec{{
                                         iconPath(shade, "M3.5 13.5H8l1.5 2h5l1.5-2h4.5v4a3 3 0 0 1-3 3h-11a3 3 0 0 1-3-3Z"),
                                         iconPath(stroke, "M3.5 13.5v4a3 3 0 0 0 3 3h11a3 3 0 0 0 3-3v-4"),
                                         iconPath(stroke, "M12 3.5v10"),
                                         iconPath(stroke, "M8 9.5l4 4 4-4"),
                                     }});
    // Layered from back to front: the folder's back, a sheet, then the front flap. The knockout
    // clears the back where the sheet lies, and the flap comes last so that it overlaps the
    // sheet's lower part.
    t.emplace_back(&icons::folder,
                   IconSpec{{
                       iconPath(tint, "M3.5 19V7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2V19Z"),
                       iconPath(stroke, "M3.5 18V7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2v1"),
                       iconRect(knockout, 6.5, 8.5, 11, 6, 1),
                       iconRect(stroke, 6.5, 8.5, 11, 6, 1),
                       iconPath(shade, "M3.5 19l2.4-6.9a1.5 1.5 0 0 1 1.4-1.1h13.3a1 1 0 0 1 .95 1.3L19.4 18a1.5 1.5 0 0 1-1.4 1Z"),
                       iconPath(stroke, "M3.5 19l2.4-6.9a1.5 1.5 0 0 1 1.4-1.1h13.3a1 1 0 0 1 .95 1.3L19.4 18a1.5 1.5 0 0 1-1.4 1Z"),
                   }});
    // A small page inside two circling arrows. The arcs have radius 8 around (12, 12), and the
    // second arrow is the first turned by half a circle: matching coordinates add up to 24, as
    // 4.48 and 19.52 do. Move one and the other must follow.
    t.emplace_back(&icons::calendar, IconSpec{{
                                         iconRect(tint, 8.25, 8.5, 7.5, 7.5, 1.2),
                                         iconPath(shade, "M8.25 11V9.7a1.2 1.2 0 0 1 1.2-1.2h5.1a1.2 1.2 0 0 1 1.2 1.2V11Z"),
                                         iconRect(stroke, 8.25, 8.5, 7.5, 7.5, 1.2),
                                         iconPath(stroke, "M4.48 9.26A8 8 0 0 1 18.13 6.86"),
                                         iconPath(fill, "M19.54 8.54 19.31 5.47 16.56 7.78Z"),
                                         iconPath(stroke, "M19.52 14.74A8 8 0 0 1 5.87 17.14"),
                                         iconPath(fill, "M4.46 15.46 4.69 18.53 7.44 16.22Z"),
                                     }});
    // The person behind is drawn whole, then a knockout larger than the front figure cuts a gap
    // around it: radius 4.4 against a head of 3.2 leaves 1.2. The front person must therefore come
    // after the knockouts.
    t.emplace_back(&icons::people, IconSpec{{
                                       iconCircle(tint, 16, 8, 2.8),
                                       iconPath(tint, "M12.5 19.5c.4-3 2.1-4.7 4.3-4.7s3.9 1.7 4.2 4.7Z"),
                                       iconCircle(stroke, 16, 8, 2.8),
                                       iconPath(stroke, "M12.5 19.5c.4-3 2.1-4.7 4.3-4.7s3.9 1.7 4.2 4.7Z"),
                                       iconCircle(knockout, 9, 8.5, 4.4),
                                       iconPath(knockout, "M2 20.7c.6-4.2 3.2-6.6 7-6.6s6.4 2.4 7 6.6Z"),
                                       iconCircle(shade, 9, 8.5, 3.2),
                                       iconPath(shade, "M3.5 19.5c.5-3.3 2.7-5 5.5-5s5 1.7 5.5 5Z"),
                                       iconCircle(stroke, 9, 8.5, 3.2),
                                       iconPath(stroke, "M3.5 19.5c.5-3.3 2.7-5 5.5-5s5 1.7 5.5 5Z"),
                                   }});
    // The two areas share the fold from the nose to (10.5, 13.5), so they meet without a gap or an
    // overlap.
    t.emplace_back(&icons::send, under({iconPath(tint, "M20.5 3.5 3.5 10.5l7 3Z"), iconPath(shade, "M20.5 3.5l-10 10 3 7Z")},
                                       icons::send));
    return t;
  }();
  return table;
}

const Table& drawerTable() {
  static const Table table = [] {
    constexpr const char* drawerShield = "M12 3 4.5 6.2v5.6c0 4.6 3.2 7.8 7.5 9.2 4.3-1.4 7.5-4.6 7.5-9.2V6.2Z";
    Table t;
    // Three single entries, four speakers and the plug make eight.
    t.reserve(8);
    // The drawer has its own shield with a globe in it. The horizontal line spans the circle's
    // full width, 7.6 to 16.4, and the curved one its full height, 7.4 to 16.2. Because the same
    // key is also in the row table, the lookup order in forDrawer decides which one shows.
    t.emplace_back(&icons::shield, IconSpec{{
                                       iconPath(tint, drawerShield),
                                       iconPath(stroke, drawerShield),
                                       iconCircle(shade, 12, 11.8, 4.4),
                                       iconCircle(stroke, 12, 11.8, 4.4),
                                       iconPath(stroke, "M7.6 11.8h8.8"),
                                       iconPath(stroke, "M12 7.4c1.3 1.2 2 2.7 2 4.4s-.7 3.2-2 4.4c-1.3-1.2-2-2.7-2-4.4s.7-3.2 2-4.4Z"),
                                   }});
    t.emplace_back(&icons::screenshot,
                   under({iconRect(tint, 6, 6, 12, 12, 1.5), iconCircle(shade, 12, 12, 3.5)}, icons::screenshot));
    // The shaded strip is centred on the space bar, reaching 1 above and below its line at y 14.5
    // and half a unit past each end.
    t.emplace_back(&icons::keyboard,
                   under({iconRect(tint, 3, 6, 18, 12, 2), iconRect(shade, 7.5, 13.5, 9, 2, 1)}, icons::keyboard));
    // These four icons differ in the marks beside the speaker, so one recipe shading the shared
    // speaker outline serves them.
    for (const IconSpec* speaker : {&icons::soundOn, &icons::soundOff, &icons::volumeUp, &icons::volumeDown}) {
      t.emplace_back(speaker, under({iconPath(shade, g::speaker)}, *speaker));
    }
    t.emplace_back(&icons::disconnect,
                   under({iconPath(tint, g::plugUpper), iconPath(shade, g::plugLower)}, icons::disconnect));
    return t;
  }();
  return table;
}

const Table& planTable() {
  static const Table table = [] {
    // Repeats a path shape with another paint. A shape that is not a path makes std::get throw
    // std::bad_variant_access, which would escape from the first plan lookup.
    const auto again = [](IconPaint paint, const IconShape& shape) {
      return iconPath(paint, std::get<IconPathShape>(shape).data());
    };
    Table t;
    t.reserve(4);
    // Relies on the first shape of each icon being the path to shade; putting another shape first
    // would shade that one or, if it is not a path, throw.
    for (const IconSpec* body : {&icons::planCloud, &icons::planBolt, &icons::planGamepad}) {
      t.emplace_back(body, under({again(shade, body->shapes.front())}, *body));
    }
    const IconSpec& sparkles = icons::planSparkles;
    // Needs at least two shapes, both paths: the first is shaded and the second tinted.
    t.emplace_back(&sparkles, under({again(shade, sparkles.shapes[0]), again(tint, sparkles.shapes[1])}, sparkles));
    return t;
  }();
  return table;
}

const IconSpec* find(const Table& table, const IconSpec& icon) {
  // Bound by reference on purpose: the returned pointer must refer to the table's own element, not
  // to a copy that ends with the loop step.
  for (const auto& [key, variant] : table) {
    // Compares identity rather than content, so an equal icon at another address does not match.
    if (key == &icon) return &variant;
  }
  return nullptr;
}

}  // namespace

const IconSpec* DuoIcons::forRow(const IconSpec& icon) { return find(rowTable(), icon); }

const IconSpec* DuoIcons::forDrawer(const IconSpec& icon) {
  // The drawer's own variant wins, so the shield gets its globe here; the bell, which has no
  // drawer entry, falls through to the row variant. Null comes back when neither table has the
  // icon.
  if (const IconSpec* variant = find(drawerTable(), icon)) return variant;
  return forRow(icon);
}

// Has no fallback to the row table, so an icon outside the plan table gives null even if rows have
// a variant for it.
const IconSpec* DuoIcons::forPlan(const IconSpec& icon) { return find(planTable(), icon); }

}  // namespace zelvo
