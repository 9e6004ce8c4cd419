#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/press_accessible.h"

namespace zelvo::ui {

// What the nearest press surface above a widget shows, for content that restyles itself on hover or press.
struct PressState {
  bool hovered = false;  // hovered and active
  bool pressed = false;  // pressed and active
  bool focused = false;

  bool operator==(const PressState&) const = default;
  // None when no surface lies above `widget`.
  static std::optional<PressState> of(const Gtk::Widget& widget);
};

// The one tappable surface: hover and press tint, keyboard focus ring and activation (Enter, Space), right click,
// the accessible node and the disabled look. The child is the content; the surface never changes its size.
class PressScale : public Gtk::EventBox {
 public:
  struct Options {
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    double pressedScale = 1.0;  // accepted for callers; a press changes no size
    bool haptic = false;
    bool hoverTint = true;
    bool enabled = true;
    std::optional<std::string> semanticLabel;
    bool semantics = true;
    std::optional<int> minSize;
    std::optional<bool> selected;
    bool inExclusiveGroup = false;
    std::function<void(double x, double y)> onSecondaryTap;  // root-window coordinates
    bool isLink = false;
    double focusRadius = 10;
    double focusGap = 2;
    bool tabStop = true;
  };

  explicit PressScale(Options options);
  ~PressScale() override;

  // Replaces the options (a rebuild by the owner); the state flags are kept.
  void setOptions(Options options);
  const Options& options() const { return options_; }

  bool isActive() const;
  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_ && isActive(); }
  // The keyboard focus highlight is showing.
  bool focused() const;
  // The opacity the content is drawn at (animated toward the disabled look).
  double contentOpacity() const;

  PressState state() const { return {hovered(), pressed_ && isActive(), focused()}; }
  // Told whenever hover, press or the focus highlight changes.
  [[nodiscard]] ScopedConnection onStateChanged(std::function<void()> listener);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_realize() override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

  // Role, name and hint of the node; runs when the options change and when the surface is realized or moved.
  // Controls that publish their own node (the switch, the check box) override it and `accessibleFacts`.
  virtual void updateAccessible();
  virtual PressAccessibleFacts accessibleFacts() const;
  // Whether the surface publishes itself as one button or link.
  bool publishesNode() const;

 private:
  void apply();
  void setPressed(bool value);
  void setHovered(bool value);
  void tap();
  void keyActivate();
  void stateMayHaveChanged();

  Options options_;
  bool pressed_ = false;
  bool hovered_ = false;
  std::unique_ptr<animation::AnimationController> fade_;  // 0 enabled … 1 disabled
  ScopedConnection fadeConnection_;
  sigc::connection focusVisibleConnection_;
  Glib::RefPtr<Atk::Object> accessible_;
  PressState lastState_;
  sigc::signal<void()> stateChanged_;
};

}  // namespace zelvo::ui
