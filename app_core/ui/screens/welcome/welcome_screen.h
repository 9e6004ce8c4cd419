#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturepan.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stack.h>

#include <array>
#include <functional>
#include <memory>

#include "core/welcome/welcome_carousel.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

class WelcomeSlide;
class SlideDot;

// The first thing a fresh install shows: three animated slides that say what the service is. Alone (with its own
// buttons), as the left half of the wide entry (dots only, advancing by itself; `onSignIn`/`onSignUp` set), or as
// a preview where every way out closes it.
class WelcomeScreen : public Gtk::EventBox {
 public:
  struct Options {
    std::function<void()> onSignIn;
    std::function<void()> onSignUp;
    bool preview = false;
  };
  // The slides move on `clock`.
  WelcomeScreen(Options options, Clock& clock);
  ~WelcomeScreen() override;

  welcome::WelcomeCarousel& carousel() { return *carousel_; }
  WelcomeSlide& slide(int index) { return *slides_[static_cast<std::size_t>(index)]; }
  Gtk::Widget& dot(int index);
  PrimaryButton* nextButton() { return next_.get(); }
  Gtk::Widget* haveAccountButton() { return haveAccount_.get(); }
  Gtk::Widget& skipButton() { return *skip_; }
  bool skipShown() const { return skipReveal_.get_reveal_child(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void showSlide(int index);
  void refreshControls();
  void leaveForLogin();
  void leaveForSignUp();
  void close();

  Options options_;
  std::unique_ptr<welcome::WelcomeCarousel> carousel_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL, 10};
  BrandMark mark_{32};
  Gtk::Label name_;
  Gtk::Revealer skipReveal_;
  std::unique_ptr<AppTextButton> skip_;
  Gtk::Stack stack_;
  std::array<std::unique_ptr<WelcomeSlide>, 3> slides_;
  Gtk::Box dotRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
  std::array<std::unique_ptr<SlideDot>, 3> dots_;
  std::unique_ptr<PrimaryButton> next_;
  std::unique_ptr<AppTextButton> haveAccount_;
  Glib::RefPtr<Gtk::GesturePan> swipe_;
};

}  // namespace zelvo::ui
