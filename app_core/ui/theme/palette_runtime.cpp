#include "ui/theme/palette_runtime.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>

#include "core/theme/app_colors.h"
#include "ui/theme/palette_css.h"

namespace zelvo::ui {

namespace {

struct PaletteStyles {
  Glib::RefPtr<Gtk::CssProvider> provider;
  sigc::signal<void()> changed;
};

PaletteStyles& styles() {
  static PaletteStyles instance;
  return instance;
}

void loadCss() { styles().provider->load_from_data(paletteCss(theme::AppColors::palette())); }

}  // namespace

void installPaletteStyles() {
  auto& state = styles();
  if (state.provider) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  state.provider = Gtk::CssProvider::create();
  loadCss();
  Gtk::StyleContext::add_provider_for_screen(screen, state.provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

bool applyPalette(const theme::AppPalette& palette) {
  if (!theme::AppColors::setPalette(palette)) return false;
  if (styles().provider) loadCss();  // GTK restyles every widget when a provider's rules change
  styles().changed.emit();
  // Painters read the palette at draw time; drawing every window again is the rebuild they need.
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) window->queue_draw();
  return true;
}

ScopedConnection onPaletteChanged(std::function<void()> listener) {
  return sigc::connection(styles().changed.connect(std::move(listener)));
}

}  // namespace zelvo::ui
