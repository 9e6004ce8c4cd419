#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/billing/subscriptions.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

// The wallet tab: the balance and the next renewal, a warning while the balance will not cover the renewals to
// come, loading the wallet and the account number others load it under, the recent activity and the
// subscriptions. One column below 820 of its width, two panes from 820.
class WalletScreen : public Gtk::Bin {
 public:
  WalletScreen();
  ~WalletScreen() override;

  bool twoPanes() const { return twoPanes_; }
  // Lays the page out for `width` (the allocation does this by itself).
  void layoutFor(int width);
  // Reads the wallet and its activity again; failures leave what is shown.
  [[nodiscard]] Task<void> _refresh();

  // What is shown, for lookups: a part by its key ("wallet-balance", "wallet-low-balance-add", …).
  Gtk::Widget* part(const std::string& key);
  const std::optional<billing::LowBalance>& lowBalance() const { return low_; }
  // The section labels, the places and the view-all rows' texts, in order.
  const std::vector<std::string>& sections() const { return sections_; }
  const std::vector<std::string>& places() const { return places_; }
  const std::vector<std::string>& viewAlls() const { return viewAlls_; }
  // The activity rows: title, value, whether the value is in the online colour and whether the row opens.
  struct ActivityRowShown {
    std::string title;
    std::string subtitle;
    std::string value;
    bool online = false;
    bool opens = false;
  };
  const std::vector<ActivityRowShown>& activityRows() const { return activityRows_; }
  // The notes shown: the owed note, the verify banner.
  bool showsOwedNote() const { return owedNote_; }
  bool showsVerifyBanner() const { return verifyBanner_; }
  bool loadEnabled() const { return loadEnabled_; }
  bool showsNotAvailable() const { return notAvailable_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  struct Watches;
  void rebuild();
  Gtk::Widget& keep(std::unique_ptr<Gtk::Widget> part);
  void addWalletBlock(Gtk::Box& into);
  void addComingUp(Gtk::Box& into, const std::vector<models::CloudPhone>& subscriptions);
  void addRecentActivity(Gtk::Box& into);
  void addSubscriptionsPane(Gtk::Box& into, const std::vector<models::CloudPhone>& subscriptions);
  void addHelp(Gtk::Box& into);
  void openSubscriptions();
  Gtk::Widget& subscriptionList(const std::vector<models::CloudPhone>& phones, std::optional<long long> viewAll);
  Gtk::Widget& scrolled(Gtk::Widget& column, bool pullToRefresh);

  bool twoPanes_ = false;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { rebuild(); }};
  bool refreshing_ = false;
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<billing::LowBalance> low_;
  std::vector<std::string> sections_;
  std::vector<std::string> places_;
  std::vector<std::string> viewAlls_;
  std::vector<ActivityRowShown> activityRows_;
  bool owedNote_ = false;
  bool verifyBanner_ = false;
  bool loadEnabled_ = false;
  bool notAvailable_ = false;
  std::unique_ptr<Watches> watches_;
  ScopedConnection paletteWatch_;  // colours are taken when parts are made
  AliveGuard alive_;
};

}  // namespace zelvo::ui
