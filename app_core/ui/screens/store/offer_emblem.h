#pragma once

#include <memory>
#include <string>

#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::store {
class OfferEmblemMotion;
}

namespace zelvo::ui {

// The emblem on a special offer's tag, 26 by 26 and hidden from assistive technology. A gift ("new_user") hops
// with a wobble and an alarm clock ("limited") rings, each on its own chain of plays that starts when the emblem is
// placed in a window; every other kind is a still painting. While it moves its name is "offer-emblem-moving".
class OfferEmblem : public PaintedBox {
 public:
  static constexpr int kSide = 26;

  OfferEmblem(std::string kind, std::string offerId);
  ~OfferEmblem() override;

  const std::string& kind() const { return kind_; }
  // The chain of plays, once started (tests).
  const store::OfferEmblemMotion* motion() const { return motion_.get(); }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void paintEmblem(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const;
  void moved();

  std::string kind_;
  std::string offerId_;
  std::unique_ptr<store::OfferEmblemMotion> motion_;
  ScopedConnection valueWatch_;
  ScopedConnection settingsWatch_;
};

}  // namespace zelvo::ui
