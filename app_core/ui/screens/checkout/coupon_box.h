#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/dto/catalogue_views.h"
#include "core/checkout/purchase_rules.h"
#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

class AppTextButton;
class AppTextField;
class PaintedBox;
class SecondaryButton;
class SummaryPanel;

// The coupon entry of a checkout: a link that opens a field, the service's price for the typed code, and the
// applied coupon with a way to remove it. The checkout owns the applied coupon; the box only reports a new
// preview, or none on removal. Once opened it stays open.
class CouponBox : public Gtk::Box {
 public:
  using OnChange = std::function<void(std::optional<api::ApiCouponPreview>)>;

  CouponBox(models::Plan plan, models::BillingTerm term, std::optional<api::ApiCouponPreview> applied,
            OnChange onChange);
  ~CouponBox() override;

  // The checkout's rebuild: another plan or term forgets a running check (its answer is dropped), the error stays.
  void update(models::Plan plan, models::BillingTerm term, std::optional<api::ApiCouponPreview> applied);

  // Checks the typed code (the button and the Enter key).
  void apply();
  void removeCoupon();

  const checkout::CouponCheck& state() const { return check_; }
  TextController& text() { return text_; }
  // The parts shown now; null when not shown.
  AppTextButton* link() { return link_.get(); }
  AppTextField* field() { return field_.get(); }
  SecondaryButton* button() { return button_.get(); }
  AppTextButton* removeButton() { return remove_.get(); }
  std::string buttonLabel() const;
  std::optional<std::string> appliedLine() const;
  std::optional<std::string> descriptionLine() const;

 private:
  void rebuild();
  void refreshEntry();
  void edited();
  [[nodiscard]] Task<void> check(checkout::CouponCheck::Started started);

  models::Plan plan_;
  models::BillingTerm term_;
  std::optional<api::ApiCouponPreview> applied_;
  OnChange onChange_;
  checkout::CouponCheck check_;
  TextController text_;
  std::string lastText_;

  std::unique_ptr<AppTextButton> link_;
  std::unique_ptr<Gtk::Box> inner_;
  std::unique_ptr<SummaryPanel> card_;
  std::unique_ptr<Gtk::Widget> section_;
  std::unique_ptr<Gtk::Box> row_;
  std::unique_ptr<AppTextField> field_;
  std::unique_ptr<SecondaryButton> button_;
  std::unique_ptr<Gtk::Box> words_;
  std::unique_ptr<PaintedBox> checkMark_;
  std::unique_ptr<Gtk::Label> appliedLine_;
  std::unique_ptr<Gtk::Label> description_;
  std::unique_ptr<AppTextButton> remove_;
  ScopedConnection controllerWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
