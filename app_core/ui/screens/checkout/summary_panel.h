#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// The order-summary column of a wide checkout: 420 wide, its children stretched to its width, scrolling when taller
// than its space, `top` pixels of space above them. The children are not owned.
class CheckoutSummaryColumn : public Gtk::ScrolledWindow {
 public:
  static constexpr int width = 420;
  CheckoutSummaryColumn(const std::vector<Gtk::Widget*>& children, int top);
  ~CheckoutSummaryColumn() override;

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
};

// A raised card around one child (not owned), with the given padding.
class SummaryPanel : public Gtk::Box {
 public:
  SummaryPanel(Gtk::Widget& child, EdgeInsets padding);
  ~SummaryPanel() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
};

// The wallet's balance row of a checkout: the balance, opening the wallet sheet for the order's plan and term, and
// "Load wallet", opening the add-money sheet.
class _BalanceRow : public Gtk::Box {
 public:
  _BalanceRow(models::Plan plan, models::BillingTerm term, std::optional<std::int64_t> balanceCents);
  ~_BalanceRow() override;

  void setBalance(std::optional<std::int64_t> balanceCents);
  const std::string& balanceText() const { return balanceText_; }
  PressScale& balance() { return balance_; }
  PressScale& loadWallet() { return load_; }

 private:
  models::Plan plan_;
  models::BillingTerm term_;
  std::string balanceText_;
  PressScale balance_;
  WalletLine lead_;
  PressScale load_;
  PaintedBox loadFace_;
};

// The balance row in a summary panel; it takes no space until the wallet is offered and its balance read, and
// follows the balance.
class BalancePanel : public Gtk::Box {
 public:
  BalancePanel(models::Plan plan, models::BillingTerm term);
  ~BalancePanel() override;

  // Null while the panel is hidden.
  _BalanceRow* row() { return row_.get(); }

 private:
  struct Watch;
  void follow();

  models::Plan plan_;
  models::BillingTerm term_;
  std::unique_ptr<_BalanceRow> row_;
  std::unique_ptr<SummaryPanel> panel_;
  std::unique_ptr<Watch> wallet_;
};

}  // namespace zelvo::ui
