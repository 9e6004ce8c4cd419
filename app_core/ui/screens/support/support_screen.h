#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/learn_records.h"
#include "core/models/support_records.h"
#include "core/state/support_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/scope.h"
#include "ui/runtime/settings_host.h"

namespace zelvo::ui {

class ContentColumn;
class ScreenHeader;
class SettingsRow;
class SupportComposeButton;
class ToolbarButton;

// The support home: the person's latest conversations with a way to all of them, how many wait for them, starting
// a new one and the chat contact. Inside the settings dialog it leaves out its header and bottom bar and offers
// "New conversation" beside its section label instead.
class SupportScreen : public Gtk::Box {
 public:
  SupportScreen();
  ~SupportScreen() override;

  // What the page shows of the state.
  struct Shown {
    std::vector<models::SupportTicket> tickets;
    bool loaded = false;
    int unread = 0;
    std::optional<models::SupportWhatsApp> contact;
    bool operator==(const Shown&) const = default;
  };
  enum class Block { spinner, conversations, empty };

  bool embedded() const { return embedded_; }
  Block block() const { return block_; }
  ScreenHeader* header() { return header_.get(); }
  // The conversation rows, then the see-all row when there is one (tests).
  const std::vector<SettingsRow*>& rows() const { return rows_; }
  SettingsRow* seeAllRow() const { return seeAll_; }
  SettingsRow* contactRow() const { return contactRow_; }
  ToolbarButton* newButton() const { return newButton_; }
  const std::optional<std::string>& conversationsLine() const { return line_; }
  SupportComposeButton* composeBar() const { return compose_.get(); }

  void seeAll();
  // Starts a conversation; once made and while this page is shown, opens it.
  void message(Gtk::Widget& from);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void rebuild();
  void placeMode(bool restyle = false);
  void openWhatsApp(models::SupportWhatsApp contact);

  bool embedded_ = false;
  bool hadBack_ = false;
  Block block_ = Block::spinner;
  std::vector<SettingsRow*> rows_;
  SettingsRow* seeAll_ = nullptr;
  SettingsRow* contactRow_ = nullptr;
  ToolbarButton* newButton_ = nullptr;
  std::optional<std::string> line_;
  bool started_ = false;

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box headerSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box barSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<SupportComposeButton> compose_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<SupportChanged, Shown>> watch_;
  std::optional<ScopeWatch<SettingsHostScope>> hostWatch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
