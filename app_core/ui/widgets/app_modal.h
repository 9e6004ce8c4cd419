#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/app_sheet.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::ui {

// The desktop modal's card: the bg fill, a 1 px border, radius 20 and the card shadow, clipping its content to
// the corners; square and bare when the modal fills the window.
class AppModalCard : public Gtk::Bin {
 public:
  AppModalCard(bool fillsWindow, std::unique_ptr<Gtk::Widget> content);
  ~AppModalCard() override;
  bool fillsWindow() const { return fills_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  bool fills_;
  std::unique_ptr<Gtk::Widget> content_;
};

// The title bar of a desktop modal: the title, a close button, and an optional element under them.
class AppModalTitleBar : public Gtk::Box {
 public:
  AppModalTitleBar(std::string title, std::string closeLabel, std::function<void()> onClose,
                   std::unique_ptr<Gtk::Widget> bottom = nullptr);
  ~AppModalTitleBar() override;
  ModalCloseButton& closeButton() { return close_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label title_;
  ModalCloseButton close_;
  std::unique_ptr<Gtk::Widget> bottom_;
};

struct ModalOptions {
  bool fitHeight = false;
  double maxWidth = layout::kModalMaxWidth;
};

// Opens a desktop modal whose content `builder` makes, told whether it fills the window; gives the value the
// content pops with (popModal), or none when dismissed. The fill test is made when the modal opens.
std::unique_ptr<ModalStage> makeModalStage(Gtk::Widget& context, const std::function<std::unique_ptr<Gtk::Widget>(bool)>& builder,
                                           ModalOptions options);
template <class T>
Future<std::optional<T>> showAppModal(Gtk::Widget& context, const std::string& barrierLabel,
                                      const std::function<std::unique_ptr<Gtk::Widget>(bool fillsWindow)>& builder,
                                      ModalOptions options = {}) {
  return showModalPage<T>(context, makeModalStage(context, builder, options), barrierLabel);
}

}  // namespace zelvo::ui
