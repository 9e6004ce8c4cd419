#pragma once

// Receivers that paint every picture in a real window and read its stamp in the draw that paints it: the app's
// viewer, the app's stage page, and the baseline painting with Cairo into a plain drawing area. They need a display
// (scripts/with-display.sh).

#include "receivers.h"

namespace zelvo::bench {

// Starts GTK on the display; false when there is none.
bool startToolkit(int& argc, char**& argv);

// ViewerScreen pushed over a first page of the app's root layout, signed in; the viewer opens the phone itself.
RoundResult runViewer(const ReceiverPlan& plan);
// The app's root layout signed in at the shell; the phone opened through openPhone onto the stage page.
RoundResult runStage(const ReceiverPlan& plan);
// The same app at the shell, opened by real pointer input: a click on the phone's tile in the list (its press warms
// the phone, the release 100 ms later opens it); or the phone's page shown for 2 s, then a click on its
// "Open phone". Both are timed from the release.
RoundResult runPress(const ReceiverPlan& plan);
RoundResult runPage(const ReceiverPlan& plan);
// The baseline's session, each picture painted into a plain GtkDrawingArea.
RoundResult runBaselineDrawn(const ReceiverPlan& plan);

}  // namespace zelvo::bench
