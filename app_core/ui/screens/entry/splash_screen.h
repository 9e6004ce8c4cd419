#pragma once

#include <cairomm/surface.h>
#include <gdkmm/rectangle.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <memory>

#include "core/entry/splash_road.h"
#include "core/theme/color.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
namespace animation {
class AnimationController;
}
}  // namespace zelvo

namespace zelvo::ui {

class Spinner;

// The main window's first page: the mark and the title over a glow while the stored session is restored, then the
// shell (signed in) or the signed-out entry in its place through a fade. Reaches the app state through AppScope.
class SplashScreen : public Gtk::Overlay {
 public:
  static constexpr std::chrono::milliseconds kEntrance{400};
  static constexpr std::chrono::milliseconds kSpinnerAfter{600};
  static constexpr std::chrono::milliseconds kSpinnerFade{200};
  // How long before the minimum the spinner stops: the display's frame clock is then idle when the entry comes, and
  // its first frame starts at once instead of a frame interval behind the spinner's last one.
  static constexpr std::chrono::milliseconds kQuietBeforeEntry{25};

  // Times itself on `clock` (its app state's). `roles` replaces the app state's (tests); none: the app state's,
  // found when the first frame is drawn.
  explicit SplashScreen(Clock& clock, std::unique_ptr<SplashRoles> roles = nullptr);
  ~SplashScreen() override;

  bool spinnerShown() const { return spinnerShown_; }
  bool spinnerTurning() const;
  // The road once it runs (tests).
  SplashRoad* road() const { return road_.get(); }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas);
  void paintGround(const Cairo::RefPtr<Cairo::Context>& canvas, int width, int height);
  void start();
  void showSpinner();
  [[nodiscard]] Task<void> exit();
  bool shown() const;
  void prepareEntry(const SplashToEntry& entry);
  void quietBeforeEntry();
  std::unique_ptr<Gtk::Widget> takeEntry(const SplashToEntry& entry);

  Clock& clock_;
  Gtk::DrawingArea canvas_;
  std::unique_ptr<Spinner> spinner_;
  std::unique_ptr<animation::AnimationController> entrance_;
  std::unique_ptr<animation::AnimationController> spinnerFade_;
  ScopedConnection entranceTicks_;
  ScopedConnection spinnerTicks_;
  std::unique_ptr<SplashRoles> roles_;
  std::unique_ptr<SplashRoad> road_;
  // The signed-out entry made while the minimum runs out: laid out under the splash, never drawn there.
  std::unique_ptr<Gtk::Widget> preparedEntry_;
  bool preparedSeen_ = false;
  Timer spinnerTimer_;
  Timer quietTimer_;
  MonotonicTime created_;
  bool spinnerShown_ = false;
  bool started_ = false;
  ScopedConnection firstFrame_;
  // The ground and its glow, drawn once per size and palette: each frame of the entrance only repaints the mark.
  struct Ground {
    Cairo::RefPtr<Cairo::Surface> picture;
    int width = 0;
    int height = 0;
    theme::Color colour;
    theme::Color accent;
  };
  Ground ground_;
  // Where the mark and the title were last painted: what the entrance's frames redraw.
  Gdk::Rectangle pairArea_;
  ScopedConnection startLater_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
