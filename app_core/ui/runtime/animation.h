#pragma once

#include <functional>
#include <memory>

#include "core/animation/animation_controller.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// A ticker on the frame clock of `widget`'s window: it ticks only while the widget is mapped, and
// stops for good when the widget is destroyed.
std::unique_ptr<animation::Ticker> frameTicker(Gtk::Widget& widget);

// Tests: every ticker made from now on comes from `make` instead of the frame clock, so animations step on the
// test's own frames; null goes back to the frame clock.
using TickerSource = std::function<std::unique_ptr<animation::Ticker>(Gtk::Widget&)>;
void overrideFrameTickers(TickerSource make);

// A controller for `widget` on its frame clock that honours reduced motion (transitions jump to their end).
std::unique_ptr<animation::AnimationController> makeAnimation(Gtk::Widget& widget,
                                                              animation::AnimationController::Options options);
// The same for a small mark that repeats without end (a pulse, a spinning ring): it moves on the frames the window
// paints anyway and keeps no frame clock running of its own beyond 25 frames a second.
std::unique_ptr<animation::AnimationController> makeAmbientAnimation(Gtk::Widget& widget,
                                                                     animation::AnimationController::Options options);
std::unique_ptr<animation::AnimationController> makeUnboundedAnimation(Gtk::Widget& widget);

}  // namespace zelvo::ui
