#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/renew_page.h"
#include "core/models/billing_term.h"
#include "core/models/cloud_phone.h"
#include "core/models/renew_length.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "ui/screens/renew/renew_checkout.h"

namespace zelvo::ui {

class BalancePanel;
class CheckoutSummaryColumn;
class ContentColumn;
class LengthRow;
class RenewFooter;
class SummaryPanel;
class SummaryWaiting;

// The standing line of the renew page: the time left, the expiry facts or how the phone is shared, redrawn once a
// minute while shown.
class RenewStandingLine : public Gtk::Label {
 public:
  static constexpr std::chrono::seconds kTick{60};
  explicit RenewStandingLine(models::CloudPhone phone);
  ~RenewStandingLine() override;

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void redraw();
  void tickLater();

  models::CloudPhone phone_;
  Timer tick_;
};

// The page on which the user pays from the wallet for more time on one phone: an expired phone is renewed on its
// own term, a running one extended by a chosen length, also a phone shared with the user whose owner lets guests
// renew. From 960 wide the order summary stands beside the lengths and pays at once; narrower a bottom bar asks in
// the "Confirm renewal" sheet first. It follows the phone, the wallet, the verified address and the phone's term
// change; a phone not listed leaves it empty.
class RenewScreen : public Gtk::Box {
 public:
  static constexpr int kWideFrom = 960;

  explicit RenewScreen(std::string phoneId);
  ~RenewScreen() override;

  const std::string& phoneId() const { return phoneId_; }

  // The page's steps, as its controls run them.
  [[nodiscard]] Task<void> load();
  // The bottom bar's action: asks in the sheet, then pays.
  [[nodiscard]] Task<void> renewAfterAsking(models::RenewLength length);
  [[nodiscard]] Task<void> pay(RenewOrder order, bool wasExpired);
  void choose(models::BillingTerm term);

  // What the page shows now.
  bool wide() const { return wide_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  const std::optional<checkout::RenewPageFlags>& flags() const { return flags_; }
  const std::optional<models::RenewLength>& chosen() const { return chosen_; }
  const std::vector<LengthRow*>& rows() const { return rows_; }
  std::optional<std::string> standing() const;
  bool bannerShown() const { return banner_; }
  // The note, error or empty line in place of the lengths (or above them); empty when none.
  std::vector<std::string> notes() const { return notes_; }
  RenewCheckout* checkout() { return checkout_.get(); }
  SummaryWaiting* waiting() { return waiting_.get(); }
  RenewFooter* footer() { return footer_.get(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  struct Watches;
  void rebuildSoon();
  void rebuild();
  void clearParts();
  void addPart(std::unique_ptr<Gtk::Widget> part);
  void addNote(std::unique_ptr<Gtk::Widget> line, std::string text);
  void placeColumn(bool wide);
  void closePage();

  std::string phoneId_;
  std::optional<models::BillingTerm> tapped_;
  bool loading_ = true;
  std::optional<std::string> error_;
  bool busy_ = false;
  bool wide_ = false;
  bool started_ = false;
  bool panelExpired_ = false;  // whether the phone was expired when the panel's order was offered
  bool rebuildPosted_ = false;

  std::optional<checkout::RenewPageFlags> flags_;
  std::optional<models::RenewLength> chosen_;
  std::vector<LengthRow*> rows_;
  std::vector<std::string> notes_;
  RenewStandingLine* standing_ = nullptr;
  bool banner_ = false;

  std::unique_ptr<ContentColumn> centre_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box footSlot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;

  std::unique_ptr<RenewCheckout> checkout_;
  std::unique_ptr<SummaryWaiting> waiting_;
  std::unique_ptr<BalancePanel> balance_;
  std::unique_ptr<SummaryPanel> summaryPanel_;
  std::unique_ptr<CheckoutSummaryColumn> summary_;
  std::unique_ptr<RenewFooter> footer_;

  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
