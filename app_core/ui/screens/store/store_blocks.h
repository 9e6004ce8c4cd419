#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"
#include "core/state/catalogue_store.h"
#include "core/store/store_page.h"
#include "ui/runtime/app_scope.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

class ChoicePill;
class SpecStrip;
class WrapFlow;

// The region's measured round trip, watched by its code alone.
using RegionLatencyWatch = AppScope::Selected<CatalogueChanged, std::optional<models::RegionLatency>>;

// One server region to choose: signal bars graded by its measured time and its name; greyed on two lines, with the
// reason as a tooltip, when it cannot take the plan (no tap action).
class RegionPill : public Gtk::EventBox {
 public:
  RegionPill(models::Region region, bool selected, models::Plan plan, std::function<void()> onTap);
  ~RegionPill() override;

  const models::Region& region() const { return region_; }
  bool selected() const { return selected_; }
  bool choosable() const { return static_cast<bool>(onTap_); }
  // The bars shown now (choosable pills only): lit count and colours.
  int litBars() const { return lit_; }
  std::optional<theme::Color> barColor() const { return barColor_; }
  std::optional<theme::Color> dimColor() const { return dimColor_; }
  // The greyed pill's reason and second line.
  const std::string& reason() const { return reason_; }
  const std::string& subline() const { return subline_; }
  PressScale* press() { return press_.get(); }

 private:
  void showBars();

  models::Region region_;
  bool selected_;
  models::Plan plan_;
  std::function<void()> onTap_;
  int lit_ = 0;
  std::optional<theme::Color> barColor_;
  std::optional<theme::Color> dimColor_;
  std::string reason_;
  std::string subline_;
  std::unique_ptr<PressScale> press_;
  std::unique_ptr<ChoicePill> pill_;
  std::unique_ptr<PaintedBox> greyed_;
  std::optional<RegionLatencyWatch> latency_;
  ScopedConnection paletteWatch_;
};

// Over the pills when no region sells the plan; without a plan no region takes orders at all.
class NoRegionsCard : public Gtk::Box {
 public:
  explicit NoRegionsCard(std::optional<models::Plan> plan);
  ~NoRegionsCard() override;
  const store::NoRegionsText& text() const { return text_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  store::NoRegionsText text_;
  PaintedBox icon_;
  Gtk::Box words_{Gtk::ORIENTATION_VERTICAL, 3};
  Gtk::Label title_;
  Gtk::Label body_;
};

// The chosen region's round trip beside the "Server" heading: "…", "No answer", or bars and "<n> ms". Takes no
// space without a region.
class RegionPing : public PaintedBox {
 public:
  explicit RegionPing(std::optional<models::Region> region);
  ~RegionPing() override;
  const store::PingText& text() const { return text_; }
  int litBars() const { return lit_; }

 private:
  void follow();
  void measureReadout(int& width, int& height);
  void paintReadout(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  std::optional<models::Region> region_;
  store::PingText text_;
  int lit_ = 0;
  std::optional<theme::Color> color_;
  std::optional<RegionLatencyWatch> latency_;
  ScopedConnection paletteWatch_;
};

// A section's title, with an optional readout (not owned) at the far end that wraps under the title when both do
// not fit.
class StoreSectionHeading : public Gtk::Box {
 public:
  StoreSectionHeading(const std::string& title, std::unique_ptr<Gtk::Widget> readout = nullptr);
  ~StoreSectionHeading() override;

 private:
  std::unique_ptr<WrapFlow> flow_;
};

// The plan tabs over the current plan's spec strip, on one painted sheet. The selection slides over 240 ms (at once
// under reduced motion); badges ("Out of stock" before "Popular") stand 9 above a tab.
class PlanTabs : public Gtk::Box {
 public:
  PlanTabs(std::vector<models::Plan> plans, int selected, std::vector<bool> outOfStock,
           std::function<void(int)> onSelect);
  ~PlanTabs() override;

  // The page's rebuild: new plans or another selection; the position slides from where it is.
  void update(std::vector<models::Plan> plans, int selected, std::vector<bool> outOfStock);

