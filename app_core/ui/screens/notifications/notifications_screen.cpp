/*
 * Shows the notification list grouped by day, or a spinner, a failure message or an empty message
 * in its place. A list change in the store reaches update() through watch_, which compares the new
 * snapshot with built_, the one on screen. If just read marks differ, the rows are changed in
 * place; otherwise rebuild() replaces the whole body. parts_ owns the body's widgets, while rows_
 * holds plain pointers into it, indexed like the list in built_.
 */
#include "ui/screens/notifications/notifications_screen.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "core/notifications/notification_list.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/notifications/notification_row.h"
#include "ui/screens/notifications/notification_tap.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

NotificationsScreen::Shown notificationsShownOf(AppState& state) {
  const NotificationsStore& store = state.notifications();
  return {store.notificationListPending(), store.notificationListFailed(), store.notifications()};
}

// Two lists that differ at most in their read marks: the rows can follow in place.
bool sameRowsButReadMarks(const std::vector<models::AppNotification>& a,
                          const std::vector<models::AppNotification>& b) {
  // The lambda takes copies so it can level the read marks before comparing everything else.
  // Unread A, B against read A, B gives true; A, B against B, A gives false, and so do lists of
  // different lengths.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](models::AppNotification x, models::AppNotification y) {
                      x.unread = y.unread;
                      return x == y;
                    });
}

std::unique_ptr<Gtk::Label> centredText(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>();
  label->set_text(text);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_halign(Gtk::ALIGN_CENTER);
  applyTextStyle(*label, style);
  return label;
}

}  // namespace

NotificationsScreen::NotificationsScreen(bool panel) : panel_(panel) {
  set_name("notifications-screen");
  // Always there and enabled: the service and the tray are told even when nothing is unread.
  markAll_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Mark all read", .onTap = [this] { markAllRead(); }, .style = AppText::bodyFace(600, 12, 13)});
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Notifications",
      .onBack =
          [this] {
            // Leaving a panel's only page closes the panel.
            if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
          },
      .trailing = markAll_.get()});
  setHeader(header_.get());
  // The header above borrows markAll_, so the button is made first. Changes with a topic other
  // than the list are filtered out and cause no update.
  watch_.emplace(AppScope::select<NotificationsChanged>(
      *this, [](AppState& state) -> EventStream<NotificationsChanged>& { return state.notifications().changes(); },
      notificationsShownOf, [this] { update(); },
      [](const NotificationsChanged& change) { return change.topic == NotificationsChanged::Topic::list; }));
  // Fills the page at once instead of waiting for a change; built_ is still empty, so this first
  // call takes the rebuild path.
  update();
}

NotificationsScreen::~NotificationsScreen() {
  // The watch ends first so that no change can call update() on a screen being taken apart. The
  // header is then detached from the base, because this class owns it.
  watch_.reset();
  setHeader(nullptr);
  // Children leave the body before they are destroyed. parts_ is then emptied from the back, since
  // each group was added after the rows it points to and must go before them.
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

void NotificationsScreen::markAllRead() {
  if (AppState* state = AppScope::read(*this)) state->notifications().markAllNotificationsRead();
}

void NotificationsScreen::retry() {
  if (AppState* state = AppScope::read(*this)) {
    spawn("notifications", "list", state->notifications().ensureNotificationList(), state->scope().token());
  }
}

// The row is taken by value because marking it read can replace built_, where it came from. In a
// panel, this screen may be gone when the call returns, so nothing may follow it.
void NotificationsScreen::open(models::AppNotification row) { openTappedNotification(*this, row, panel_); }

void NotificationsScreen::update() {
  const Shown shown = watch_ && watch_->value() ? *watch_->value() : Shown{};
  // A read mark restyles its row in place; anything else builds the page again.
  if (built_ && built_->pending == shown.pending && built_->failed == shown.failed &&
      sameRowsButReadMarks(built_->list, shown.list)) {
    // The loop counts rows_, not the list: while the spinner or a message shows, rows_ is empty
    // even if the list holds entries.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setUnread(shown.list[i].unread);
    // Stored even when no row was rebuilt: the next comparison and the tap handlers read the
    // current read marks from here.
    built_ = shown;
    return;
  }
  rebuild(shown);
}

void NotificationsScreen::rebuild(const Shown& shown) {
  built_ = shown;
  // A failure counts only while the list is still pending. With pending false and failed true,
  // three loaded notifications still show as a list.
  body_ = shown.pending ? (shown.failed ? Body::failed : Body::spinner) : shown.list.empty() ? Body::empty : Body::list;
  Gtk::Box& sections = body();
  for (Gtk::Widget* child : sections.get_children()) sections.remove(*child);
  // The old widgets are out of the body but stay alive until the new ones are shown, then go from
  // the back, groups before their rows. rows_ is cleared because it points into them.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  rows_.clear();
  days_.clear();
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    Gtk::Widget& made = keep(std::move(part));
    made.set_margin_top(top);
    sections.pack_start(made, false, false);
    return made;
  };

  switch (body_) {
    case Body::spinner: {
      auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 20, .strokeWidth = 2});
      spinner->set_halign(Gtk::ALIGN_CENTER);
      add(std::move(spinner), 48);
      break;
    }
    case Body::failed: {
      add(centredText("Couldn't load your notifications", AppText::bodySm()), 48);
      auto again = std::make_unique<AppTextButton>(AppTextButton::Options{.label = "Try again", .onTap = [this] {
        retry();
      }});
      again->set_halign(Gtk::ALIGN_CENTER);
      add(std::move(again), 8);
      break;
    }
    case Body::empty:
      add(centredText("All caught up", AppText::headingSm()), 48);
      add(centredText("Phone and billing updates land here.", AppText::bodySm()), 6);
      break;
    case Body::list: {
      // The slots start as null and are filled through the day groups, so the groups must cover
      // each index of the list before update() calls through rows_.
      rows_.assign(shown.list.size(), nullptr);
      bool first = true;
      for (const notifications::NotificationDay& day : notifications::groupByDay(shown.list)) {
        days_.push_back(day.label);
        add(std::make_unique<SectionLabel>(day.label, SectionLabel::Padding{.left = 4, .bottom = 10}), first ? 16 : 24);
        first = false;
        SettingsGroup::Options group;
        for (const std::size_t index : day.rows) {
          // The handler keeps an index and looks the notification up on tap, so it passes on the
          // present read mark. The index stays right because in-place updates never change the
          // order.
          auto row = std::make_unique<NotificationRow>(shown.list[index], [this, index] {
            if (built_ && index < built_->list.size()) open(built_->list[index]);
          });
          rows_[index] = row.get();
          // Rows go into parts_ for ownership but are not packed into the body; the group receives
          // them as plain pointers.
          group.children.push_back(&keep(std::move(row)));
        }
        add(std::make_unique<SettingsGroup>(std::move(group)), 0);
      }
      break;
    }
  }
  sections.show_all();
  while (!old.empty()) old.pop_back();
}

}  // namespace zelvo::ui
