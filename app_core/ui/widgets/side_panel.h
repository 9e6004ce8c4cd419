#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/runtime/navigator.h"

namespace zelvo::ui {

// Builds the first page of a panel's own page stack.
using PanelPageBuilder = std::function<std::unique_ptr<Gtk::Widget>()>;

struct SidePanelOptions {
  // The scrim's name for assistive technology, such as "Close files".
  std::string closeLabel;
  // Distance from the window's left edge; left panels only.
  double inset = 0;
  bool left = false;
  double width = 480;
};

namespace side_panel_detail {
class PanelBody;
class EscapeCloses;
std::unique_ptr<PopupRoute> makeRoute(PanelPageBuilder firstPage, SidePanelOptions options);
}  // namespace side_panel_detail

// Opens a full-height panel with its own page stack over a dimmed window, on the root navigator above `context`.
// `onResult` gets the value the panel's route is popped with, or none when the panel closes. False when there is
// no navigator to open it on.
template <class T>
bool showSidePanel(Gtk::Widget& context, PanelPageBuilder firstPage, SidePanelOptions options,
                   std::function<void(std::optional<T>)> onResult = {}) {
  Navigator* root = Navigator::rootOf(context);
  if (!root) return false;
  root->push<T>(side_panel_detail::makeRoute(std::move(firstPage), std::move(options)), std::move(onResult));
  return true;
}

// What content learns of the panel it stands in.
class SidePanel {
 public:
  SidePanel() = delete;

  // Whether a panel (opened or embedded) lies above `from`. The panel never changes, so there is nothing to
  // depend on: `of` and `contains` give the same answer.
  static bool of(const Gtk::Widget& from) { return contains(from); }
  static bool contains(const Gtk::Widget& from);
  // Closes the enclosing panel; outside a panel, a back step on the root navigator when it can go back.
  static void close(const Gtk::Widget& from);
};

// The body of a side panel embedded in a screen, without scrim, border, shadow or route: the panel's ground and
// its own page stack. The first page popping itself, or Escape when `escapeCloses`, runs `onClose`.
class SidePanelPages : public Gtk::EventBox {
 public:
  struct Options {
    PanelPageBuilder firstPage;
    std::function<void()> onClose;
    bool escapeCloses = false;
  };
  explicit SidePanelPages(Options options);
  ~SidePanelPages() override;

  // The panel's own page stack.
  Navigator& pages();

 private:
  std::unique_ptr<side_panel_detail::PanelBody> body_;
  std::unique_ptr<side_panel_detail::EscapeCloses> escape_;
};

}  // namespace zelvo::ui
