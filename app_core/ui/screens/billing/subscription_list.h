#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class SettingsGroup;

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
class SubscriptionList : public Gtk::Box {
 public:
  struct Options {
    std::vector<models::CloudPhone> phones;
    Instant now;
    std::optional<long long> viewAll;  // the count the view-all row names
    std::function<void()> onViewAll;
    bool swipe = false;
  };
  explicit SubscriptionList(Options options);
  ~SubscriptionList() override;

  // The rows' keys, "subscription-" and the phone's id, in order.
  const std::vector<std::string>& rowKeys() const { return keys_; }
  Gtk::Widget* row(const std::string& key);

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::string> keys_;
  std::vector<Gtk::Widget*> rows_;
  std::unique_ptr<SettingsGroup> group_;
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

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void rebuild();

  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  SubscriptionList* list_ = nullptr;
  std::string summary_;
  std::optional<std::string> emptyLine_;
  std::optional<SubscriptionsWatch> watch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
