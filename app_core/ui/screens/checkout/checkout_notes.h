#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/checkout/checkout_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class ChoicePill;

// The note under a coupon that applies to every renewal: a check and "<code> applies to every renewal, not just
// today" on a box tinted with the sale colour.
class LifetimeCouponNote : public Gtk::Box {
 public:
  explicit LifetimeCouponNote(const std::string& code);
  ~LifetimeCouponNote() override;
  std::string text() const { return words_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  PaintedBox check_;
  Gtk::Label words_;
};

// What the wallet lacks for an order: "$2.50 short" and "Add $2.50"; the whole row opens the add-money sheet for
// the shortfall.
class ShortBalanceNote : public PressScale {
 public:
  explicit ShortBalanceNote(std::int64_t shortfallCents);
  ~ShortBalanceNote() override;
  const checkout::ShortBalanceText& text() const { return text_; }

 private:
  std::int64_t shortfallCents_;
  checkout::ShortBalanceText text_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  PaintedBox mark_;
  Gtk::Label short_;
  Gtk::Label add_;
};

// One Android version to choose, as a pill.
class VersionCard : public PressScale {
 public:
  struct Options {
    std::string version;
    bool selected = false;
    std::function<void()> onTap;
  };
  explicit VersionCard(Options options);
  ~VersionCard() override;
  void setSelected(bool selected);

 private:
  Options options_;
  std::unique_ptr<ChoicePill> pill_;
};

}  // namespace zelvo::ui
