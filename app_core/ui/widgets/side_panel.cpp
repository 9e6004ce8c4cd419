#include "ui/widgets/side_panel.h"

#include <gdk/gdkkeysyms.h>
#include <cmath>
#include <glibmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "core/animation/curves.h"
#include "core/layout/side_panel_layout.h"
#include "core/theme/app_colors.h"
#include "core/theme/shadows.h"
#include "ui/runtime/frame_pacing.h"
#include "ui/runtime/scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/panel_ground.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui {

using theme::AppColors;

namespace side_panel_detail {

namespace {

constexpr double kScrimAlpha = 0.62;
constexpr std::chrono::milliseconds kTransition{200};

}  // namespace

struct SidePanelTag;
// The panel's close action for everything inside it; never changes, so it never notifies.
using SidePanelScope = Scope<SidePanelTag, std::function<void()>>;

enum class InnerEdge { none, left, right };

// The panel's page stack: arrow keys stop at the panel's edges instead of leaving it, and the stack losing its
// last page closes the panel.
class PanelNavigator : public Navigator {
 public:
  PanelNavigator(const PanelPageBuilder& firstPage, std::function<void()> close) : close_(std::move(close)) {
    whenEmpty_ = observe([this](const RouteEvent& event) {
      if (event.change == navigation::StackChange::pushed || !stack().empty() || emptied_.connected()) return;
      // Outside the pop that emptied the stack, and only while the panel is still there.
      emptied_ = Glib::signal_idle().connect([this] {
        if (stack().empty()) close_();
        return false;
      });
    });
    if (firstPage) push(std::make_unique<PageRoute>(firstPage()));
  }

 protected:
  bool on_focus(Gtk::DirectionType direction) override {
    if (Navigator::on_focus(direction)) return true;
    const bool directional = direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD;
    return directional && has_focus_chain();
  }

 private:
  bool has_focus_chain() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    return focus && focus->is_ancestor(*this);
  }

  std::function<void()> close_;
  ScopedConnection whenEmpty_;
  ScopedConnection emptied_;
};

// The panel's ground, its close action for the content, and its page stack; optionally a border on its inner edge.
class PanelBody : public Gtk::EventBox {
 public:
  PanelBody(const PanelPageBuilder& firstPage, std::function<void()> close, InnerEdge edge)
      : edge_(edge),
        ground_(*this, AppColors::navSurface()),
        scope_(*this, close),
        navigator_(firstPage, close) {
    set_visible_window(false);
    set_app_paintable(true);
    add(navigator_);
    navigator_.show();
  }

  // Children are taken out while the container is whole.
  ~PanelBody() override { remove(); }

  Navigator& navigator() { return navigator_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    setSourceColor(cr, AppColors::navSurface());
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    if (edge_ != InnerEdge::none) {
      setSourceColor(cr, AppColors::border());
      cairo_rectangle(cr, edge_ == InnerEdge::left ? 0 : width - 1, 0, 1, height);
      cairo_fill(cr);
    }
    return Gtk::EventBox::on_draw(canvas);
  }
  // Presses on the panel's own ground stop here, never reaching what lies behind it.
  bool on_button_press_event(GdkEventButton*) override { return true; }

 private:
  InnerEdge edge_;
  PanelGround ground_;
  SidePanelScope scope_;
  PanelNavigator navigator_;
};

// Escape closes the whole panel while the route holding it is the top-most one; a sheet or menu above the panel,
// or a focused widget that takes the key, gets it first.
class EscapeCloses {
 public:
  EscapeCloses(Gtk::Widget& owner, std::function<void()> close) : owner_(owner), close_(std::move(close)) {
    hierarchy_ = owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
    attach();
  }

 private:
  void attach() {
    keys_.clear();
    auto* window = dynamic_cast<Gtk::Window*>(owner_.get_toplevel());
    if (!window) return;
    // After the window's own handling, as the root navigator's Escape: the focused widget sees the key first.
    keys_.emplace_back(window->signal_key_press_event().connect([this](GdkEventKey* e) { return onPress(e); }, true));
    keys_.emplace_back(window->signal_key_release_event().connect(
        [this](GdkEventKey* event) {
          if (event->keyval == GDK_KEY_Escape) held_ = false;
          return false;
        },
        false));
  }

  bool onPress(GdkEventKey* event) {
    if (event->keyval != GDK_KEY_Escape) return false;
    // GTK 3 marks no repeats: a press while the key is still down is one.
    const bool repeat = held_;
    held_ = true;
    if (repeat || !owner_.get_mapped()) return false;
    if (Route* route = Navigator::routeOf(owner_); route && !route->isCurrent()) return false;
    close_();
    return true;
  }

  Gtk::Widget& owner_;
  std::function<void()> close_;
  bool held_ = false;
  ScopedConnection hierarchy_;
  std::vector<ScopedConnection> keys_;
};

