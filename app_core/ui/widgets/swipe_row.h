#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"

namespace zelvo::ui {

// One action of a list row, offered by a swipe or in the row's menu.
struct SwipeAction {
  std::string label;
  const IconSpec* icon = nullptr;
  theme::Color color;
  std::function<void()> run;
};

// A list row with its actions: a menu on a secondary click or a long press (further actions, then the leading and
// the trailing one; an action in the error colour is marked destructive), and, with swiping on, a sideways drag
// that runs the leading action (towards the end edge) or the trailing one (towards the start edge) once it passes
// 30 % of the row's width. The row slides back and stays. The drag takes the pointer only once the move is clearly
// sideways, so the list around still scrolls.
class SwipeRow : public Gtk::EventBox {
 public:
  static constexpr double kRunsAt = 0.3;

  struct Options {
    Gtk::Widget* row = nullptr;  // not owned
    SwipeAction leading;
    std::optional<SwipeAction> trailing;
    std::vector<SwipeAction> further;  // offered only in the menu
    bool swipe = true;
    std::string key;
  };
  explicit SwipeRow(Options options);
  ~SwipeRow() override;

  // Another item's key and actions, for a row filled again with another item; a menu open now keeps its own.
  void setActions(std::string key, SwipeAction leading, std::optional<SwipeAction> trailing,
                  std::vector<SwipeAction> further);
  // The menu's actions in their order.
  std::vector<const SwipeAction*> menuActions() const;
  // Opens the menu at a point in root-window coordinates.
  void openMenu(double xRoot, double yRoot);
  // How far the row is moved now (towards the end edge positive).
  double offset() const { return offset_; }

  // The drag's steps, as the gesture drives them: the pointer moved by (dx, dy) since the press, then let go.
  void dragMoved(double dx, double dy);
  void dragEnded();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void setOffset(double offset);

  Options options_;
  double offset_ = 0;
  enum class Drag { none, watching, sideways, refused };
  Drag drag_ = Drag::none;
  Glib::RefPtr<Gtk::GestureMultiPress> secondary_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  Glib::RefPtr<Gtk::GestureDrag> dragGesture_;
};

}  // namespace zelvo::ui
