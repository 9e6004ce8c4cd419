#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/text_field_look.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::ui {

// The round close button of sheets, modals and panels. Without an action it pops the nearest navigator's top
// route, when that route may be popped.
class ModalCloseButton : public AppIconButton {
 public:
  explicit ModalCloseButton(std::string label, std::function<void()> action = nullptr);
};

// The card of a sheet's content: navSurface, a 1 px border, radius 20 and the card shadow. Inside a sheet it
// carries a close button at its top right that closes the sheet with no result.
class AppSheet : public Gtk::Overlay {
 public:
  // Insets of the content; 10 is added to the top.
  static constexpr theme::Insets kDefaultInsets{20, 10, 20, 20};

  explicit AppSheet(std::unique_ptr<Gtk::Widget> content, theme::Insets insets = kDefaultInsets);
  ~AppSheet() override;

  // A ModalScope lies above `context`.
  static bool drawsClose(const Gtk::Widget& context);
  bool showsClose() const;
  Gtk::Widget& content() { return *content_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  void updateClose();

  std::unique_ptr<Gtk::Widget> content_;
  Gtk::Box frame_;
  ModalCloseButton close_;
  std::unique_ptr<ScopeWatch<ModalScope>> modal_;
};

// Opens a sheet built by `builder` over the window of `context` and gives the value its content pops with
// (popModal), or none when it is dismissed (scrim, Escape, the close button) or there is no navigator.
// Below 568 x 360 it fills the window; else at most 520 wide, 84 % of the window high, with a 24 margin.
std::unique_ptr<ModalStage> makeSheetStage(std::unique_ptr<Gtk::Widget> content);
template <class T>
Future<std::optional<T>> showAppSheet(Gtk::Widget& context, const std::function<std::unique_ptr<Gtk::Widget>()>& builder) {
  return showModalPage<T>(context, makeSheetStage(builder()), "Dismiss");
}

}  // namespace zelvo::ui
