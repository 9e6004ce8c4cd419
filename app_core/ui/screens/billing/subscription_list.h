#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/fixed.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/settings_host.h"

namespace zelvo::ui {

class CenteredTitle;
class ViewAllRow;

// What a subscription shows of one phone: a list follows the phones by these values.
struct SubscriptionFacts {
  std::string id;
  std::string name;
  std::string plan;
  std::string term;
  int status = 0;
  Instant renews;
  bool autoRenew = false;
  std::int64_t cents = 0;
  std::optional<Instant> retained;
  bool shared = false;
  bool settled = false;
  bool operator==(const SubscriptionFacts&) const = default;
};
std::vector<SubscriptionFacts> subscriptionFactsOf(AppState& state);
using SubscriptionsWatch = AppScope::Selected<PhonesChanged, std::vector<SubscriptionFacts>>;
[[nodiscard]] SubscriptionsWatch watchSubscriptions(Gtk::Widget& dependent, std::function<void()> onChange);
// The state's subscriptions in the order they end.
std::vector<models::CloudPhone> subscriptionsOf(AppState& state);
// Some phone of the list is not checked yet.
bool anyPhoneUnsettled(AppState& state);

// Subscriptions as rows of one group, in the order given: plan icon, name, how the paid time ends and the price or
// the end date, each tapped open on its phone's subscription page; then a view-all row when one is asked for.
// With swiping on, a row renews towards the end edge and leads to deleting the phone towards the start edge.
// The group is as tall as all its rows, but rows exist only for those in view of the page's scroller (and a margin):
// an account with thousands of phones still scrolls as one page. Name and line keep to one line each, so every row
// has one height.
class SubscriptionList : public Gtk::Fixed {
 public:
  static constexpr int kMargin = 6;  // rows made beyond the view on each side

  struct Options {
    std::vector<models::CloudPhone> phones;
    Instant now;
    std::optional<long long> viewAll;  // the count the view-all row names
    std::function<void()> onViewAll;
    bool swipe = false;
    // When given, the list keeps only the phones' ids and looks a phone up as its row is made (a page over the
    // state's phones); else it keeps `phones`.
    std::function<const models::CloudPhone*(const std::string&)> lookup;
  };
  explicit SubscriptionList(Options options);
  ~SubscriptionList() override;

  // Other phones, or the same at another time: the rows whose look stays are kept.
  void setPhones(std::vector<models::CloudPhone> phones, Instant now);
  // The same for a list that looks its phones up: only their ids are taken.
  void setOrder(const std::vector<const models::CloudPhone*>& phones, Instant now);
  // The rows' keys, "subscription-" and the phone's id, in order.
  const std::vector<std::string>& rowKeys() const;
  // The row of `key` while it exists (in view), else null.
  Gtk::Widget* row(const std::string& key);
  // How many rows exist now.
  std::size_t rowsMade() const { return rows_.size(); }
  int rowHeight() const { return rowHeight_; }

 protected:
  void on_map() override;
  void on_unmap() override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  struct Made;
  std::unique_ptr<Made> make(const models::CloudPhone& phone);
  void retire(std::unique_ptr<Made> made);
  void measureRows();
  void placeSoon();
  void place();
  int contentHeight() const;
  int count() const { return static_cast<int>(ids_.size()); }
  const models::CloudPhone* phoneAt(int index) const;
  // Keys and kept rows for the ids now held; `phones`, when given, are the phones of those ids.
  void follow(Instant now, const std::vector<const models::CloudPhone*>* phones);

  Options options_;
  std::vector<std::string> ids_;
  mutable std::optional<std::vector<std::string>> keys_;
  std::map<int, std::unique_ptr<Made>> rows_;  // by place in the list
  std::unique_ptr<ViewAllRow> viewAll_;
  int rowHeight_ = 0;
  int viewAllHeight_ = 0;
  int width_ = 0;
  sigc::connection scrolled_;
  sigc::connection placeLater_;
};

// Every own phone's paid term in the order it ends, with the monthly cost of those that renew.
class SubscriptionsScreen : public Gtk::Bin {
 public:
  SubscriptionsScreen();
  ~SubscriptionsScreen() override;

  const std::string& summary() const { return summary_; }
  // The empty line, when one is shown.
  const std::optional<std::string>& emptyLine() const { return emptyLine_; }
  SubscriptionList* list() { return list_; }
  CenteredTitle* heading() { return heading_; }
  Gtk::Label* titleLabel() { return titleLabel_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  // The state's subscriptions in the order they end, valid until the phones change.
  std::vector<const models::CloudPhone*> subscriptions();
  Instant now();
  // Every part again: for another palette or place.
  void rebuild();
  // What the phones changed: the summary and the rows, or the parts when the list comes or goes.
  void update();

  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  SubscriptionList* list_ = nullptr;
  CenteredTitle* heading_ = nullptr;
  Gtk::Label* titleLabel_ = nullptr;
  Gtk::Label* summaryLabel_ = nullptr;
  std::string summary_;
  std::optional<std::string> emptyLine_;
  bool embedded_ = false;
  bool pending_ = false;
  bool wholeSoon_ = false;
  std::optional<SubscriptionsWatch> watch_;
  std::optional<ScopeWatch<SettingsHostScope>> hostWatch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
