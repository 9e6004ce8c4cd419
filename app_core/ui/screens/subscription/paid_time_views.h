#pragma once

#include <cairomm/context.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/paid_time.h"
#include "core/models/cloud_phone.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/content_column.h"

namespace zelvo {
class AppState;
struct PhonesChanged;
}

namespace zelvo::ui {

class FactLine;
class MeterBar;
class PrimaryButton;
class SettingsGroup;
class SettingsRow;
class StatusDot;

// What the subscription pages read of a phone; equal while none of it changed. No phone: not listed.
struct PaidTimeShown {
  std::optional<models::CloudPhone> phone;
  bool operator==(const PaidTimeShown& other) const;
};
using PaidTimeWatch = AppScope::Selected<PhonesChanged, PaidTimeShown>;
// Watches what `dependent` shows of the phone `phoneId`; `onChange` runs when it changes.
[[nodiscard]] PaidTimeWatch watchPaidTime(Gtk::Widget& dependent, std::string phoneId, std::function<void()> onChange);

// The frame of a subscription page: a centred scrolling column on the page colour (also behind an empty page) and a
// slot for the bar at its foot. The page's parts are kept in the order they were made and dropped all at once.
class SubscriptionPageFrame : public Gtk::Box {
 protected:
  SubscriptionPageFrame();
  ~SubscriptionPageFrame() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

  // Keeps `part` (placed by the caller, or borrowed by another part); returns it.
  Gtk::Widget* keepPart(std::unique_ptr<Gtk::Widget> part);
  // Keeps `part` and shows it at the end of the column.
  Gtk::Widget* addPart(std::unique_ptr<Gtk::Widget> part);
  // The bar at the foot around `button` (kept as a part).
  void setBar(std::unique_ptr<Gtk::Widget> button);
  // Takes every part out of its place, then destroys them, last made first (a row reads what it borrows as it goes).
  void dropParts();

  Gtk::ScrolledWindow scroller_;
  ContentColumn centre_{560};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 14};

 private:
  Gtk::Box barSlot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<Gtk::Widget> bar_;
};

// Starts a view's one load: from the loop after the view is first shown, while it is still there; later showings
// start nothing.
void loadOnceShown(bool& started, const AliveGuard& alive, std::function<void()> load);

// The renew page's and guest view's load: starts a wallet read, then reads the phone's renew options; the refusal's
// message, or none once read.
[[nodiscard]] Task<std::optional<std::string>> readRenewOptions(AppState& state, std::string phoneId);

// The first surface with a thin border and rounded corners, behind the cards of these views.
void paintSurfaceCard(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height, double radius);

// The time left of a phone in large figures, "3 days 5 hours remaining", counted down once a minute while shown.
class TimeLeftLine : public Gtk::Box {
 public:
  static constexpr std::chrono::seconds kTick{60};

  explicit TimeLeftLine(models::CloudPhone phone);
  ~TimeLeftLine() override;

  void setPhone(models::CloudPhone phone);
  // The words as read: "3 days 5 hours remaining".
  std::string text() const { return text_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void redraw();
  void tickLater();

  models::CloudPhone phone_;
  std::vector<std::unique_ptr<Gtk::Label>> parts_;
  std::string text_;
  Timer tick_;
};

// The title block of a phone's subscription: the phone's title "Subscription" with a back action that closes the
// page, then "Subscription · " and the price and term, the expiry, or how the phone is shared.
class SubscriptionHeading : public Gtk::Box {
 public:
  SubscriptionHeading(const models::CloudPhone& phone, Instant now);
  ~SubscriptionHeading() override;
  // The words after "Subscription · ".
  std::string line() const { return line_.get_text(); }
  bool expiredLine() const { return expired_; }

 private:
  std::unique_ptr<Gtk::Widget> title_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label lead_;
  Gtk::Label line_;
  bool expired_ = false;
};

// The card of a running phone: the time left with "Active" or "Ending", the meter of the term still ahead, the
// renewal line, and the bonus and suspension lines.
class ActiveCard : public Gtk::Box {
 public:
  ActiveCard(const models::CloudPhone& phone, Instant now);
  ~ActiveCard() override;

  const checkout::ActiveCardText& text() const { return text_; }
  TimeLeftLine& timeLeft() { return *timeLeft_; }
  MeterBar& meter() { return *meter_; }
  // The renewal line's label, named "subscription-renews-line".
  Gtk::Label& renewsLine() { return renews_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  checkout::ActiveCardText text_;
  Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::unique_ptr<TimeLeftLine> timeLeft_;
  std::unique_ptr<Gtk::Widget> chip_;
  std::unique_ptr<MeterBar> meter_;
  Gtk::Box renewsRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<Gtk::Widget> renewsIcon_;
  Gtk::Label renews_;
  Gtk::Label every_;
  std::vector<std::unique_ptr<Gtk::Widget>> facts_;
};

// "It can no longer be renewed. Get a new phone from the Store instead."
std::unique_ptr<FactLine> makeGoneLine();

// The expired card of a phone shared with the user: the gone line, nothing when the user may not renew it, else
// the renew button ("Checking price…" while prices load).
class GuestExpiredCard : public Gtk::Box {
 public:
  GuestExpiredCard(const models::CloudPhone& phone, bool loading, bool canStart, std::function<void()> onRenew,
                   Instant now);
  ~GuestExpiredCard() override;
  PrimaryButton* button() { return button_.get(); }
  FactLine* goneLine() { return gone_.get(); }

 private:
  std::unique_ptr<PrimaryButton> button_;
  std::unique_ptr<FactLine> gone_;
};

// The group of rows of an own phone's subscription; with `offerRefund` it reads the refund quote once after its
// first frame and, when prepaid time not yet started can come back, adds the "Unused time" row that opens the
// refund sheet. A failed read shows nothing.
class TermGroup : public Gtk::Box {
 public:
  TermGroup(models::CloudPhone phone, bool offerRefund, std::vector<Gtk::Widget*> rows);
  ~TermGroup() override;

  // Shows `rows` in the place of the rows given before, which it hands back; the quote it read stays.
  void setRows(std::vector<Gtk::Widget*> rows);

  // The "Unused time" row; null until it is offered.
  SettingsRow* unusedRow() { return unused_.get(); }
  bool quoteRead() const { return quote_.has_value(); }

 protected:
  void on_map() override;

 private:
  Task<void> load();
  void rebuild();

  models::CloudPhone phone_;
  bool offerRefund_;
  std::vector<Gtk::Widget*> rows_;
  bool started_ = false;
  std::optional<models::RefundQuote> quote_;
  std::unique_ptr<SettingsRow> unused_;
  std::unique_ptr<SettingsGroup> group_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
