/*
 * Builds the plain branded page: a centred column of mark and product name over a painted ground.
 * Callers get it as a bare widget from the factory function at the end.
 */
#include "ui/app/root_view.h"

#include <gtkmm.h>

#include <cstdio>

#include "core/app_info.h"
#include "core/theme/app_colors.h"
#include "ui/widgets/brand_mark.h"

namespace zelvo::ui {
namespace {

// A page on the palette's ground with the logo and the product name, until the shell takes its place.
class PlainPage : public Gtk::EventBox {
 public:
  PlainPage() : mark_(96), name_(std::string(kAppName)) {
    set_name("root-view");
    const auto text = theme::AppColors::textPrimary();
    char css[96];
    // The 0.5 makes the cast round to the nearest step instead of cutting off: a channel of 0.5
    // gives 127.5 + 0.5 = 128. With three-digit channels the rule still fits the 96 bytes.
    std::snprintf(css, sizeof css, "label { color: rgb(%d,%d,%d); font-size: 20px; }",
                  static_cast<int>(text.red * 255 + 0.5), static_cast<int>(text.green * 255 + 0.5),
                  static_cast<int>(text.blue * 255 + 0.5));
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    name_.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    column_.set_spacing(16);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_valign(Gtk::ALIGN_CENTER);
    column_.pack_start(mark_, Gtk::PACK_SHRINK);
    column_.pack_start(name_, Gtk::PACK_SHRINK);
    add(column_);
    show_all();
  }

 protected:
  // The ground colour is read at each draw, while the label's colour was fixed in the constructor.
  // The base handler runs last, so that the column lands on top of the ground.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const auto ground = theme::AppColors::bg();
    canvas->set_source_rgb(ground.red, ground.green, ground.blue);
    canvas->paint();
    return Gtk::EventBox::on_draw(canvas);
  }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  BrandMark mark_;
  Gtk::Label name_;
};

}  // namespace

std::unique_ptr<Gtk::Widget> makeRootView() { return std::make_unique<PlainPage>(); }

}  // namespace zelvo::ui
