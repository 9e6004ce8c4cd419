#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/state/catalogue_store.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/local_time.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/settings_host.h"
#include "ui/widgets/recycled_rows.h"

namespace zelvo::ui {

class CenteredTitle;
class PageLine;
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
// The state's subscriptions in the order they end.
std::vector<models::CloudPhone> subscriptionsOf(AppState& state);
// Some phone of the list is not checked yet.
bool anyPhoneUnsettled(AppState& state);

// Subscriptions as rows of one group, in the order given: plan icon, name, how the paid time ends and the price or
// the end date, each tapped open on its phone's subscription page; then a view-all row when one is asked for.
// With swiping on, a row renews towards the end edge and leads to deleting the phone towards the start edge.
// Rows exist only for those in view, filled again with other phones as the page scrolls. Name and line keep to one
// line each, so every row has one height.
class SubscriptionList : public RecycledRowGroup {
 public:
  struct Options {
    std::vector<models::CloudPhone> phones;
    Instant now;
    std::optional<long long> viewAll;  // the count the view-all row names
    std::function<void()> onViewAll;
    bool swipe = false;
    // When given, the list keeps only the phones' ids and looks a phone up as its row is filled (a page over the
    // state's phones); else it keeps `phones`.
    std::function<const models::CloudPhone*(const std::string&)> lookup;
  };
  explicit SubscriptionList(Options options);
  ~SubscriptionList() override;

  // Other phones, or the same at another time: the rows whose look stays are left alone.
  void setPhones(std::vector<models::CloudPhone> phones, Instant now);
  // The same for a list that looks its phones up: only their ids are taken.
  void setOrder(const std::vector<const models::CloudPhone*>& phones, Instant now);
  // The same order, some phones changed in place: only their rows are filled again.
  void refill(const std::set<std::string>& ids, Instant now);
  // The rows' keys, "subscription-" and the phone's id, in order.
  const std::vector<std::string>& rowKeys() const;
  // The row of `key` while it exists (in view), else null.
  Gtk::Widget* row(const std::string& key);

 private:
  struct RowSlot;
  std::unique_ptr<Slot> makeSlot() override;
  bool fill(Slot& slot, int index) override;
  const models::CloudPhone* phoneAt(int index) const;

  Options options_;
  TimeZone zone_ = TimeZone::local();  // taken with each new list: reading it costs a file look-up
  std::vector<std::string> ids_;
  mutable std::optional<std::vector<std::string>> keys_;
  std::unique_ptr<ViewAllRow> viewAll_;
};

// What the subscriptions page shows of the state's phones, followed notice by notice: a notice that names phones
// reads only those.
class SubscriptionsBook {
 public:
  enum class Change { none, inPlace, order };
  // Everything again; `order` when anything changed.
  Change readAll(AppState& state);
  // What a notice changed; the ids of phones changed in place gather in `changed`.
  Change heard(AppState& state, const PhonesChanged& notice);
  std::set<std::string> takeChanged() { return std::exchange(changed_, {}); }

 private:
  std::unordered_map<std::string, SubscriptionFacts> facts_;
  std::set<std::string> changed_;
};

// Follows what subscriptions show of the state's phones for a page that reads them itself (the wallet's): `onChange`
// runs after a notice that changed any of it, reading only the phones a notice names, or after the catalogue, which
// decides whether a phone is checked.
class SubscriptionsWatch {
 public:
  SubscriptionsWatch(Gtk::Widget& dependent, std::function<void()> onChange);
  SubscriptionsWatch(const SubscriptionsWatch&) = delete;
  SubscriptionsWatch& operator=(const SubscriptionsWatch&) = delete;

 private:
  // Reads every phone when the state is another one.
  void follow(AppState& state);

  SubscriptionsBook book_;
  AppState* of_ = nullptr;
  unsigned long revision_ = 0;
  std::optional<AppScope::Selected<PhonesChanged, unsigned long>> phones_;
  std::optional<AppScope::Selected<CatalogueChanged, unsigned long>> catalogue_;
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
  // The phones changed in place (their order and membership the same): the summary and their rows.
  void updateInPlace(const std::set<std::string>& ids);
  bool noteChange(const PhonesChanged& notice);

  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  SubscriptionList* list_ = nullptr;
  CenteredTitle* heading_ = nullptr;
  Gtk::Label* titleLabel_ = nullptr;
  PageLine* summaryLine_ = nullptr;
  std::string summary_;
  std::optional<std::string> emptyLine_;
  bool embedded_ = false;
  bool pending_ = false;
  bool wholeSoon_ = false;
  SubscriptionsBook book_;
  SubscriptionsBook::Change heard_ = SubscriptionsBook::Change::none;
  unsigned long revision_ = 0;
  std::optional<AppScope::Selected<PhonesChanged, unsigned long>> watch_;
  std::optional<AppScope::Selected<CatalogueChanged, unsigned long>> catalogueWatch_;
  std::optional<ScopeWatch<SettingsHostScope>> hostWatch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
