#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelvo::ui {

class AppSwitch;

// The auto-renew switch of a checkout with its texts: the order's renewal line when given, then what the choice
// means. The switch shows `value` and asks `onChanged` for the other; its owner passes the new value back.
class AutoRenewChoice : public Gtk::Box {
 public:
  struct Options {
    bool value = true;
    std::function<void(bool)> onChanged;
    // The order's renewal sentence (the checkout sheet's); the renew page gives none.
    std::optional<std::string> renewalLine;
    // Given only when the order is a free offer: the text it renews at, possibly empty.
    std::optional<std::string> freeOffer;
  };
  explicit AutoRenewChoice(Options options);
  ~AutoRenewChoice() override;

  void setValue(bool value);
  AppSwitch& toggle() { return *switch_; }
  // The explanation shown now; none when there is nothing to say.
  std::optional<std::string> explanation() const;
  // The renewal line's label, keyed "checkout-renewal"; null without one.
  Gtk::Label* renewalLine() { return renewal_.get(); }

 private:
  void showExplanation();

  Options options_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  std::unique_ptr<Gtk::Label> renewal_;
  Gtk::Label explanation_;
  std::unique_ptr<AppSwitch> switch_;
};

}  // namespace zelvo::ui
