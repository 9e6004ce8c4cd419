#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/shell/checkout_status.h"
#include "ui/runtime/app_scope.h"

namespace zelvo {
struct WalletChanged;
}

namespace zelvo::ui {

class FactLine;
class Spinner;

// The sentence about the checkout on the provider's page, `gap` below what precedes it: a small spinner while the
// payment is processed, else a fact with its mark. Without a checkout it takes no room at all.
class CheckoutStatusLine : public Gtk::Box {
 public:
  explicit CheckoutStatusLine(int gap = 10);
  ~CheckoutStatusLine() override;

  // The sentence shown; none without a checkout.
  std::optional<std::string> sentence() const;
  bool spinning() const { return spinner_ != nullptr; }
  // The fact line shown outside processing; null otherwise.
  const FactLine* fact() const { return fact_.get(); }

 private:
  void rebuild();

  int gap_;
  shell::CheckoutState shown_;
  std::unique_ptr<Spinner> spinner_;
  std::unique_ptr<Gtk::Label> spinnerText_;
  std::unique_ptr<FactLine> fact_;
  std::optional<AppScope::Selected<WalletChanged, shell::CheckoutState>> watch_;
};

}  // namespace zelvo::ui
