#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/color.h"
#include "core/util/value_notifier.h"

namespace zelvo::ui {

// The title-bar callbacks the navigation shell publishes while it is shown.
struct TitleBarActions {
  std::function<void(double x, double y)> openMenu;
  std::function<void()> toggleSidebar;
  std::function<void()> goBack;
  std::function<void()> goForward;
  bool canGoBack = false;
  bool canGoForward = false;
};

// The outermost view of every window. On this desktop the title bar belongs to the runner's header bar or to the
// window manager, so the frame shows its child as it is; `title` and `actions` are published for a drawn title bar
// and nothing here reads them.
class WindowFrame : public Gtk::EventBox {
 public:
  explicit WindowFrame(std::unique_ptr<Gtk::Widget> child, std::optional<theme::Color> background = std::nullopt,
                       std::optional<theme::Color> foreground = std::nullopt);
  ~WindowFrame() override;

  Gtk::Widget& child() { return *child_; }

  // The viewer window's title.
  inline static ValueNotifier<std::optional<std::string>> title{std::nullopt};
  // Written by the navigation shell whenever its history or panes change; cleared when that shell goes away.
  inline static ValueNotifier<std::optional<TitleBarActions>> actions{std::nullopt};

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::unique_ptr<Gtk::Widget> child_;
  std::optional<theme::Color> background_;
};

}  // namespace zelvo::ui
