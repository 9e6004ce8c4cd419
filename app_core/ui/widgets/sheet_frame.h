#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// The drag handle of a bottom tray: a 36 x 4 bar in the palette's textMuted at 70 %.
class SheetHandle : public PaintedBox {
 public:
  explicit SheetHandle(const theme::AppPalette* palette = nullptr);
};

// The bottom tray (the viewer's control tray): a full-width box with rounded top corners, a top border in its
// palette, the sheet shadow, a handle over the content; a vertical drag that ends moving down faster than
// 300 px/s runs `onFlungDown`. The tray does not follow the pointer.
class SheetFrame : public Gtk::EventBox {
 public:
  struct Options {
    const theme::AppPalette* palette = nullptr;  // the current one when null
    theme::Color background;
    double extraBottomInset = 0;
    std::function<void()> onFlungDown;
  };
  SheetFrame(std::unique_ptr<Gtk::Widget> content, Options options);
  ~SheetFrame() override;

  // The end of a vertical drag with its velocity (px/s, downward positive).
  void dragEnded(double velocityY);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  const theme::AppPalette& palette() const;

  Options options_;
  std::unique_ptr<Gtk::Widget> content_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  SheetHandle handle_;
  bool dragging_ = false;
  double lastY_ = 0;
  guint32 lastTime_ = 0;
  double velocity_ = 0;
};

}  // namespace zelvo::ui
