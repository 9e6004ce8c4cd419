#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/support_records.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class SettingsRow;

// What one conversation is about: its status, number, topic and dates, the facts the service attached to it, and
// links to its phone, the phone's subscription and its bill. Beside the transcript (`inSheet` false) or in a sheet of
// its own; links open above the conversation page (`host`), closing the sheet first.
class SupportDetails : public Gtk::Box {
 public:
  SupportDetails(models::SupportTicket ticket, std::string notes, Gtk::Widget* host, bool inSheet);
  ~SupportDetails() override;

  // What the rows read, in order (tests read these).
  struct Row {
    std::string title;
    std::optional<std::string> value;
    std::optional<std::string> subtitle;
    bool link = false;
  };
  const std::vector<std::pair<std::string, std::string>>& conversationFacts() const { return facts_; }
  const std::vector<Row>& aboutRows() const { return rows_; }
  bool hasFootnote() const { return footnote_; }
  // Taps the About row titled `title`; false when there is none with a link.
  bool tapRow(const std::string& title);

 private:
  void rebuild();
  void dropParts();
  void go(std::function<void(Gtk::Widget&)> action);

  models::SupportTicket ticket_;
  std::string notes_;
  Gtk::Widget* host_;
  bool inSheet_;
  std::vector<std::pair<std::string, std::string>> facts_;
  std::vector<Row> rows_;
  std::vector<std::function<void()>> taps_;
  bool footnote_ = false;
  std::unique_ptr<Gtk::Box> content_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<PhonesChanged, std::vector<std::string>>> phones_;
  AliveGuard alive_;
};

// Opens the details in a sheet over `context`, with their own heading.
[[nodiscard]] Task<void> showSupportDetails(Gtk::Widget& context, models::SupportTicket ticket, std::string notes,
                                            Gtk::Widget* host);

}  // namespace zelvo::ui
