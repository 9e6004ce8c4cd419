#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/paid_time.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class PrimaryButton;
class SecondaryButton;
class FactLine;

// The refund sheet's answers.
inline constexpr const char* kRefundUnused = "unused";
inline constexpr const char* kRefundSupport = "support";

// Opens the refund sheet for one of the user's own phones, then runs what it closed with from `context`: the refund
// of the terms not yet started, or a support conversation prepared to end the phone. Ends when all of it has.
Task<void> showSubscriptionRefund(Gtk::Widget& context, std::string phoneId);

// Refunds the phone's unused terms and says so in a toast in the overlay of `context`, taken before the request.
Task<void> refundNow(Gtk::Widget& context, std::string phoneId, std::string scope);

// The sheet: the service's quote as cost lines, its notes, and the ways on. It reads the quote once, after its first
// frame, and never again: after a refund it is opened anew.
class RefundSheet : public Gtk::Box {
 public:
  explicit RefundSheet(std::string phoneId);
  ~RefundSheet() override;

  const std::optional<checkout::RefundSheetText>& text() const { return text_; }
  const std::optional<std::string>& error() const { return error_; }
  bool loading() const { return !text_ && !error_; }
  PrimaryButton* refundButton() { return refund_.get(); }
  SecondaryButton* supportButton() { return support_.get(); }
  // Asks before the refund; a yes closes the sheet with "unused".
  Task<void> confirm();

 protected:
  void on_map() override;

 private:
  Task<void> load();
  void rebuild();
  void dropParts();

  std::string phoneId_;
  std::optional<models::RefundQuote> quote_;
  std::optional<checkout::RefundSheetText> text_;
  std::optional<std::string> error_;
  bool started_ = false;
  Gtk::Label title_;
  Gtk::Label intro_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<PrimaryButton> refund_;
  std::unique_ptr<SecondaryButton> support_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
