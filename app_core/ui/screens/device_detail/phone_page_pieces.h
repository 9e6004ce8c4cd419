#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/devices/phone_primary.h"
#include "core/devices/phone_words.h"
#include "core/theme/color.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppIcon;
class DeviceArtworkView;

// A child's width held at most `cap` (an ellipsizing label then shortens instead of widening its row).
class WidthCap : public Gtk::Bin {
 public:
  explicit WidthCap(double cap) : cap_(static_cast<int>(cap)) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int cap_;
};

// A rounded box painted behind its child: fill, optional border.
class FilledBox : public Gtk::EventBox {
 public:
  FilledBox(theme::Color fill, std::optional<theme::Color> border, double radius);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  theme::Color fill_;
  std::optional<theme::Color> border_;
  double radius_;
};

// One state banner: a tinted box with the icon in a disc, and the title in semi-bold before the body. The texts
// come from the service (names, maintenance messages), so they are set as plain text with attributes.
class NoticeBox : public FilledBox {
 public:
  explicit NoticeBox(const devices::PhoneNotice& notice);
  std::string text() const { return label_.get_text(); }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label label_;
};

// The time chip on the drawn phone: fixed dark colours, whatever the palette.
class TimeChip : public FilledBox {
 public:
  TimeChip(const devices::PhoneTag& tag, const IconSpec* icon, std::optional<theme::Color> iconColor);
  std::string text() const { return label_.get_text(); }
  bool urgent() const { return urgent_; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 5};
  Gtk::Label label_;
  bool urgent_;
};

// The large drawn phone: its chip, the "No picture yet" mark, and a tap that runs the primary action.
class PhonePicture : public Gtk::Overlay {
 public:
  // Shows the phone as it is at `now`.
  PhonePicture(const models::CloudPhone& phone, double width, devices::WalletCents wallet, Instant now,
               std::function<void()> onTap, std::function<void()> onShareChip);
  ~PhonePicture() override;

  PressScale& surface() { return *surface_; }
  TimeChip* chip() { return chip_; }
  // The shared phone's chip surface; null for an own phone.
  PressScale* chipSurface() { return chipSurface_; }
  bool showsGlassMark() const { return glass_ != nullptr; }

 private:
  // Declared outside in: the inner widgets go first.
  std::unique_ptr<PressScale> surface_;
  std::unique_ptr<PressScale> ownChipSurface_;
  std::unique_ptr<DeviceArtworkView> artwork_;
  TimeChip* chip_ = nullptr;
  PressScale* chipSurface_ = nullptr;
  Gtk::Widget* glass_ = nullptr;
};

// The accessible name of the drawn phone, after its primary action.
std::string pictureLabel(const models::CloudPhone& phone, const devices::PhonePrimary& primary);

// The ring that turns while a phone is busy.
std::unique_ptr<Gtk::Widget> busyMark(theme::Color colour, int size);

// The primary action as a button, or a pill saying what is going on.
std::unique_ptr<Gtk::Widget> primaryButton(const devices::PhonePrimary& primary, int height,
                                           std::function<void()> onTap);

// One of the power pair under the primary button.
std::unique_ptr<Gtk::Widget> dockButton(const IconSpec& icon, const std::string& label, std::function<void()> onTap);

}  // namespace zelvo::ui
