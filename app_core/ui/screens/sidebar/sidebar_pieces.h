#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/shell/sidebar_rules.h"
#include "core/theme/icons/icon_spec.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AccountAvatar;
class AppTextButton;
class MeterBar;
class Shimmer;
class SkeletonBlock;

// What a tab row or rail item shows.
struct SidebarItemLook {
  const IconSpec* icon = nullptr;
  std::string title;
  bool selected = false;
  int count = 0;
  bool operator==(const SidebarItemLook&) const = default;
};

// A row of the full sidebar: icon, title and, with a count, the accent pill.
class SidebarRow : public PressScale {
 public:
  SidebarRow(SidebarItemLook look, std::function<void()> onTap);
  ~SidebarRow() override;
  void update(SidebarItemLook look, std::function<void()> onTap);
  const SidebarItemLook& look() const { return look_; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  SidebarItemLook look_;
  PaintedBox face_;
  // 0 … 1 toward the selected and the hovered look; colour changes take 120 ms.
  std::unique_ptr<animation::AnimationController> selectedShade_;
  std::unique_ptr<animation::AnimationController> hoverShade_;
  ScopedConnection hover_;
  ScopedConnection selectedTick_;
  ScopedConnection hoverTick_;
};

// An item of the folded rail: the icon, a dot with a count, the label as a tooltip to the right.
class RailItem : public PressScale {
 public:
  RailItem(SidebarItemLook look, std::function<void()> onTap);
  ~RailItem() override;
  void update(SidebarItemLook look, std::function<void()> onTap);
  const SidebarItemLook& look() const { return look_; }
  bool dotShown() const { return look_.count > 0; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  SidebarItemLook look_;
  PaintedBox face_;
};

// The downloaded update: the download's meter, or the ready version with its restart button.
class UpdateNoticeView : public Gtk::EventBox {
 public:
  explicit UpdateNoticeView(std::function<void()> restart);
  ~UpdateNoticeView() override;
  void update(const shell::UpdateNotice& notice);
  const shell::UpdateNotice& notice() const { return notice_; }
  AppTextButton* restartButton() { return button_.get(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::function<void()> restart_;
  shell::UpdateNotice notice_;
  std::optional<shell::UpdateNotice> built_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<AppTextButton> button_;
};

// The signed-in identity: avatar, display text (or a shimmer bar while it loads) and the switch button.
class IdentityRow : public PressScale {
 public:
  struct Look {
    std::string initials;
    std::optional<std::vector<std::uint8_t>> picture;
    bool loading = false;
    std::string text;
  };
  IdentityRow(std::function<void(double x, double y)> open, std::function<void()> switchAccount);
  ~IdentityRow() override;
  void update(const Look& look);
  const std::string& shownText() const { return text_; }
  bool placeholderShown() const { return loading_; }
  AccountAvatar& avatar() { return *avatar_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::function<void(double, double)> open_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<AccountAvatar> avatar_;
  Gtk::Label label_;
  std::unique_ptr<SkeletonBlock> bar_;
  std::unique_ptr<Shimmer> barShimmer_;
  std::unique_ptr<PressScale> switch_;
  std::string text_;
  bool loading_ = false;
};

// Four shimmering placeholder rows while the first phone list loads.
std::unique_ptr<Gtk::Widget> makeSidebarSkeletons();
// "No phones yet. The Store has them."
std::unique_ptr<Gtk::Widget> makeNoPhonesYet();

// Takes a surface's child out before its members go; nothing when the toolkit already finalizes the surface (a
// managed widget's destructor runs then).
void releaseChild(Gtk::Bin& surface);

// The global top-left corner of `widget`, or the origin before it has a box.
std::pair<double, double> globalOrigin(Gtk::Widget& widget);

}  // namespace zelvo::ui
