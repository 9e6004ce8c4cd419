#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

namespace zelvo::ui {

class AppIconButton;

// The column beside the pane of a narrow window: one button at its top that shows the sidebar.
class MenuStrip : public Gtk::EventBox {
 public:
  static constexpr int kWidth = 48;

  explicit MenuStrip(std::function<void()> onToggle);
  ~MenuStrip() override;
  AppIconButton& button() { return *button_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AppIconButton> button_;
};

// The sidebar of a narrow window, over the whole shell: a dimming scrim that closes it on a tap, and the sidebar
// along the left edge holding the focus, where Escape closes it.
class SidebarOverlay : public Gtk::EventBox {
 public:
  SidebarOverlay(Gtk::Widget& sidebar, std::function<void()> onClose);
  ~SidebarOverlay() override;

  // Takes the keyboard focus into the sidebar, so Escape reaches it.
  void focusSidebar();
  Gtk::Widget& sidebarFocus() { return holder_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  std::function<void()> onClose_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::EventBox holder_;
};

}  // namespace zelvo::ui
