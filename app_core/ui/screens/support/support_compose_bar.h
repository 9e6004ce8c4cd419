#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace zelvo::ui {

class PrimaryButton;

// The "New conversation" bar at the bottom of the support pages: a hairline on top, one full-width button. The
// action gets the bar itself as its context.
class SupportComposeButton : public Gtk::Box {
 public:
  explicit SupportComposeButton(std::function<void(Gtk::Widget&)> onCompose);
  ~SupportComposeButton() override;

  PrimaryButton& button() { return *button_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::function<void(Gtk::Widget&)> onCompose_;
  std::unique_ptr<PrimaryButton> button_;
};

}  // namespace zelvo::ui
