#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/models/renew_length.h"

namespace zelvo::ui {

class CheckoutBottomBar;
class PrimaryButton;
class SummaryPanel;

// The bottom bar of a narrow renew page: with a chosen length, the date the phone will run to and the price, then
// the renew button ("Checking prices…" while prices load).
class RenewFooter : public Gtk::Box {
 public:
  struct Options {
    models::CloudPhone phone;
    std::optional<models::RenewLength> length;
    bool pricesLoading = false;
    bool enabled = false;
    std::function<void()> onRenew;
  };
  RenewFooter(Options options, Instant now);
  ~RenewFooter() override;

  // "Runs to Apr 9, 2026", empty without a chosen length.
  std::string runsLine() const { return lead_.get_text() + runs_.get_text(); }
  std::string priceText() const { return price_.get_text(); }
  PrimaryButton& button() { return *button_; }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label lead_;
  Gtk::Label runs_;
  Gtk::Label price_;
  std::unique_ptr<PrimaryButton> button_;
  std::unique_ptr<CheckoutBottomBar> bar_;
};

// The order summary of a wide renew page while no length is chosen: a card titled "Order summary" with the renew
// button, disabled.
class SummaryWaiting : public Gtk::Box {
 public:
  explicit SummaryWaiting(bool pricesLoading);
  ~SummaryWaiting() override;
  PrimaryButton& button() { return *button_; }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 14};
  Gtk::Label title_;
  std::unique_ptr<PrimaryButton> button_;
  std::unique_ptr<SummaryPanel> panel_;
};

}  // namespace zelvo::ui
