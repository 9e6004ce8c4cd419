#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/store/renewal_rows.h"
#include "core/store/renewal_snooze.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo {
class AppState;
class Clock;
namespace animation {
class AnimationController;
}
}  // namespace zelvo

namespace zelvo::ui {

// A phone's paid time as a ring, 52 by 52: the arc moves over 900 ms to each new reading (from empty when first
// shown; it jumps under reduced motion) and the middle shows the reading's texts.
class CountdownRing : public PaintedBox {
 public:
  static constexpr int kSide = 52;

  CountdownRing(store::CountdownReading reading, theme::Color tone);
  ~CountdownRing() override;

  void setReading(store::CountdownReading reading, theme::Color tone);
  double shownFraction() const;

 private:
  void paintRing(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  store::CountdownReading reading_;
  theme::Color tone_;
  std::unique_ptr<animation::AnimationController> arc_;
  ScopedConnection arcWatch_;
};

// One phone of the panel, all that a row draws.
struct RenewalRow {
  models::CloudPhone phone;
  store::RenewalRowFacts facts;
};

// The card above the phone list naming the phones whose paid time needs attention: up to three rows (ring, name,
// dates, status, pill, hide button) and a count of the others. Nothing shows until the snoozes are read, nor when
// every listed phone is snoozed. It follows the phone list and the wallet of `state`.
class RenewalPanel : public Gtk::Box {
 public:
  explicit RenewalPanel(AppState& state);
  ~RenewalPanel() override;

  // The rows shown now (tests), and whether the minute timer runs.
  const std::vector<RenewalRow>& rows() const { return shown_; }
  bool columns() const { return columns_; }
  bool ticking() const { return minuteTimer_.pending(); }
  const std::optional<store::SnoozeMap>& snoozes() const { return snooze_; }

  // The hide menu's choices, as the menu gives them.
  void snoozeRow(const models::CloudPhone& phone);
  void hideForGood(const models::CloudPhone& phone);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void rebuild();
  void layOut();
  void writeSnooze(store::SnoozeMap map);
  void dismiss(Gtk::Widget& button, const models::CloudPhone& phone);
  std::unique_ptr<Gtk::Widget> makeRow(const RenewalRow& row);
  void tickMinutes(bool needed);

  AppState& state_;
  Clock& clock_;
  store::RenewalSnooze store_;
  std::optional<store::SnoozeMap> snooze_;
  std::vector<RenewalRow> shown_;
  std::size_t visible_ = 0;
  store::RenewalNeed edge_ = store::RenewalNeed::none;
  bool columns_ = false;
  std::string builtFrom_;
  std::vector<Gtk::Widget*> parts_;  // managed: removing one destroys it
  // The kit's buttons in the parts: they are not made to be managed.
  std::vector<std::unique_ptr<Gtk::Widget>> buttons_;
  ScopedConnection phonesListening_;
  ScopedConnection walletListening_;
  ScopedConnection paletteWatch_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { rebuild(); }};
  Timer minuteTimer_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
