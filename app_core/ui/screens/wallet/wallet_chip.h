#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "ui/screens/wallet/wallet_shown.h"

namespace zelvo::ui {

class PressScale;

// The wallet's balance as a small pill beside what is being bought; a press opens the wallet sheet for the plan
// and term. Nothing until the wallet is offered and its balance read.
class WalletChip : public Gtk::Box {
 public:
  WalletChip(std::optional<models::Plan> plan, std::optional<models::BillingTerm> term);
  ~WalletChip() override;

  bool showing() const { return pill_ != nullptr; }
  // The pill while shown; null otherwise.
  PressScale* pill() { return pill_.get(); }
  // The balance the pill shows ("$12.50"); empty while hidden.
  const std::string& text() const { return text_; }

 private:
  void update();
  void open();

  std::optional<models::Plan> plan_;
  std::optional<models::BillingTerm> term_;
  std::string text_;
  std::unique_ptr<PressScale> pill_;
  std::optional<WalletWatch> watch_;
};

}  // namespace zelvo::ui
