/*
 * Defines the shared icons as lists of shapes on a 24 by 24 grid. Shapes are painted in list
 * order, so a later one covers an earlier one. Outlines that the two-tone variants fill again come
 * largely from the shared geometry header, which keeps fill and stroke on the same curve. The
 * address of each constant also serves as its key in those variant tables, so a copy of an icon
 * draws the same but finds no variant.
 */
#include "core/theme/icons/app_icons.h"

#include "core/theme/icons/icon_geometry.h"

namespace zelvo::icons {

using enum IconPaint;
namespace g = geometry;

const IconSpec shield{{iconPath(stroke, g::shieldOutline)}};

// Rectangles are given as left, top, width, height and corner radius, circles as centre and
// radius. This body runs from x 6.5 to 17.5, centred on 12.
const IconSpec phone{{iconRect(stroke, 6.5, 3, 11, 18, 2.5), iconCircle(fill, 12, 6, 0.9)}};

const IconSpec scanFrame{{iconPath(stroke, g::scanCorners), iconPath(stroke, "M7.5 12h9")}};

const IconSpec sparkles{{iconPath(stroke, g::largeStar), iconPath(stroke, g::smallStar)}};

// The order matters: each knockout clears the line inside its knob before the ring is stroked,
// otherwise the line would run through the knob.
const IconSpec sliders{{
    iconPath(stroke, "M4 8.5h16"),
    iconCircle(knockout, 15, 8.5, 2.3),
    iconCircle(stroke, 15, 8.5, 2.3),
    iconPath(stroke, "M4 15.5h16"),
    iconCircle(knockout, 9, 15.5, 2.3),
    iconCircle(stroke, 9, 15.5, 2.3),
}};

const IconSpec bell{{iconPath(stroke, g::bellBody), iconPath(stroke, g::bellClapper)}};

// The ear cups span x 3.5 to 7.5 and 16.5 to 20.5, mirrored about the centre at 12.
const IconSpec headset{{
    iconPath(stroke, g::headsetBand),
    iconRect(stroke, 3.5, 13, 4, 6, 1.5),
    iconRect(stroke, 16.5, 13, 4, 6, 1.5),
    iconPath(stroke, g::headsetMic),
}};

const IconSpec book{{iconPath(stroke, g::bookLeft), iconPath(stroke, g::bookRight)}};

const IconSpec signal{{
    iconPath(stroke, g::signalInner),
    iconPath(stroke, g::signalMiddle),
    iconPath(stroke, g::signalOuter),
    iconCircle(fill, 12, 18, 1.3),
}};

const IconSpec link{{iconPath(stroke, g::linkUpper), iconPath(stroke, g::linkLower)}};

const IconSpec trash{{
    iconPath(stroke, g::trashLid),
    iconPath(stroke, g::trashHandle),
    iconPath(stroke, g::trashBin),
    iconPath(stroke, g::trashLines),
}};

// The dot sits at half the height of the body, which runs from y 6 to 19.
const IconSpec wallet{{
    iconRect(stroke, 3.5, 6, 17, 13, 2.5),
    iconPath(stroke, g::walletClasp),
    iconCircle(fill, 16.2, 12.5, 0.9),
}};

const IconSpec clock{{iconCircle(stroke, 12, 12, 7.5), iconPath(stroke, g::clockHands)}};

const IconSpec document{{
    iconPath(stroke, g::documentPage),
    iconPath(stroke, g::documentFold),
    iconPath(stroke, g::documentLines),
}};

const IconSpec lock{{
    iconRect(stroke, 5.5, 10.5, 13, 10, 2),
    iconPath(stroke, g::lockShackle),
    iconPath(stroke, g::lockKeyhole),
}};

const IconSpec chat{{iconPath(stroke, g::chatBubble)}};

const IconSpec pencil{{iconPath(stroke, g::pencilBody), iconPath(stroke, g::pencilEdge)}};

const IconSpec flag{{iconPath(stroke, g::flagCloth), iconPath(stroke, g::flagPole)}};

const IconSpec tag{{iconPath(stroke, g::tagBody), iconCircle(stroke, 8, 8, 1.5)}};

const IconSpec picture{{
    iconRect(stroke, 3.5, 4.5, 17, 15, 2),
    iconPath(stroke, g::pictureHill),
    iconCircle(stroke, 15.5, 9, 1.5),
}};

const IconSpec key{{
    iconCircle(stroke, 8, 16, 3.5),
    iconPath(stroke, "M10.5 13.5 19 5"),
    iconPath(stroke, "M16 8l2 2"),
}};

const IconSpec gear{{
    iconCircle(stroke, 12, 12, 3),
    iconPath(stroke, g::gearOutline),
}};

// The stripe runs the full width of the body, x 3 to 21.
const IconSpec card{{iconRect(stroke, 3, 5.5, 18, 13, 2), iconPath(stroke, "M3 10h18")}};

// The shaft ends at (12, 15.5), the same point where the two strokes of the arrowhead meet.
const IconSpec download{{
    iconRect(stroke, 3.5, 3.5, 17, 17, 3),
    iconPath(stroke, "M12 7.5v8"),
    iconPath(stroke, "M8.5 12l3.5 3.5 3.5-3.5"),
}};

const IconSpec folder{{iconPath(stroke, "M3.5 7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2Z")}};

// The two binding ticks run from y 3.5 to 7.5, so they cross the top edge at 5.5.
const IconSpec calendar{{
    iconRect(stroke, 4, 5.5, 16, 14.5, 2),
    iconPath(stroke, "M4 10h16"),
    iconPath(stroke, "M8.5 3.5v4M15.5 3.5v4"),
}};

// The second person is drawn as an open right half, so it seems to stand behind the first without
// needing a knockout.
const IconSpec people{{
    iconCircle(stroke, 9, 8.5, 3.2),
    iconPath(stroke, "M3.5 19.5c.5-3.3 2.7-5 5.5-5s5 1.7 5.5 5"),
    iconPath(stroke, "M15.5 5.3a3.2 3.2 0 0 1 0 6.4"),
    iconPath(stroke, "M17.2 14.8c1.9.6 3 2.1 3.3 4.7"),
}};

const IconSpec send{{iconPath(stroke, g::planeOutline), iconPath(stroke, g::planeFold)}};

const IconSpec screenshot{{iconPath(stroke, g::scanCorners), iconCircle(stroke, 12, 12, 3.5)}};

const IconSpec keyboard{{
    iconRect(stroke, 3, 6, 18, 12, 2),
    iconCircle(fill, 7, 10, 0.9),
    iconCircle(fill, 10.3, 10, 0.9),
    iconCircle(fill, 13.7, 10, 0.9),
    iconCircle(fill, 17, 10, 0.9),
    iconPath(stroke, "M8 14.5h8"),
}};

// Both waves are centred on y 12, spanning 9.5 to 14.5 and 7 to 17.
const IconSpec soundOn{{
    iconPath(stroke, g::speaker),
    iconPath(stroke, "M15 9.5a3.5 3.5 0 0 1 0 5"),
    iconPath(stroke, "M17.5 7a7 7 0 0 1 0 10"),
}};

const IconSpec soundOff{{iconPath(stroke, g::speaker), iconPath(stroke, "M15.5 9.5l5 5M20.5 9.5l-5 5")}};

// The bar of volumeDown plus an upright through its middle, x 18.
const IconSpec volumeUp{{iconPath(stroke, g::speaker), iconPath(stroke, "M15.5 12h5M18 9.5v5")}};

const IconSpec volumeDown{{iconPath(stroke, g::speaker), iconPath(stroke, "M15.5 12h5")}};

const IconSpec disconnect{{
    iconPath(stroke, g::plugUpper),
    iconPath(stroke, g::plugProngs),
    iconPath(stroke, g::plugLower),
    iconPath(stroke, g::plugCables),
}};

// Each head touches its stem: 6.8 + 2.2 is 9 and 16.8 + 2.2 is 19, the x positions of the two
// stems.
const IconSpec musicNote{{
    iconPath(stroke, "M9 17.5V6.5l10-2.5v11"),
    iconCircle(stroke, 6.8, 17.5, 2.2),
    iconCircle(stroke, 16.8, 15, 2.2),
}};

// The ring shares its centre (12, 10) with the round top of the pin.
const IconSpec mapPin{{
    iconPath(stroke, "M12 21s-6.5-5.4-6.5-11a6.5 6.5 0 0 1 13 0c0 5.6-6.5 11-6.5 11Z"),
    iconCircle(stroke, 12, 10, 2.3),
}};

const IconSpec androidHead{{
    iconPath(stroke, "M2.5 19.5a9.5 9.5 0 0 1 19 0Z"),
    iconPath(stroke, "M7.4 11.6 4.8 7"),
    iconPath(stroke, "M16.6 11.6 19.2 7"),
    iconCircle(fill, 8.2, 15.6, 1.2),
    iconCircle(fill, 15.8, 15.6, 1.2),
}};

const IconSpec person{{iconCircle(stroke, 12, 8, 3.6), iconPath(stroke, "M5 20c0-3.9 3.1-6.8 7-6.8s7 2.9 7 6.8")}};

// The arc takes the long way round through the bottom, which leaves the gap at the top for the
// bar.
const IconSpec power{{iconPath(stroke, "M12 3.5v7.5"), iconPath(stroke, "M7.2 6.4a7.5 7.5 0 1 0 9.6 0")}};

}  // namespace zelvo::icons
