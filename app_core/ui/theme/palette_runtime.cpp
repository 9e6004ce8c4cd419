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

// Every widget, the containers' inner ones too: one inside a scrolled view invalidates the view's kept pixels.
void queueDrawAllIn(GtkWidget* widget, gpointer) {
  gtk_widget_queue_draw(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), queueDrawAllIn, nullptr);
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
  // Painters read the palette at draw time; drawing every widget again is the rebuild they need. The window's
  // draw alone leaves a scrolled view showing the pixels it kept of its content.
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) queueDrawAllIn(GTK_WIDGET(window->gobj()), nullptr);
  return true;
}

ScopedConnection onPaletteChanged(std::function<void()> listener) {
  return sigc::connection(styles().changed.connect(std::move(listener)));
}

}  // namespace zelvo::ui
