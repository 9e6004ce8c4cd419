#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/api/dto/wallet_views.h"
#include "core/util/async/task.h"

namespace zelvo {
class Clock;
}

namespace zelvo::ui {

class ContentColumn;
class FactLine;
class InvoicePaper;
class PrimaryButton;
class ScreenHeader;
class SecondaryButton;

// One invoice or receipt as a paper document, with its PDF download and a way to ask support about it. `label` is
// the invoice's one-line label, the subject of that conversation.
class InvoiceScreen : public Gtk::Bin {
 public:
  InvoiceScreen(api::ApiInvoice invoice, std::string label);
  ~InvoiceScreen() override;

  const api::ApiInvoice& invoice() const { return invoice_; }
  const std::string& label() const { return label_; }
  // True while the PDF is being saved.
  bool saving() const { return saving_; }

  ScreenHeader& header() { return *header_; }
  InvoicePaper* paper() { return paper_.get(); }
  PrimaryButton& downloadButton() { return *download_; }
  SecondaryButton& helpButton() { return *help_; }
  // The refund note of a refundable top-up; null otherwise.
  Gtk::Label* refundNote() { return refundNote_.get(); }
  // The Google Play line of a Play top-up not refunded; null otherwise.
  FactLine* playLine() { return playLine_.get(); }

  // Runs the download button's step: nothing while a save runs.
  void save();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  [[nodiscard]] static Task<void> saveRun(Gtk::Widget& page, api::ApiInvoice invoice);
  void setSaving(bool saving);
  void placePaper();
  void askForHelp();

  api::ApiInvoice invoice_;
  std::string label_;
  bool saving_ = false;

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ScreenHeader> header_;
  Gtk::Box paperSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<InvoicePaper> paper_;
  std::optional<std::pair<std::string, const Clock*>> paperFor_;  // the e-mail address and clock it was drawn with
  std::unique_ptr<PrimaryButton> download_;
  std::unique_ptr<SecondaryButton> help_;
  std::unique_ptr<Gtk::Label> refundNote_;
  std::unique_ptr<FactLine> playLine_;
  struct Watches;
  std::unique_ptr<Watches> watches_;  // the account's e-mail address
};

// Pushes the invoice's page over the current one; ends when it is closed.
[[nodiscard]] Task<void> openInvoice(Gtk::Widget& context, api::ApiInvoice invoice, std::string label);

// Opens the account's invoice `invoiceId` as `openInvoice` does, read from the service first (an empty `label` is
// the invoice's own). A refusal, or an id the account has no invoice under, is a toast on `context`.
[[nodiscard]] Task<void> openInvoiceWithId(Gtk::Widget& context, std::string invoiceId, std::string label);

// Downloads the invoice's PDF, offers it in the save dialog and says how that ended in a toast. A refusal of the
// service is toasted, never thrown; what ends after `context` is gone says nothing.
[[nodiscard]] Task<void> saveInvoicePdf(Gtk::Widget& context, api::ApiInvoice invoice);

}  // namespace zelvo::ui
