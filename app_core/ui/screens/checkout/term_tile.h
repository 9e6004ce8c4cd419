#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/checkout/checkout_pieces.h"
#include "core/checkout/renew_pieces.h"
#include "core/models/billing_term.h"
#include "core/models/cloud_phone.h"
#include "core/models/plan.h"
#include "core/models/renew_length.h"
#include "core/theme/app_palette.h"
#include "core/theme/text_style.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

class ChoiceRing;
class WrapFlow;

// The small sale-coloured pill of a sale or a saving.
class CheckoutTag : public PaintedBox {
 public:
  explicit CheckoutTag(std::string text);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The sale pill of a term offer: its sale label in capitals, or its discount followed by "% OFF".
class SaleTag : public CheckoutTag {
 public:
  SaleTag(const std::optional<models::TermOffer>& offer, std::int64_t fallbackPercent = 0,
          const std::string& fallbackLabel = "");
};

// "Save 10%".
class SavingsTag : public CheckoutTag {
 public:
  explicit SavingsTag(std::int64_t percent);
};

// A plan's price for a term in the figure style given, in the sale colour while on sale, the list price struck
// through after it when the sale price is below it; on the text's baseline, shrunk (never grown) to fit its width.
class TermPrice : public PaintedBox {
 public:
  TermPrice(const models::Plan& plan, models::BillingTerm term, theme::TextStyle style);
  // A price given as words; `struckFirst` puts the struck list price before the price.
  TermPrice(checkout::TermPriceText text, theme::TextStyle style, bool struckFirst);
  const checkout::TermPriceText& text() const { return text_; }
  // The style it draws in now: its colour's role in the current palette, so a theme switch keeps it readable.
  theme::TextStyle style() const;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  checkout::TermPriceText text_;
  theme::TextStyle style_;
  theme::AppPalette styledUnder_;
  bool struckFirst_ = false;
};

// One row of a duration list: the choice ring, the term's name with its tag, the price and the price per day. The
// selected tile is tinted, the tint fading in and out over 120 ms.
class TermTile : public PressScale {
 public:
  struct Options {
    models::Plan plan;
    models::BillingTerm term = models::BillingTerm::month;
    bool selected = false;
    std::function<void()> onTap;
  };
  explicit TermTile(Options options);
  ~TermTile() override;

  void setSelected(bool selected);
  bool selected() const { return options_.selected; }
  const checkout::TermTileText& text() const { return text_; }
  // How far the tint has come in (0 none … 1 full).
  double tint() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  PressScale::Options surface() const;
  void styleName();

  Options options_;
  checkout::TermTileText text_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::unique_ptr<ChoiceRing> ring_;
  std::unique_ptr<WrapFlow> heading_;
  Gtk::Label* name_ = nullptr;  // owned by the heading
  Gtk::Box end_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<TermPrice> price_;
  Gtk::Label perDay_;
  std::unique_ptr<animation::AnimationController> fill_;
  ScopedConnection fillConnection_;
};

// One length of the renew page: the choice ring, the term's name with its badge, the struck list price and the price,
// and the price per day. Pressable only with a tap action; one choice of a mutually exclusive group.
class LengthRow : public PressScale {
 public:
  struct Options {
    models::CloudPhone phone;
    models::RenewLength length;
    bool selected = false;
    std::function<void()> onTap;  // none: the row cannot be chosen
  };
  explicit LengthRow(Options options);
  ~LengthRow() override;

  const std::optional<checkout::LengthBadge>& badge() const { return badge_; }
  const std::string& spokenLabel() const { return spokenLabel_; }
  TermPrice& price() { return *price_; }
  Gtk::Label& name() { return *name_; }
  Gtk::Label& perDay() { return perDay_; }
  bool selected() const { return options_.selected; }

 private:
  Options options_;
  std::optional<checkout::LengthBadge> badge_;
  std::string spokenLabel_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::unique_ptr<ChoiceRing> ring_;
  std::unique_ptr<WrapFlow> heading_;
  Gtk::Label* name_ = nullptr;  // owned by the heading
  Gtk::Box end_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<TermPrice> price_;
  Gtk::Label perDay_;
};

}  // namespace zelvo::ui
