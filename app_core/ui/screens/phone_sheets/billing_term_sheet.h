#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/devices/phone_sheets.h"
#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class SettingsRow;

// The terms of a phone's plan with their prices, the ones on sale first, the current one checked. Tapping a row
// closes the sheet with its term.
class BillingTermSheet : public Gtk::Box {
 public:
  BillingTermSheet(const models::Plan& plan, models::BillingTerm current,
                   const std::vector<models::BillingTerm>& supported);
  ~BillingTermSheet() override;

  const devices::TermSheet& terms() const { return sheet_; }
  // The sale rows, then every term's row.
  const std::vector<std::unique_ptr<SettingsRow>>& rows() const { return rows_; }
  void choose(models::BillingTerm term);

 private:
  std::unique_ptr<SettingsRow> row(const devices::TermRow& term);

  devices::TermSheet sheet_;
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
  // The rows' price ends and the groups: they outlive the rows, which still look at them when they go.
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
};

// Opens the term sheet; a chosen term (the current one too) goes to `chosen` once the sheet has closed. Dismissing
// calls nothing.
[[nodiscard]] Task<void> showBillingTermSheet(Gtk::Widget& context, models::BillingTerm current,
                                              std::function<void(models::BillingTerm)> chosen, models::Plan plan);

}  // namespace zelvo::ui
