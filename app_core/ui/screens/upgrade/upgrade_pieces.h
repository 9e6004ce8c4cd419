#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/upgrade_page.h"
#include "core/models/plan.h"
#include "core/models/renewal.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

class ChoiceRing;
class CheckoutBottomBar;
class DrawnPhone;
class PrimaryButton;
class SettingsGroup;
class SettingsRow;
class StatusDot;

// One bigger plan to move to: the choice ring (dimmed when out of stock), the name with its spec line or where it
// is out of stock, and what is due now or the out-of-stock badge. Pressable only with a tap action.
class UpgradePlanRow : public PressScale {
 public:
  struct Options {
    models::UpgradeOption option;
    std::optional<std::string> outOfStockIn;  // the phone's region name when the plan is out of stock there
    bool selected = false;
    std::function<void()> onTap;
  };
  explicit UpgradePlanRow(Options options);
  ~UpgradePlanRow() override;
  const checkout::UpgradePlanRowText& text() const { return text_; }
  bool selected() const { return options_.selected; }

 private:
  Options options_;
  checkout::UpgradePlanRowText text_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::unique_ptr<ChoiceRing> ring_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label name_;
  Gtk::Label line_;
  std::unique_ptr<Gtk::Widget> end_;
};

// The balance row under a boxed breakdown: "Balance", the balance and what it means for the amount due; a tap opens
// the add-money sheet. It follows the wallet.
class UpgradeSpendRow : public Gtk::Box {
 public:
  explicit UpgradeSpendRow(std::int64_t dueCents);
  ~UpgradeSpendRow() override;
  const checkout::UpgradeSpendText& text() const { return text_; }
  SettingsRow& row() { return *row_; }

 private:
  struct Watch;
  void follow();

  std::int64_t dueCents_;
  checkout::UpgradeSpendText text_;
  std::unique_ptr<SettingsRow> row_;
  std::unique_ptr<SettingsGroup> group_;
  std::unique_ptr<Watch> watch_;
};

// The price breakdown of one option; boxed, it stands in a card with the balance row under it when something is due
// and the wallet is offered.
class UpgradeSum : public Gtk::Box {
 public:
  UpgradeSum(const std::string& currentPlanName, const models::UpgradeQuote& quote,
             const models::UpgradeOption& option, bool boxed, bool walletOffered);
  ~UpgradeSum() override;
  const std::vector<checkout::UpgradeSumLine>& lines() const { return lines_; }
  UpgradeSpendRow* spendRow() { return spend_.get(); }

 private:
  std::vector<checkout::UpgradeSumLine> lines_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<Gtk::Widget> card_;
  std::unique_ptr<UpgradeSpendRow> spend_;
};

// The bottom bar of a narrow upgrade page: "Until …, then … every …" with the amount due, then the button.
class UpgradeFooter : public Gtk::Box {
 public:
  struct Options {
    std::optional<models::UpgradeQuote> quote;
    std::optional<models::UpgradeOption> option;
    std::string label;
    bool enabled = false;
    std::function<void()> onPressed;
  };
  explicit UpgradeFooter(Options options);
  ~UpgradeFooter() override;
  std::string line() const;
  std::string dueText() const { return due_.get_text(); }
  PrimaryButton& button() { return *button_; }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box lineRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label words_;
  Gtk::Label due_;
  std::unique_ptr<PrimaryButton> button_;
  std::unique_ptr<CheckoutBottomBar> bar_;
};

// The "Confirm upgrade" sheet: what the move costs, the new hardware and how it is paid; it closes answering yes.
// It follows the wallet and the phone, and is empty once the phone has gone.
class UpgradeCheckout : public Gtk::Box {
 public:
  UpgradeCheckout(std::string phoneId, models::UpgradeQuote quote, models::UpgradeOption option);
  ~UpgradeCheckout() override;
  const std::optional<checkout::UpgradeCheckoutText>& text() const { return text_; }
  PrimaryButton* button() { return button_.get(); }

 private:
  struct Watches;
  void rebuild();

  std::string phoneId_;
  models::UpgradeQuote quote_;
  models::UpgradeOption option_;
  std::optional<checkout::UpgradeCheckoutText> text_;
  Gtk::Label title_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box foot_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<PrimaryButton> button_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

// The drawn phone of the new plan's tier on a glow of the accent colour; it fades in and grows from 90 % over 400 ms
// (at once under reduced motion).
class UpgradedArtwork : public PaintedBox {
 public:
  explicit UpgradedArtwork(artwork::ArtworkTier tier);
  ~UpgradedArtwork() override;
  double progress() const;

 protected:
  void on_map() override;

 private:
  std::unique_ptr<DrawnPhone> drawn_;
  std::unique_ptr<animation::AnimationController> grow_;
  ScopedConnection growing_;
  bool started_ = false;
};

// One figure of the new hardware, with the old one struck through when it changed.
class UpgradeSpecJumpView : public Gtk::Box {
 public:
  explicit UpgradeSpecJumpView(const checkout::UpgradeSpecJump& jump);

 private:
  Gtk::Label value_;
  Gtk::Label caption_;
  Gtk::Label was_;
};

// The sheet after an upgrade went through: the new plan's artwork, what changed, what the credit did, and whether
// the phone is back. It follows the phone while open and is empty once the phone has gone.
class UpgradedSheet : public Gtk::Box {
 public:
  UpgradedSheet(std::string phoneId, models::Plan previous, models::UpgradeOption option);
  ~UpgradedSheet() override;
  const std::optional<checkout::UpgradedSheetText>& text() const { return text_; }
  UpgradedArtwork* artwork() { return artwork_.get(); }
  StatusDot* dot() { return dot_.get(); }
  PrimaryButton* doneButton() { return done_.get(); }

 private:
  struct Watches;
  void rebuild();

  std::string phoneId_;
  models::Plan previous_;
  models::UpgradeOption option_;
  std::optional<checkout::UpgradedSheetText> text_;
  std::unique_ptr<UpgradedArtwork> artwork_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<StatusDot> dot_;
  std::unique_ptr<PrimaryButton> done_;
  std::unique_ptr<Watches> watches_;
};

}  // namespace zelvo::ui
