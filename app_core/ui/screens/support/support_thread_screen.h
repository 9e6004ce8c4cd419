#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/support_records.h"
#include "core/state/support_store.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class LoadFailed;
class SupportCsatRow;
class SupportDetails;
class SupportFooter;
class SupportTranscript;
struct PageArgs;

// The page of one support conversation: its transcript, the reply bar or the notice of an ended conversation, its
// details (beside the transcript from 960 wide, else behind "Details") and the rating once it is solved or closed.
// It loads the conversation, refreshes it every 30 s and at every new read of the conversation list (one pass at a
// time, requests meanwhile folded into one more), sends replies with one picture or file, marks it solved, reopens
// it, starts a follow-up and rates it. Every wait ends in a check that the page is still shown.
class SupportThreadScreen : public Gtk::Box {
 public:
  static constexpr double kWide = 960;

  explicit SupportThreadScreen(std::string ticketId);
  ~SupportThreadScreen() override;

  // ---- What it holds (tests read these) ----
  const std::string& ticketId() const { return ticketId_; }
  const std::optional<models::SupportTicket>& ticket() const { return ticket_; }
  const std::vector<models::SupportMessage>& messages() const { return messages_; }
  bool loading() const { return loading_; }
  const std::optional<std::string>& loadError() const { return loadError_; }
  bool busy() const { return busy_; }
  bool solving() const { return solving_; }
  bool ended() const { return ended_; }
  bool refreshing() const { return refreshing_; }
  const std::optional<std::string>& actionError() const { return actionError_; }
  const std::optional<SupportFile>& attachment() const { return attachment_; }
  std::optional<int> pickedScore() const { return picked_; }
  bool wide() const { return wide_; }
  bool ready() const { return !loading_ && !loadError_ && ticket_.has_value(); }
  bool showRating() const;
  std::string notes() const;
  TextController& reply() { return reply_; }
  // How many service reads of the conversation ran (the first load included).
  int passes() const { return passes_; }

  // ---- Its parts (null while not shown) ----
  SupportTranscript* transcript() const { return transcript_.get(); }
  SupportFooter* footer() const { return footer_.get(); }
  SupportCsatRow* ratingCard() const { return rating_.get(); }
  SupportDetails* sidePanel() const { return details_.get(); }
  LoadFailed* loadFailed() const { return failed_.get(); }
  Gtk::Widget* toolbar() const { return toolbar_.get(); }
  // The toolbar's labels in order: "Back", the title, "Details", "Mark solved" / "Marking...".
  std::vector<std::string> toolbarLabels() const;

  // ---- Its actions ----
  void load();
  void refresh();
  void send();
  void pickAttachment(Gtk::Widget& anchor);
  void setAttachment(std::optional<SupportFile> file);
  void clearAttachment();
  void solve();
  void reopen();
  void newTicket();
  void rate(int score);
  void showDetails();

 protected:
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void start();
  bool shown() const;
  void armTimer();
  void onSupportChanged();
  void rebuild();
  void rebuildToolbar();
  void toBottom();
  Task<void> loadFlow();
  Task<void> refreshFlow();
  Task<void> sendFlow();
  Task<void> pickFlow(Gtk::Widget* anchor);
  Task<void> solveFlow();
  Task<void> reopenFlow();
  Task<void> newTicketFlow();
  Task<void> rateFlow(int score);

  std::string ticketId_;
  AppState* state_ = nullptr;
  bool started_ = false;
  std::optional<models::SupportTicket> ticket_;
  std::vector<models::SupportMessage> messages_;
  bool loading_ = true;
  std::optional<std::string> loadError_;
  bool busy_ = false;
  bool solving_ = false;
  bool ended_ = false;
  std::optional<std::string> actionError_;
  std::optional<SupportFile> attachment_;
  std::uint64_t attachmentSerial_ = 0;
  std::optional<int> picked_;
  bool refreshing_ = false;
  bool refreshPending_ = false;
  std::uint64_t seenRevision_ = 0;
  int passes_ = 0;
  bool wide_ = false;
  TextController reply_;
  Timer timer_;
  ScopedConnection supportWatch_;

  Gtk::Box toolbarSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box main_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bodySlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Widget> toolbar_;
  std::unique_ptr<Gtk::Widget> spinner_;
  std::unique_ptr<LoadFailed> failed_;
  std::unique_ptr<SupportTranscript> transcript_;
  std::unique_ptr<SupportFooter> footer_;
  std::unique_ptr<SupportCsatRow> rating_;
  std::unique_ptr<Gtk::ScrolledWindow> side_;
  std::unique_ptr<Gtk::Box> sideBox_;
  std::unique_ptr<SupportDetails> details_;
  AliveGuard alive_;
};

// Opens the conversation `ticketId` as a page of its own on the navigator nearest `from`.
void pushSupportThread(Gtk::Widget& from, const std::string& ticketId);

// The settings dialog's part of opening a conversation: inside the dialog when `from` lies in it, else into the
// dialog opened at its support section while the app shell is shown. True when it took the conversation; until the
// dialog can hold support pages it takes none and the conversation opens as a page of its own.
bool openSupportThreadInSettingsDialog(Gtk::Widget& from, const std::string& ticketId);

// `ActionKey::openSupportThread`: the dialog's way when it takes the conversation, else the page of its own.
void openSupportThread(const PageArgs& args);

}  // namespace zelvo::ui
