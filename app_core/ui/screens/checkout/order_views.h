#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/checkout_pieces.h"
#include "core/theme/color.h"
#include "core/theme/text_style.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class SecondaryButton;

// The wallet icon beside two lines of text: the lead of the wallet's money rows. The lower line ends in an ellipsis
// when it is too long.
class WalletLine : public Gtk::Box {
 public:
  WalletLine();
  ~WalletLine() override;
  void setLines(const std::string& upper, const theme::TextStyle& upperStyle, const std::string& lower,
                const theme::TextStyle& lowerStyle);

 private:
  PaintedBox icon_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 1};
  Gtk::Label upper_;
  Gtk::Label lower_;
};

// The row that says an order is paid from the wallet: the balance (or what it will be after paying), what it lacks
// when short, and under a short row a button adding the shortfall. The row opens the add-money sheet, for the
// shortfall when short.
class WalletPayment : public Gtk::Box {
 public:
  // `balanceCents`: none while unknown. Short means `shortfallCents` above 0.
  WalletPayment(std::optional<std::int64_t> balanceCents, std::int64_t priceCents, std::int64_t shortfallCents);
  ~WalletPayment() override;

  const checkout::WalletPaymentText& text() const { return text_; }
  PressScale& row() { return row_; }
  // The "Add …" button of a short row; null otherwise.
  SecondaryButton* addButton() { return add_.get(); }

 private:
  void topUp();

  checkout::WalletPaymentText text_;
  PressScale row_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 12};
  WalletLine lead_;
  Gtk::Label short_;
  std::unique_ptr<SecondaryButton> add_;
};

// One line of an order: the label on the left, the value in tabular figures on the right.
class OrderLine : public Gtk::Box {
 public:
  OrderLine(const std::string& label, const std::string& value, std::optional<theme::Color> valueColor = std::nullopt);
  ~OrderLine() override;

 private:
  Gtk::Label label_;
  Gtk::Label value_;
};

// The facts under an order's title ("Frankfurt · Android 15"): the non-empty items, wrapping when long.
class OrderMeta : public Gtk::Label {
 public:
  explicit OrderMeta(const std::vector<std::string>& items);
};

// A cost row: the label (and a note under it) on the left, the amount on the right, larger when emphasised.
class CostLine : public Gtk::Box {
 public:
  struct Options {
    std::string label;
    std::optional<std::string> note;
    std::string amount;
    std::optional<theme::Color> amountColor;
    bool emphasis = false;
  };
  explicit CostLine(Options options);
  ~CostLine() override;

 private:
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label label_;
  std::unique_ptr<Gtk::Label> note_;
  Gtk::Label amount_;
};

}  // namespace zelvo::ui
