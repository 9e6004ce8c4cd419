#pragma once

#include <cairomm/context.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/color.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// Google's four-colour "G" of its sign-in branding, filled from its published 48-unit paths, in a size x size box
// at the canvas origin.
void paintGoogleG(const Cairo::RefPtr<Cairo::Context>& canvas, double size);

// The soft glow behind signed-out pages: a radial gradient of `color` from `opacity` in the centre to nothing at
// the edge of a size x size square at the canvas origin.
void paintAmbientGlow(const Cairo::RefPtr<Cairo::Context>& canvas, double size, theme::Color color, double opacity);

class GoogleG : public Gtk::DrawingArea {
 public:
  explicit GoogleG(int size = 18);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  int size_;
};

// The glow as a widget: 520 square in the accent colour; it has no input window, so the pointer passes through.
class AmbientGlow : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 520;
  static constexpr double kOpacity = 0.1;
  // Where the pages put it: this far left of and above their top-left corner.
  static constexpr int kLeft = -140;
  static constexpr int kTop = -180;

  AmbientGlow();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
};

// "New to Zelvo Cloud? Create account": a prompt and a link on one centred line, all of it one press surface.
class AuthFooterLink : public PressScale {
 public:
  AuthFooterLink(std::string prompt, std::string link, std::function<void()> action);
  ~AuthFooterLink() override;

 private:
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label prompt_;
  Gtk::Label link_;
};

// A hairline, "or", a hairline.
class OrDivider : public Gtk::Box {
 public:
  OrDivider();
  ~OrDivider() override;

 private:
  PaintedBox left_;
  Gtk::Label word_;
  PaintedBox right_;
};

// The wide outlined button of a sign-in provider: its mark, 10 of space and the label, centred.
class PlatformAuthButton : public PressScale {
 public:
  struct Options {
    std::string label;
    std::optional<theme::Color> fill;        // default the second surface, read at each paint
    std::optional<theme::Color> labelColor;  // default the primary text
    int height = 48;
    double labelSize = 14.5;
    std::function<void(const Cairo::RefPtr<Cairo::Context>&, double size)> mark;  // painted 18 across
    std::function<void()> action;
  };
  explicit PlatformAuthButton(Options options);
  ~PlatformAuthButton() override;

  // "Continue with Google" as the sign-in page shows it.
  static Options google(std::function<void()> action);

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
};

}  // namespace zelvo::ui