  double position() const;
  int selected() const { return selected_; }
  double tabHeight() const;
  bool badgeRoom() const;
  PressScale& tab(int index) { return *tabs_.at(static_cast<std::size_t>(index)); }
  std::size_t tabCount() const { return tabs_.size(); }
  SpecStrip& strip() { return *strip_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void buildTabs();
  void tapped(int index);

  std::vector<models::Plan> plans_;
  int selected_;
  std::vector<bool> outOfStock_;
  std::function<void(int)> onSelect_;
  double from_ = 0;
  double to_ = 0;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  std::vector<std::unique_ptr<PressScale>> tabs_;
  std::vector<std::unique_ptr<PaintedBox>> faces_;
  std::unique_ptr<SpecStrip> strip_;
  std::unique_ptr<animation::AnimationController> slide_;
  ScopedConnection slideWatch_;
};

// The staged layout's pinned bar: the order line and renewal line, the price and "Due today", the availability
// line when the plan cannot be bought in the region shown, and the page's buy button.
class StoreSummaryBar : public Gtk::Box {
 public:
  struct Options {
    models::Plan plan;
    models::BillingTerm term = models::BillingTerm::month;
    std::optional<models::SpecialOffer> offer;
    std::vector<models::BillingTerm> terms;  // the plan's, for the offer's renewal line
    bool outOfStockEverywhere = false;
    std::optional<models::Region> region;
    bool sells = false;
  };
  StoreSummaryBar(Options options, std::unique_ptr<Gtk::Widget> button);
  ~StoreSummaryBar() override;

  const std::optional<std::string>& availability() const { return availability_; }
  std::string orderLine() const { return order_.get_text(); }
  std::string renewalLine() const { return renewal_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::optional<std::string> availability_;
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box left_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box right_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label order_;
  Gtk::Label renewal_;
  std::unique_ptr<Gtk::Widget> price_;
  Gtk::Label due_;
  std::unique_ptr<Gtk::Widget> warning_;
  std::unique_ptr<Gtk::Widget> button_;
};

// The loading placeholder in the page's shape, announced as "Loading plans".
class StoreSkeleton : public Gtk::Box {
 public:
  StoreSkeleton();
  ~StoreSkeleton() override;

 private:
  Gtk::Box blocks_{Gtk::ORIENTATION_VERTICAL, 14};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<Gtk::Widget> shimmer_;
};

// A centred title, a line and a text button: the empty catalogue and the failed load.
class StoreNotice : public Gtk::Box {
 public:
  // "No plans available" with "Check again".
  static std::unique_ptr<StoreNotice> noPlans(std::function<void()> onCheckAgain);
  // "Couldn't load the plans" with "Try again".
  static std::unique_ptr<StoreNotice> catalogueFailed(std::function<void()> onTryAgain);
  ~StoreNotice() override;

  std::string title() const { return title_.get_text(); }
  PressScale& button() { return *button_; }

 private:
  StoreNotice(const std::string& title, const std::string& line, const std::string& button,
              std::function<void()> onTap, bool live);

  Gtk::Label title_;
  Gtk::Label line_;
  std::unique_ptr<PressScale> button_;
};

// A round accent disc with a check mark.
class StoreCheckDisc : public PaintedBox {
 public:
  explicit StoreCheckDisc(int diameter = 16);
};

// The back chip to the shell, for a shell that hides its bar; nothing otherwise (this desktop never hides it).
// `child` (not owned) takes the rest of the height.
class StoreWayOut : public Gtk::Box {
 public:
  explicit StoreWayOut(std::unique_ptr<Gtk::Widget> child);
  ~StoreWayOut() override;
  Gtk::Widget& child() { return *child_; }

 private:
  std::unique_ptr<Gtk::Widget> back_;
  std::unique_ptr<Gtk::Widget> child_;
};

// The page's header: "Choose your phone" with the wallet chip (staged) or "Choose your cloud phone" (one page).
class StoreHeader : public Gtk::Box {
 public:
  StoreHeader(const models::Plan& plan, models::BillingTerm term, bool staged);
  ~StoreHeader() override;
  std::string title() const { return title_.get_text(); }

 private:
  std::unique_ptr<Gtk::Widget> back_;
  Gtk::Label title_;
  std::unique_ptr<Gtk::Widget> chip_;
};

}  // namespace zelvo::ui
