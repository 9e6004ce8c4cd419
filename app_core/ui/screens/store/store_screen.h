#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/shell/shortcut_bus.h"
#include "core/store/store_page.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class CheckoutSheet;
class OfferRow;
class PlanTabs;
class PressScale;
class Spinner;
class StoreSummaryBar;

// The Store tab: choose a plan, a server, an Android version and a term, and buy. Below a pane of 960 the staged
// layout with the summary bar pinned under the choices, whose button opens the checkout sheet; from 960 the choices
// beside the order summary with the checkout embedded. Until there are plans: the failure, loading or empty view.
class StoreScreen : public Gtk::Box {
 public:
  static constexpr double kOnePageWidth = 960;

  StoreScreen();
  ~StoreScreen() override;

  enum class Body { loading, failed, empty, staged, onePage };
  Body body() const { return body_; }
  const store::StoreSelection& selection() const { return selection_; }

  // The page's actions, as its controls run them.
  void selectPlan(int index);
  void selectRegion(const models::Region& region);
  void selectTerm(models::BillingTerm term);
  void selectOffer(const models::SpecialOffer& offer);
  void selectVersion(const std::string& version);
  void soldOut();
  // Pull to refresh (F5): the catalogue, regions, wallet and offers again; its mark shows until it ends.
  void refresh();
  bool refreshing() const { return refreshing_; }

  // What is shown now; null when absent.
  PlanTabs* planTabs() { return tabs_.get(); }
  OfferRow* offerRow() { return offerRow_.get(); }
  StoreSummaryBar* summaryBar() { return bar_; }
  PressScale* buyButton() { return buy_; }
  CheckoutSheet* embedded() { return embedded_.get(); }
  // The one-page summary's reason the plan cannot be bought here; none with the checkout embedded.
  const std::optional<std::string>& unavailableFact() const { return unavailableFact_; }

  // The choices in effect now.
  struct Effective {
    models::Plan plan;
    int index = 0;
    std::optional<models::Region> region;
    bool sells = false;
    std::optional<models::SpecialOffer> offer;
    std::string version;
    bool outOfStockEverywhere = false;
    std::vector<models::BillingTerm> terms;
  };
  std::optional<Effective> effective() const;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;
  void on_unmap() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  struct Watches;

  void rebuild();
  void clearParts();
  void buildWayOut(std::unique_ptr<Gtk::Widget> child);
  void buildHead(Gtk::Box& column, const Effective& at, bool staged);
  void buildChoices(Gtk::Box& column, const Effective& at, bool staged);
  void buildStaged(const Effective& at);
  void buildOnePage(const Effective& at);
  void buy();
  void openingLoads();
  [[nodiscard]] Task<void> regionsThenLatency();
  [[nodiscard]] Task<void> runRefresh();
  bool wide() const;

  store::StoreSelection selection_;
  Body body_ = Body::loading;
  bool awaitedPlans_ = false;
  bool refreshing_ = false;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::optional<bool> builtWide_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<PlanTabs> tabs_;
  std::unique_ptr<CheckoutSheet> embedded_;
  std::unique_ptr<OfferRow> offerRow_;
  std::unique_ptr<Gtk::Widget> refreshMark_;
  StoreSummaryBar* bar_ = nullptr;
  PressScale* buy_ = nullptr;
  std::optional<std::string> unavailableFact_;
  std::unique_ptr<Watches> watches_;
  shell::GlobalShortcuts shortcuts_;
  AliveGuard alive_;
};

void defineStorePages();

}  // namespace zelvo::ui