namespace {

// Behind the panel: any press closes it, before the button is released.
class PointerCatcher : public Gtk::EventBox {
 public:
  PointerCatcher(const std::string& label, std::function<void()> close) : close_(std::move(close)) {
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK);
    auto accessible = get_accessible();
    accessible->set_role(Atk::ROLE_PUSH_BUTTON);
    if (!label.empty()) accessible->set_name(label);
  }

 protected:
  bool on_button_press_event(GdkEventButton*) override {
    close_();
    return true;
  }

 private:
  std::function<void()> close_;
};

// The route's page: the catcher over the whole window, the panel at its edge, sliding with the route's transition.
class PanelStage : public Gtk::Overlay {
 public:
  PanelStage(const PanelPageBuilder& firstPage, SidePanelOptions options)
      : options_(std::move(options)),
        catcher_(options_.closeLabel, closeAction()),
        body_(firstPage, closeAction(), options_.left ? InnerEdge::right : InnerEdge::left),
        escape_(*this, closeAction()) {
    set_app_paintable(true);
    add(catcher_);
    add_overlay(body_);
    catcher_.show();
    body_.show();
    signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& rect) {
          if (child != &body_) return false;
          rect = panelRect();
          return true;
        },
        false);
    signal_map().connect([this] { followTransition(); });
  }

  ~PanelStage() override {
    if (tick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
    Gtk::Container::remove(body_);
    Gtk::Container::remove(catcher_);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const Gdk::Rectangle rect = panelRect();
    ShadowPainter::shared().paint(canvas->cobj(), rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height(),
                                  0, theme::Shadows::card());
    return Gtk::Overlay::on_draw(canvas);
  }

 private:
  // Held only by parts of the stage, which die with it.
  std::function<void()> closeAction() {
    return [this] { close(); };
  }

  // Once only: a press and an Escape in the same moment close the panel once.
  void close() {
    if (closed_) return;
    closed_ = true;
    Route* route = Navigator::routeOf(*this);
    if (!route || !route->isActive()) return;
    if (route->isCurrent()) {
      route->navigator()->pop();
      followTransition();
    } else {
      route->navigator()->remove(*route);
    }
  }

  double eased() const {
    Route* route = Navigator::routeOf(const_cast<PanelStage&>(*this));
    const double progress = route ? route->fade().progress() : 1.0;
    return animation::Curves::easeOutCubic().transform(progress);
  }

  Gdk::Rectangle panelRect() const {
    const double width = get_allocated_width();
    const auto span = layout::sidePanelSpan(width, options_.inset, options_.width, options_.left);
    const double slide = layout::sidePanelSlide(eased(), options_.left) * width;
    return {static_cast<int>(std::lround(span.x + slide)), 0, static_cast<int>(std::lround(span.width)),
            get_allocated_height()};
  }

  // Re-places the panel on every frame while the route's transition runs.
  void followTransition() {
    if (tick_) return;
    tick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
          auto* self = static_cast<PanelStage*>(data);
          Route* route = Navigator::routeOf(*self);
          const bool running = route && route->fade().running();
          // The last frame is never skipped: the panel must come to rest where the transition ends.
          if (!running || displayKeepsUp(clock)) {
            self->queue_resize();
            self->queue_draw();
          }
          if (running) return G_SOURCE_CONTINUE;
          self->tick_ = 0;
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  SidePanelOptions options_;
  bool closed_ = false;
  guint tick_ = 0;
  PointerCatcher catcher_;
  PanelBody body_;
  EscapeCloses escape_;
};

}  // namespace

std::unique_ptr<PopupRoute> makeRoute(PanelPageBuilder firstPage, SidePanelOptions options) {
  const auto scrim = AppColors::scrim().withAlpha(kScrimAlpha);
  PopupOptions popup{Gdk::RGBA(), options.closeLabel, false, kTransition};
  popup.barrierColor.set_rgba(scrim.red, scrim.green, scrim.blue, scrim.alpha);
  return std::make_unique<PopupRoute>(std::make_unique<PanelStage>(firstPage, std::move(options)), popup);
}

}  // namespace side_panel_detail

using side_panel_detail::SidePanelScope;

bool SidePanel::contains(const Gtk::Widget& from) { return SidePanelScope::read(from) != nullptr; }

void SidePanel::close(const Gtk::Widget& from) {
  if (const auto* close = SidePanelScope::read(from)) {
    if (*close) (*close)();
    return;
  }
  Navigator* root = Navigator::rootOf(from);
  if (root && root->canPop()) root->pop();
}

SidePanelPages::SidePanelPages(Options options) {
  set_visible_window(false);
  auto close = [onClose = options.onClose] {
    if (onClose) onClose();
  };
  body_ = std::make_unique<side_panel_detail::PanelBody>(options.firstPage, close, side_panel_detail::InnerEdge::none);
  if (options.escapeCloses) escape_ = std::make_unique<side_panel_detail::EscapeCloses>(*this, close);
  add(*body_);
  body_->show();
}

SidePanelPages::~SidePanelPages() {
  escape_.reset();
  remove();
}

Navigator& SidePanelPages::pages() { return body_->navigator(); }

}  // namespace zelvo::ui
