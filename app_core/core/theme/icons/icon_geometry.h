/*
 * Holds SVG path strings on the 24-unit grid, split into parts so that a variant can paint one
 * part differently or reuse it alone. Parts of one icon carry absolute start points and fit
 * together without any offset, so an edit to one usually needs a matching edit to its neighbours.
 * Uppercase commands take absolute coordinates and lowercase ones are relative to the current
 * point.
 */
#pragma once

// Path data shared by the plain icons and their two-tone variants, so that a variant's strokes are the key's.
namespace zelvo::icons::geometry {

inline constexpr const char* shieldOutline = "M12 3.5 5 6.5v5.2c0 4.4 3 7.4 7 8.8 4-1.4 7-4.4 7-8.8V6.5L12 3.5Z";
// Four open subpaths, one per corner, each begun by its own M so that no line joins them.
inline constexpr const char* scanCorners =
    "M4 8.5V6a2 2 0 0 1 2-2h2.5M15.5 4H18a2 2 0 0 1 2 2v2.5M20 15.5V18a2 2 0 0 1-2 2h-2.5M8.5 20H6a2 2 0 0 1-2-2v-2.5";
inline constexpr const char* largeStar =
    "M10 3.5C10.7 7.6 12.4 9.3 16.5 10 12.4 10.7 10.7 12.4 10 16.5 9.3 12.4 7.6 10.7 3.5 10 7.6 9.3 9.3 7.6 10 3.5Z";
inline constexpr const char* smallStar = "M17.5 14.5c.3 1.6 1.4 2.7 3 3-1.6.3-2.7 1.4-3 3-.3-1.6-1.4-2.7-3-3 1.6-.3 2.7-1.4 3-3Z";
inline constexpr const char* bellBody = "M6.5 16V11a5.5 5.5 0 0 1 11 0v5l1.5 2h-14l1.5-2Z";
// The ends are 4 apart and the radius is 2, giving a half circle; sweep flag 0 makes it hang below
// y = 20.2 instead of arching up into the bell.
inline constexpr const char* bellClapper = "M10 20.2a2 2 0 0 0 4 0";
inline constexpr const char* headsetBand = "M4.5 14v-2a7.5 7.5 0 0 1 15 0v2";
inline constexpr const char* headsetMic = "M18.2 19c0 1.3-1.2 2-3 2h-2";
inline constexpr const char* bookLeft = "M12 6.5C10.3 5.2 7.8 4.5 4 4.5v13c3.8 0 6.3.7 8 2Z";
inline constexpr const char* bookRight = "M12 6.5c1.7-1.3 4.2-2 8-2v13c-3.8 0-6.3.7-8 2Z";
// The three signal arcs are quarter circles around (12, 18) with radii 4, 8 and 12. Here the start
// is 2.83 left of and above that centre, and 2.83 times the root of 2 is 4.
inline constexpr const char* signalInner = "M9.17 15.17a4 4 0 0 1 5.66 0";
inline constexpr const char* signalMiddle = "M6.34 12.34a8 8 0 0 1 11.32 0";
inline constexpr const char* signalOuter = "M3.51 9.51a12 12 0 0 1 16.98 0";
inline constexpr const char* linkUpper = "M10 13a5 5 0 0 0 7.54.54l3-3a5 5 0 0 0-7.07-7.07l-1.72 1.71";
inline constexpr const char* linkLower = "M14 11a5 5 0 0 0-7.54-.54l-3 3a5 5 0 0 0 7.07 7.07l1.71-1.71";
inline constexpr const char* trashLid = "M4.5 6.5h15";
inline constexpr const char* trashHandle = "M9.5 6.5V5a1.5 1.5 0 0 1 1.5-1.5h2A1.5 1.5 0 0 1 14.5 5v1.5";
// Left open at the top, where trashLid at y = 6.5 closes it; the handle also starts and ends on
// that line.
inline constexpr const char* trashBin = "M6.5 6.5l.9 12.2a2 2 0 0 0 2 1.8h5.2a2 2 0 0 0 2-1.8l.9-12.2";
inline constexpr const char* trashLines = "M10 10.5v6M14 10.5v6";
inline constexpr const char* walletClasp = "M20.5 10.5H16a2 2 0 0 0 0 4h4.5";
inline constexpr const char* clockHands = "M12 7.8V12l3 1.8";
inline constexpr const char* documentPage = "M14 3.5H7.5a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h9a2 2 0 0 0 2-2V8Z";
// Meets the page's slanted corner at both ends, (14, 3.5) and (18.5, 8), so the fold must move
// with documentPage.
inline constexpr const char* documentFold = "M14 3.5V8h4.5";
inline constexpr const char* documentLines = "M9 12.5h6M9 16h4";
inline constexpr const char* lockShackle = "M8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5";
inline constexpr const char* lockKeyhole = "M12 14.5v2";
inline constexpr const char* chatBubble =
    "M5.5 5h13a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H10l-4 3.5V17h-.5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2Z";
inline constexpr const char* pencilBody = "M15.5 4.5l4 4L9 19l-4.5 1 1-4.5L15.5 4.5Z";
inline constexpr const char* pencilEdge = "M13.5 6.5l4 4";
inline constexpr const char* flagPole = "M5.5 21V4";
inline constexpr const char* flagCloth = "M5.5 4.5c2.5-1.3 4.8-1.3 7 0s4.5 1.3 7 0v9c-2.5 1.3-4.8 1.3-7 0s-4.5-1.3-7 0Z";
// The literals are joined with nothing between them, so the trailing space inside the quotes is
// what separates the two arc flags at the break.
inline constexpr const char* tagBody =
    "M3.5 12.1V5A1.5 1.5 0 0 1 5 3.5h7.1a1.5 1.5 0 0 1 1.06.44l7.5 7.5a1.5 1.5 0 0 1 0 2.12l-7.1 7.1a1.5 1.5 0 0 "
    "1-2.12 0l-7.5-7.5a1.5 1.5 0 0 1-.44-1.06Z";
inline constexpr const char* pictureHill = "M3.5 16.5l5-5 4 4 2.5-2.5 5.5 5";
inline constexpr const char* planeOutline = "M20.5 3.5 3.5 10.5l7 3 3 7 7-17Z";
inline constexpr const char* planeFold = "M20.5 3.5l-10 10";
inline constexpr const char* speaker = "M4 9.5h3l4.5-4v13L7 14.5H4Z";
inline constexpr const char* plugUpper = "M8.5 5h7v2.5a3.5 3.5 0 0 1-7 0Z";
inline constexpr const char* plugProngs = "M10.3 10.5v2M13.7 10.5v2";
inline constexpr const char* plugCables = "M12 2v3M12 19v3";
// Keep the spaces at the ends of these pieces: without the first one, -.33 and 1.65 would run
// together as -.331.65 and read as -.331 and .65. A piece that is followed by a command letter
// needs none.
inline constexpr const char* gearOutline =
    "M19.4 15a1.65 1.65 0 0 0 .33 1.82l.06.06a2 2 0 0 1 0 2.83 2 2 0 0 1-2.83 0l-.06-.06a1.65 1.65 0 0 0-1.82-.33 "
    "1.65 1.65 0 0 0-1 1.51V21a2 2 0 0 1-2 2 2 2 0 0 1-2-2v-.09A1.65 1.65 0 0 0 9 19.4a1.65 1.65 0 0 0-1.82.33l-.06.06"
    "a2 2 0 0 1-2.83 0 2 2 0 0 1 0-2.83l.06-.06a1.65 1.65 0 0 0 .33-1.82 1.65 1.65 0 0 0-1.51-1H3a2 2 0 0 1-2-2 2 2 0 "
    "0 1 2-2h.09A1.65 1.65 0 0 0 4.6 9a1.65 1.65 0 0 0-.33-1.82l-.06-.06a2 2 0 0 1 0-2.83 2 2 0 0 1 2.83 0l.06.06a1.65 "
    "1.65 0 0 0 1.82.33H9a1.65 1.65 0 0 0 1-1.51V3a2 2 0 0 1 2-2 2 2 0 0 1 2 2v.09a1.65 1.65 0 0 0 1 1.51 1.65 1.65 0 0 "
    "0 1.82-.33l.06-.06a2 2 0 0 1 2.83 0 2 2 0 0 1 0 2.83l-.06.06a1.65 1.65 0 0 0-.33 1.82V9a1.65 1.65 0 0 0 1.51 1H21"
    "a2 2 0 0 1 2 2 2 2 0 0 1-2 2h-.09a1.65 1.65 0 0 0-1.51 1z";
// Its arc peaks at y = 14, while plugProngs end at 12.5, which leaves the gap between the two
// halves.
inline constexpr const char* plugLower = "M8.5 19h7v-1.5a3.5 3.5 0 0 0-7 0Z";

}  // namespace zelvo::icons::geometry
