#pragma once

#include "core/theme/icons/icon_spec.h"

// The icons shared by many screens, drawn on the 24 grid with a 1.7 stroke. Screens pass these constants
// themselves (not copies) so that rows and the drawer find their two-tone variants (see duo_icons.h).
namespace zelvo::icons {

extern const IconSpec shield;      // proxies, security
extern const IconSpec phone;       // tall rounded rectangle with a dot at the top
extern const IconSpec scanFrame;   // four corner brackets and a centre line
extern const IconSpec sparkles;    // a large and a small four-point star
extern const IconSpec sliders;     // two lines with round knobs
extern const IconSpec bell;
extern const IconSpec headset;
extern const IconSpec book;        // an open book
extern const IconSpec signal;      // three arcs and a dot
extern const IconSpec link;        // a chain link
extern const IconSpec trash;
extern const IconSpec wallet;      // body, clasp and dot
extern const IconSpec clock;
extern const IconSpec document;    // page with a folded corner
extern const IconSpec lock;        // a padlock
extern const IconSpec chat;        // a speech bubble
extern const IconSpec pencil;
extern const IconSpec flag;
extern const IconSpec tag;         // a price tag with a hole
extern const IconSpec picture;     // frame, hill and sun
extern const IconSpec key;
extern const IconSpec card;        // a payment card with a stripe
extern const IconSpec download;    // a square with a down arrow
extern const IconSpec folder;
extern const IconSpec calendar;
extern const IconSpec people;      // two people
extern const IconSpec send;        // a paper plane
extern const IconSpec gear;        // settings; also the maintenance mark
extern const IconSpec mapPin;      // a pin with a ring: a server region
extern const IconSpec androidHead; // a robot's half-round head with antennae and eyes
extern const IconSpec person;      // a head and shoulders
extern const IconSpec power;       // a broken ring with a bar: log out, power off

// Tiles of the phone viewer's drawer.
extern const IconSpec screenshot;  // corner brackets around a circle
extern const IconSpec keyboard;    // rectangle, four key dots and a space bar
extern const IconSpec soundOn;     // speaker with two sound waves
extern const IconSpec soundOff;    // speaker with a cross
extern const IconSpec volumeUp;    // speaker with a plus
extern const IconSpec volumeDown;  // speaker with a minus
extern const IconSpec disconnect;  // two halves of a plug, apart
extern const IconSpec musicNote;   // a double note on two stems

}  // namespace zelvo::icons
