#pragma once

#include <gtkmm/bin.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/layout/modal_placement.h"
#include "core/util/async/completer.h"
#include "core/theme/color.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// Tells content that it sits in a sheet or a desktop modal (the close button of AppSheet shows only there). It
// never changes, so it never notifies.
struct ModalScopeTag;
using ModalScope = Scope<ModalScopeTag, bool>;

// The page of a sheet or desktop modal over its route's scrim: places the content in the box its placement gives
// for the stage's size, scales it from 0.97 to 1 with the route's transition, and lets clicks outside that box
// reach the scrim. Carries the ModalScope.
class ModalStage : public Gtk::Bin {
 public:
  // The content's box for a window of `window`; `content` is the placed child, to measure.
  using Placement = std::function<layout::Rect(layout::Size window, Gtk::Widget& content)>;

  ModalStage(std::unique_ptr<Gtk::Widget> content, Placement placement);
  ~ModalStage() override;

  Gtk::Widget& content() { return *content_; }
  // The content's box in the stage's coordinates, as last laid out.
  const Gdk::Rectangle& box() const { return box_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_realize() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  void applyInputShape();

  ModalScope scope_{*this, true};
  std::unique_ptr<Gtk::Widget> content_;
  Placement placement_;
  Gdk::Rectangle box_;
};

// The pop-up route of a sheet or modal: the kit's scrim, a dismissible barrier and the 200 ms transition.
std::unique_ptr<PopupRoute> makeModalRoute(std::unique_ptr<ModalStage> stage, const std::string& barrierLabel);

// Pops the sheet or modal that holds `from` with `value` (or with nothing), when it is the top-most route.
void popModal(Gtk::Widget& from, navigation::RouteResult value = {});

// Opens a modal page and gives its result, or none when it was dismissed or could not open.
template <class T>
Future<std::optional<T>> showModalPage(Gtk::Widget& context, std::unique_ptr<ModalStage> stage,
                                       const std::string& barrierLabel) {
  Completer<std::optional<T>> done;
  if (Navigator* navigator = Navigator::rootOf(context)) {
    navigator->push<T>(makeModalRoute(std::move(stage), barrierLabel), [done](std::optional<T> result) mutable {
      if (!done.isCompleted()) done.complete(std::move(result));
    });
  } else {
    done.complete(std::nullopt);
  }
  return done.future();
}

}  // namespace zelvo::ui
