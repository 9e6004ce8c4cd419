#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "core/util/async/task.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// Opens a help address: a guide or news post of the public site as the in-app article page over `context`'s
// navigator (done when that page closes); anything else in the browser, and when that fails, a toast with the
// address while `context` is still on screen. Never fails.
Task<void> openArticle(Gtk::Widget* context, std::string url);

// "Read more" style link to a help article: the label, then the external-link glyph; a link for assistive
// technology.
class HelpLink : public PressScale {
 public:
  struct Options {
    std::string label;
    std::string url;
    int paddingX = 0;
    int paddingY = 0;
  };

  explicit HelpLink(Options options);
  const std::string& url() const { return url_; }

 private:
  std::string url_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 5};
  LinkText text_;
  PaintedBox glyph_;
};

// The marker pages and page headers wrap themselves in: shows its child, adds nothing.
class PageName : public Gtk::Bin {
 public:
  explicit PageName(std::unique_ptr<Gtk::Widget> child);
  ~PageName() override;
  Gtk::Widget& child() { return *child_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  std::unique_ptr<Gtk::Widget> child_;
};

}  // namespace zelvo::ui
