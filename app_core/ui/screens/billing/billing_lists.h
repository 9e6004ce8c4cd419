#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/billing/wallet_activity.h"
#include "core/state/wallet_store.h"
#include "core/theme/color.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class AppChip;
class BoundedCalendar;
class ScreenHeader;
class SettingsRow;
class SwipeRow;

// The two ends of a range of days, picked on one calendar: "From" and "To", then "Cancel" or "Show". Closes with
// the range, its ends in order.
class DayRangeSheet : public Gtk::Box {
 public:
  DayRangeSheet(std::string title, billing::DayRange bounds, billing::DayRange start);
  ~DayRangeSheet() override;

  BoundedCalendar& calendar() { return *calendar_; }
  // Which end the calendar sets: the start (true) or the end.
  void editStart(bool start);
  const billing::DayRange& range() const { return range_; }
  void confirm();

 private:
  void picked(const CivilTime& day);
  void refreshEnds();

  billing::DayRange range_;
  bool editingStart_ = true;
  Gtk::Label title_;
  Gtk::Box ends_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<AppChip> from_;
  std::unique_ptr<AppChip> to_;
  std::unique_ptr<BoundedCalendar> calendar_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<Gtk::Widget> cancel_;
  std::unique_ptr<Gtk::Widget> ok_;
};

// What the wallet activity and a phone's invoices share: the period chips and the custom range, one PDF download at
// a time, and rows of invoices that open, save or go to support.
class BillingListPage : public AccountPageFrame {
 public:
  ~BillingListPage() override;

  billing::InvoicePeriod period() const { return period_; }
  const std::optional<billing::DayRange>& customRange() const { return custom_; }
  void choosePeriod(billing::InvoicePeriod period);
  // Asks for a custom range; a picked one longer than three months keeps its last three.
  [[nodiscard]] Task<void> _pickCustom();
  // Saves the invoice's PDF unless another save of this page runs.
  [[nodiscard]] Task<void> _download(api::ApiInvoice invoice);
  const std::optional<std::string>& downloadingId() const { return downloadingId_; }
  // The period's days today (none: everything).
  std::optional<billing::DayRange> range() const;

  // The rows shown, by key, in order.
  std::vector<std::string> rowKeys() const;
  SwipeRow* row(const std::string& key);
  // The chips shown, by label.
  AppChip* chip(const std::string& label);
  // The body's single sentence, when it shows one.
  const std::optional<std::string>& sentence() const { return sentence_; }
  bool showsSpinner() const { return spinner_; }

 protected:
  BillingListPage(std::string pickerTitle);

  virtual void rebuild() = 0;
  // Starts the rebuild: the old parts go once the new ones stand.
  void clearBody();
  void finishBody();
  Gtk::Widget& keep(std::unique_ptr<Gtk::Widget> part);
  Gtk::Widget& add(std::unique_ptr<Gtk::Widget> part, int top);
  void addChips(const std::vector<std::pair<std::string, std::function<void()>>>& extra, int selectedExtra);
  void addPeriodChips();
  void addSpinner();
  void addSentence(const std::string& text);
  // The row of an invoice's line: tap opens it, the end swipe saves its PDF, the start swipe reports a problem
  // (not for a top-up when `reportTopUps` is false).
  struct LineRow {
    std::string key;
    std::string title;
    std::string subtitle;
    std::optional<std::string> value;
    std::optional<theme::Color> valueColor;
    std::optional<api::ApiInvoice> invoice;
    bool chevron = true;
    bool reportTopUps = true;
  };
  Gtk::Widget& lineRow(LineRow line);
  void addGroup(std::vector<Gtk::Widget*> rows, int top);
  void openInvoicePage(const api::ApiInvoice& invoice);
  void reportProblem(const api::ApiInvoice& invoice);
  bool stillShown() const;

  AliveGuard alive_;
  std::unique_ptr<ScreenHeader> header_;

 private:
  std::string pickerTitle_;
  billing::InvoicePeriod period_ = billing::InvoicePeriod::quarter;
  std::optional<billing::DayRange> custom_;
  std::optional<std::string> downloadingId_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::unique_ptr<Gtk::Widget>> old_;
  std::vector<std::pair<std::string, SwipeRow*>> rows_;
  std::map<std::string, AppChip*> chips_;
  ScopedConnection paletteWatch_;  // colours are taken when rows are made
  std::optional<std::string> sentence_;
  bool spinner_ = false;
};

// Everything that moved money in or out of the wallet, each with its invoice or receipt where one documents it,
// filtered by kind and period; opens the invoice `openInvoiceId` once it is listed.
class WalletActivityScreen : public BillingListPage {
 public:
  explicit WalletActivityScreen(std::optional<std::string> openInvoiceId = std::nullopt);
  ~WalletActivityScreen() override;

  // Reads the wallet's activity and the invoices together; then opens the asked invoice.
  [[nodiscard]] Task<void> _load();
  void chooseFilter(billing::ActivityFilter filter);
  billing::ActivityFilter filter() const { return filter_; }
  bool loading() const { return loading_; }
  bool opened() const { return opened_; }
  // The lines shown, in order.
  const std::vector<billing::ActivityLine>& shownLines() const { return shown_; }

 protected:
  void rebuild() override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void openAsked();

  std::optional<std::string> openInvoiceId_;
  std::optional<std::vector<api::ApiInvoice>> invoices_;
  bool loading_ = true;
  bool opened_ = false;
  bool reloading_ = false;
  billing::ActivityFilter filter_;
  std::vector<billing::ActivityLine> shown_;
  std::optional<AppScope::Selected<WalletChanged, std::optional<std::vector<models::WalletEntry>>>> activityWatch_;
};

// The purchase invoices of one phone, filtered by period.
class InvoicesScreen : public BillingListPage {
 public:
  InvoicesScreen(std::string deviceId, std::string phoneName);
  ~InvoicesScreen() override;

  [[nodiscard]] Task<void> _load();
  bool loading() const { return loading_; }
  const std::optional<std::vector<api::ApiInvoice>>& invoices() const { return invoices_; }
  // The summary line, when one is shown.
  const std::optional<std::string>& summary() const { return summary_; }

 protected:
  void rebuild() override;

 private:
  std::string deviceId_;
  std::optional<std::vector<api::ApiInvoice>> invoices_;
  bool loading_ = true;
  std::optional<std::string> summary_;
};

}  // namespace zelvo::ui
