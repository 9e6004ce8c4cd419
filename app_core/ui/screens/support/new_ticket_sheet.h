#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/models/support_records.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
namespace models {
struct CloudPhone;
}
}  // namespace zelvo

namespace zelvo::ui {

class AppIcon;
class AppTextField;
class AppIconButton;
class PrimaryButton;
class PickChip;
class AttachmentPicker;
class ConsentLine;

// What a new conversation starts with; everything optional.
struct NewTicketPrefill {
  models::SupportCategory category = models::SupportCategory::other;
  std::optional<std::string> deviceId;
  std::optional<std::string> invoiceId;
  std::optional<std::string> subject;  // sent, never shown
  std::optional<std::string> firstLine;
  std::optional<std::vector<std::uint8_t>> attachment;
  std::optional<std::string> attachmentNote;  // "Screenshot" when not given
};

// Opens the new-conversation sheet; the new conversation's id, or none when the sheet was dismissed.
[[nodiscard]] Task<std::optional<std::string>> showNewTicketSheet(Gtk::Widget* context, NewTicketPrefill prefill);

// The sheet in which the user writes to support: one message, its category, the phone or charge it is about, its
// priority and at most one attachment, sent in one request. Every wait ends in a check that the sheet still shows.
class NewTicketSheet : public Gtk::Box {
 public:
  explicit NewTicketSheet(NewTicketPrefill prefill);
  ~NewTicketSheet() override;

  // ---- What it shows and holds (tests read these) ----
  std::string heading() const;
  std::string sentence() const;
  std::optional<std::string> aboutText() const;
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::string>& pickNote() const { return pickNote_; }
  bool sending() const { return sending_; }
  models::SupportCategory category() const { return category_; }
  models::SupportSeverity severity() const { return severity_; }
  const std::optional<std::string>& deviceId() const { return deviceId_; }
  const std::optional<std::string>& invoiceId() const { return invoiceId_; }
  bool phoneGone() const { return phoneGone_; }
  bool phoneFlagged() const { return phoneFlagged_; }
  bool invoiceFlagged() const { return invoiceFlagged_; }
  bool phoneLocked() const;
  const std::optional<std::vector<api::ApiInvoice>>& invoices() const { return invoices_; }
  std::vector<api::ApiInvoice> choosable() const;
  const std::optional<std::vector<std::uint8_t>>& image() const { return image_; }
  const std::string& imageNote() const { return imageNote_; }
  TextController& body() { return body_; }
  // The chips in order: category, then phone or charge when the category has one, then priority.
  std::vector<PickChip*> chips() const;
  PrimaryButton& sendButton() { return *send_; }
  AppIconButton* attachButton() { return attach_.get(); }
  AttachmentPicker* attachmentRow() { return attachment_.get(); }
  ConsentLine& consent() { return *consent_; }
  AppTextField& field() { return *field_; }

  // ---- Actions ----
  void send();
  void pickCategory();
  void pickDevice();
  void pickInvoice();
  void pickSeverity();
  void pickImage();
  // Starts the invoice read unless a list (or the empty list of a failed read) is held.
  void loadInvoices();

 protected:
  void on_map() override;

 private:
  struct Watch;
  const models::CloudPhone* phone() const;
  std::optional<api::ApiInvoice> invoice() const;
  void phoneCheck();
  void clearError();
  void rebuild();
  void rebuildChips();
  Task<void> sendFlow();
  Task<void> readInvoices();
  Task<void> categoryFlow();
  Task<void> deviceFlow();
  Task<void> invoiceFlow();
  Task<void> severityFlow();
  Task<void> imageFlow();
  AppState* app() const;
  bool stillShown() const;

  const std::optional<std::string> givenDevice_;
  TextController subject_;
  TextController body_;
  models::SupportCategory category_;
  models::SupportSeverity severity_ = models::SupportSeverity::normal;
  std::optional<std::vector<std::uint8_t>> image_;
  std::string imageNote_;
  std::optional<std::string> deviceId_;
  std::optional<std::string> invoiceId_;
  std::optional<std::vector<api::ApiInvoice>> invoices_;
  bool phoneGone_ = false;
  bool sending_ = false;
  std::optional<std::string> error_;
  std::optional<std::string> pickNote_;
  bool phoneFlagged_ = false;
  bool invoiceFlagged_ = false;
  bool phoneChecked_ = false;
  bool startedLoad_ = false;

  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label heading_;
  Gtk::Label sentence_;
  std::unique_ptr<AppTextField> field_;
  Gtk::Box chipsHolder_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<Gtk::Widget> chipFlow_;
  std::vector<PickChip*> chips_;
  Gtk::Label pickNoteLabel_;
  Gtk::Box attachmentHolder_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<AttachmentPicker> attachment_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<AppIconButton> attach_;
  std::unique_ptr<PrimaryButton> send_;
  std::unique_ptr<ConsentLine> consent_;
  std::unique_ptr<Watch> watch_;
  ScopedConnection paletteWatch_;
  ScopedConnection bodyWatch_;
  AliveGuard alive_;
};

// The line under the sheet saying what goes with the message, with "What's sent" opening the details.
class ConsentLine : public Gtk::Box {
 public:
  explicit ConsentLine(std::optional<std::string> about);
  ~ConsentLine() override;
  void setAbout(std::optional<std::string> about);
  bool expanded() const { return expanded_; }
  void toggle();
  std::string paragraph() const;

 private:
  void update();
  void restyle();

  std::optional<std::string> about_;
  bool expanded_ = false;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<AppIcon> shield_;
  Gtk::Label sentence_;
  std::unique_ptr<Gtk::Widget> button_;
  Gtk::Label paragraph_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
