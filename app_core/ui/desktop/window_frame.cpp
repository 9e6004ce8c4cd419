/*
 * Wraps a window's content in an event box that can paint a background and set an inherited text
 * colour. Both are optional and fixed at construction; the frame owns its child.
 */
#include "ui/desktop/window_frame.h"

#include <gtkmm/cssprovider.h>

#include <cstdio>

namespace zelvo::ui {
namespace {

// Channels are rounded to whole numbers for CSS: 0xFFB9BDB5 has the channels 185, 189 and 181.
std::string cssColor(theme::Color color) {
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", static_cast<int>(color.red * 255 + 0.5),
                static_cast<int>(color.green * 255 + 0.5), static_cast<int>(color.blue * 255 + 0.5), color.alpha);
  return text;
}

}  // namespace

WindowFrame::WindowFrame(std::unique_ptr<Gtk::Widget> child, std::optional<theme::Color> background,
                         std::optional<theme::Color> foreground)
    : child_(std::move(child)), background_(background) {
  set_name("window-frame");
  set_visible_window(false);
  if (foreground) {
    // Text colour is inherited, so setting it here reaches every label below that sets none of its own.
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("* { color: " + cssColor(*foreground) + "; }");
    get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  if (child_) {
    child_->show();
    add(*child_);
  }
}

WindowFrame::~WindowFrame() {
  // The child is removed only if it is still in this frame, as it may have been given another
  // parent meanwhile.
  if (child_ && child_->get_parent() == this) remove();
}

bool WindowFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Without a background nothing is painted here and whatever lies behind the frame shows through.
  if (background_) {
    canvas->set_source_rgba(background_->red, background_->green, background_->blue, background_->alpha);
    canvas->paint();
  }
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
