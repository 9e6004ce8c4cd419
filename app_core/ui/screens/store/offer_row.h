#pragma once

#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"
#include "core/store/offer_wording.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "core/util/time.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

class ChoiceRing;
class FactLine;
class OfferEmblem;
class WrapFlow;

// The coloured pill over an offer card's top edge, its emblem at the left end; hidden from assistive technology
// (the card says it).
class OfferTag : public Gtk::Box {
 public:
  OfferTag(std::string label, std::string kind, std::string offerId);
  ~OfferTag() override;

  const std::string& label() const { return label_; }
  const std::string& kind() const { return kind_; }
  OfferEmblem& emblem() { return *emblem_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::string label_;
  std::string kind_;
  std::unique_ptr<OfferEmblem> emblem_;
  Gtk::Label text_;
};

// One special offer: its length (with the bonus), price, list price and saving, the foot line; the tag above.
// Selected, it is tinted with an accent border, the look changing over 120 ms. Dimmed and untappable exactly when
// it is not offered in the region in effect.
class OfferCard : public PressScale {
 public:
  struct Options {
    models::SpecialOffer offer;
    std::optional<std::string> notInRegion;
    std::optional<std::string> thenLine;
    bool selected = false;
    std::function<void()> onTap;
    Instant now;
  };
  explicit OfferCard(Options options);
  ~OfferCard() override;

  void setSelected(bool selected);
  bool selected() const { return options_.selected; }
  const models::SpecialOffer& offer() const { return options_.offer; }
  const store::OfferCardText& text() const { return text_; }
  OfferTag* tag() { return tag_.get(); }
  // How far the selected look has come (0 none … 1 full).
  double selection() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  PressScale::Options surface() const;
  void paintHead(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);
  void styleFoot();

  Options options_;
  store::OfferCardText text_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box tagSlot_{Gtk::ORIENTATION_HORIZONTAL, 0};
  std::unique_ptr<OfferTag> tag_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Box headRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<PaintedBox> head_;
  std::unique_ptr<ChoiceRing> ring_;
  std::unique_ptr<Gtk::Widget> price_;
  Gtk::Box wasRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label was_;
  std::unique_ptr<Gtk::Widget> saving_;
  Gtk::Label foot_;
  std::unique_ptr<animation::AnimationController> change_;
  ScopedConnection changeConnection_;
};

// The card of the mobile app's download pages, for offers only the app can claim.
class GetTheApp : public Gtk::Box {
 public:
  GetTheApp();
  ~GetTheApp() override;
  PressScale& android() { return *android_; }
  PressScale& windows() { return *windows_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Label title_;
  std::unique_ptr<WrapFlow> buttons_;
  PressScale* android_ = nullptr;  // owned by the flow
  PressScale* windows_ = nullptr;
};

// The cards side by side, each `cardWidth` wide, 10 apart and all as tall as the tallest, `padding` at both ends.
class OfferStrip : public Gtk::Container {
 public:
  OfferStrip();
  ~OfferStrip() override;

  void setCards(std::vector<std::unique_ptr<OfferCard>> cards);
  void setLayout(double cardWidth, double padding);
  const std::vector<std::unique_ptr<OfferCard>>& cards() const { return cards_; }

 protected:
  GType child_type_vfunc() const override { return G_TYPE_NONE; }
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* widget) override;
  void on_remove(Gtk::Widget* widget) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void dropCards();

  std::vector<std::unique_ptr<OfferCard>> cards_;
  double cardWidth_ = 158;
  double padding_ = 0;
};

// A plan's special offers under "Duration": the cards sharing the width (up to 200 each, left-aligned) or 158 wide
// in a sideways-scrolling row that runs under the page's side margins; below, the download card when an offer is
// only for the app, and the chosen offer's condition.
class OfferRow : public Gtk::Box {
 public:
  struct Options {
    models::Plan plan;
    std::vector<models::SpecialOffer> offers;
    std::vector<models::BillingTerm> terms;
    std::optional<std::string> chosenId;
    std::optional<models::Region> region;
    std::function<void(const models::SpecialOffer&)> onSelect;
    double inset = 0;  // the page's side margin the scrolling row runs under
    Instant now;
  };
  explicit OfferRow(Options options);
  ~OfferRow() override;

  // The page's rebuild: the same offers keep their cards (and emblems), the selection changing over 120 ms.
  void update(Options options);

  // What a card's tap does: an app-only offer opens the download page; another, not yet chosen, is chosen.
  void tapped(const models::SpecialOffer& offer);

  OfferCard* card(const std::string& offerId) const;
  std::size_t cardCount() const { return strip_.cards().size(); }
  const store::OfferRowLayout& layout() const { return layout_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  GetTheApp* getTheApp() { return getTheApp_.get(); }
  FactLine* condition() { return condition_.get(); }
  const std::optional<std::string>& conditionText() const { return conditionText_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void buildCards();
  void buildBelow();
  void applyLayout(double width);

  Options options_;
  store::OfferRowLayout layout_;
  Gtk::ScrolledWindow scroller_;
  OfferStrip strip_;
  std::unique_ptr<GetTheApp> getTheApp_;
  std::unique_ptr<FactLine> condition_;
  std::optional<std::string> conditionText_;
  std::optional<double> laidOutFor_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
