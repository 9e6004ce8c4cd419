#include "ui/screens/entry/entry_screen.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include "core/api/pending_prompt.h"
#include "core/theme/app_colors.h"
#include "core/util/startup_steps.h"
#include "ui/app/pages.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/panel_ground.h"

namespace zelvo::ui {
namespace {

constexpr int kRightHalfWidth = 480;

// A widget painted in one palette role, read at draw time so a palette swap shows at once.
class Ground : public Gtk::EventBox {
 public:
  explicit Ground(theme::Color (*role)()) : role_(role) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const theme::Color color = role_();
    canvas->set_source_rgba(color.red, color.green, color.blue, color.alpha);
    canvas->paint();
    return Gtk::EventBox::on_draw(canvas);
  }

 private:
  theme::Color (*role_)();
};

}  // namespace

// The two halves: the welcome slides, a line in the track colour, and the sign-in page on the surface colour in a
// navigator of its own, at most 480 wide.
class EntryScreen::Split : public Gtk::Box {
 public:
  Split(EntryScreen& entry, std::shared_ptr<const api::PendingPrompt> prompt)
      : line_(&theme::AppColors::track), right_(&theme::AppColors::surface1), column_(kRightHalfWidth) {
    set_homogeneous(true);
    welcome_ = Pages::build(
        PageKey::welcome,
        {.from = &entry, .onSignIn = [&entry] { entry.showSignIn(); }, .onSignUp = [&entry] { entry.showSignUp(); }});
    pack_start(*welcome_, Gtk::PACK_EXPAND_WIDGET);
    line_.set_size_request(1, -1);
    rightRow_.pack_start(line_, Gtk::PACK_SHRINK);
    rightRow_.pack_start(right_, Gtk::PACK_EXPAND_WIDGET);
    right_.add(column_);
    column_.add(navigator_);
    // The pages on the right stand on the half's surface from edge to edge, not on a page-coloured band.
    paletteWatch_ = onPaletteChanged([this] {
      ground_.setColor(theme::AppColors::surface1());
      right_.queue_draw();
    });
    pack_start(rightRow_, Gtk::PACK_EXPAND_WIDGET);
    navigator_.push(
        std::make_unique<PageRoute>(Pages::build(PageKey::login, {.prompt = std::move(prompt), .splitLayout = true})));
    show_all();
  }
  ~Split() override {
    if (welcome_ && welcome_->get_parent() == this) remove(*welcome_);
  }
  Navigator& navigator() { return navigator_; }

 private:
  std::unique_ptr<Gtk::Widget> welcome_;
  Gtk::Box rightRow_{Gtk::ORIENTATION_HORIZONTAL};
  Ground line_;
  Ground right_;
  PanelGround ground_{right_, theme::AppColors::surface1()};
  ScopedConnection paletteWatch_;
  ContentColumn column_;
  Navigator navigator_;
};

EntryScreen::EntryScreen(std::shared_ptr<const api::PendingPrompt> prompt, bool onboardingSeen)
    : prompt_(std::move(prompt)), onboardingSeen_(onboardingSeen) {
  set_name("entry-screen");
  onLeaveApp = [this] {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->close();
  };
}

EntryScreen::~EntryScreen() {
  relayout_.disconnect();
  if (content_ && content_->get_parent() == this) remove();
}

Navigator* EntryScreen::innerNavigator() const { return split_ ? &split_->navigator() : nullptr; }

void EntryScreen::on_parent_changed(Gtk::Widget* previousParent) {
  Gtk::EventBox::on_parent_changed(previousParent);
  // Placed in a navigator that is already laid out: its width chooses the first layout, so the entry never shows
  // a frame without its page. Its own allocation decides from then on.
  if (!get_parent() || layout_) return;
  if (Navigator* navigator = Navigator::of(*get_parent()); navigator && navigator->get_allocated_width() > 1) {
    show(entryLayoutFor(navigator->get_allocated_width(), onboardingSeen_));
  }
}

void EntryScreen::on_map() {
  Gtk::EventBox::on_map();
  // Made ahead beside another page, it is shown once its own route holds it.
  guardRoute();
}

void EntryScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  const EntryLayout wanted = entryLayoutFor(allocation.get_width(), onboardingSeen_);
  if (wanted == layout_ || wanted == wanted_) return;
  wanted_ = wanted;
  // Not while GTK lays the window out: the new page is put in right after.
  relayout_ = Glib::signal_idle().connect([this] {
    if (wanted_) show(*wanted_);
    return false;
  });
}

void EntryScreen::show(EntryLayout layout) {
  wanted_.reset();
  if (layout == layout_) return;
  layout_ = layout;
  if (content_) remove();
  split_ = nullptr;
  content_.reset();
  switch (layout) {
    case EntryLayout::split: {
      auto split = std::make_unique<Split>(*this, prompt_);
      split_ = split.get();
      content_ = std::move(split);
      break;
    }
    case EntryLayout::signIn:
      content_ = Pages::build(PageKey::login, {.prompt = prompt_});
      break;
    case EntryLayout::welcome:
      content_ = Pages::build(PageKey::welcome, {.from = this});
      break;
  }
  content_->show();
  add(*content_);
  guardRoute();
}

void EntryScreen::guardRoute() {
  // Made ahead out of sight beside another page: no route of its own holds it yet.
  if (!get_child_visible()) return;
  Route* route = Navigator::routeOf(*this);
  if (!route) return;
  // The halves refuse a back request and run their own back instead.
  route->setPopGuard([this, alive = watch()] {
    if (!alive || !split_) return true;
    back();
    return false;
  });
}

void EntryScreen::showSignUp() {
  if (!split_) return;
  split_->navigator().push(std::make_unique<PageRoute>(Pages::build(PageKey::registration, {.splitLayout = true})));
}

void EntryScreen::showSignIn() {
  if (split_) split_->navigator().popToFirst();
}

void EntryScreen::back() {
  Navigator* inner = innerNavigator();
  Route* route = Navigator::routeOf(*this);
  Navigator* outer = route ? route->navigator() : nullptr;
  switch (splitBackFor(inner && inner->canPop(), outer && outer->canPop())) {
    case SplitBack::popInner:
      inner->maybePop();
      break;
    case SplitBack::popOuter:
      outer->pop();
      break;
    case SplitBack::leaveApp:
      if (onLeaveApp) onLeaveApp();
      break;
  }
}

bool EntryScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const theme::Color ground = theme::AppColors::bg();
  canvas->set_source_rgb(ground.red, ground.green, ground.blue);
  canvas->paint();
  // Once per process, from its own route (a page made ahead is drawn once out of sight): drawn when it can first be
  // seen, settled once it has faded in, so the work that waits for the start never holds its fade back.
  static bool reported = false;
  static bool settled = false;
  if (!settled && Navigator::routeOf(*this)) {
    if (!reported && get_opacity() > 0) {
      reported = true;
      startupStep("entry drawn");
    }
    if (get_opacity() >= 1.0) {
      settled = true;
      markStartSettled();
    }
  }
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
