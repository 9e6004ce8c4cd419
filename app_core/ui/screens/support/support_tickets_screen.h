#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/support_records.h"
#include "core/state/support_store.h"
#include "core/support/support_list_rules.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class ContentColumn;
class ScreenHeader;
class SearchField;
class SettingsRow;
class SupportComposeButton;

// One conversation as a list row: bubble, subject over its line, the unread dot, a chevron; a tap opens it from
// `opener`. The row and the widgets it borrows go to `keep`, the borrowed ones first.
SettingsRow& keepSupportTicketRow(const models::SupportTicket& ticket, Gtk::Widget& opener,
                                  const std::function<Gtk::Widget&(std::unique_ptr<Gtk::Widget>)>& keep);

// All the person's support conversations: a search over them, those that need the person first, the others a page
// at a time as the list nears its end, and the "New conversation" bar. It keeps its header and bar wherever it is
// pushed, the settings dialog included.
class SupportTicketsScreen : public Gtk::Box {
 public:
  SupportTicketsScreen();
  ~SupportTicketsScreen() override;

  // What the page shows of the state.
  struct Shown {
    std::vector<models::SupportTicket> tickets;
    bool loaded = false;
    bool kept = true;
    bool operator==(const Shown&) const = default;
  };

  void setSearch(const std::string& text);
  const std::string& search() const { return search_; }
  std::size_t shownOthers() const { return shownOthers_; }
  bool searchShown() const;
  SearchField* searchField() { return searchField_.get(); }
  SupportListFooter footer() const { return footer_; }
  // The headings with their counts and the conversations' ids, in list order (tests).
  const std::vector<SupportListEntry>& entries() const { return entries_; }
  const std::vector<SettingsRow*>& rows() const { return rows_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  SupportComposeButton& composeBar() { return *compose_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void rebuild();
  // The header and the search field, made again when the palette changes.
  void buildTop();
  void pageIfNearEnd();
  std::vector<models::SupportTicket> matches() const;

  std::string search_;
  TextController searchText_;
  std::size_t shownOthers_ = kSupportListPage;
  SupportListFooter footer_ = SupportListFooter::spinner;
  std::vector<SupportListEntry> entries_;
  std::vector<SettingsRow*> rows_;
  bool started_ = false;

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box headerSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box searchSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<SearchField> searchField_;
  std::unique_ptr<SupportComposeButton> compose_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<sigc::connection> scrollWatch_;
  ScopedConnection paletteWatch_;
  std::optional<AppScope::Selected<SupportChanged, Shown>> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
