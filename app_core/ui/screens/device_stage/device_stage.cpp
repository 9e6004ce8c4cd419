/*
 * Shows one phone's viewer under a status bar and keeps both in step with the phone list. The
 * phone entering or leaving the list, a change that concerns it and a palette change all lead to
 * rebuild, which builds the column once and afterwards only refreshes the bar. For an unlisted
 * phone it schedules empty from the idle loop instead. The viewer stands inside a scope on its
 * host, so teardown takes the viewer first.
 */
#include "ui/screens/device_stage/device_stage.h"

#include <glibmm/main.h>

#include "core/shell/stage_bar.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/pane_toolbar.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// ---- StageStatusBar

StageStatusBar::StageStatusBar(const models::CloudPhone& phone) {
  set_visible_window(false);
  auto lead = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto dot = Gtk::make_managed<StatusDot>(StatusDot::Options{.color = AppColors::textMuted(), .size = 7});
  dot->set_valign(Gtk::ALIGN_CENTER);
  dot->set_margin_end(2);
  // The bar keeps plain pointers to the managed dot and labels. Their box goes to the toolbar,
  // which toolbar_ holds as long as the bar lives.
  dot_ = dot;
  name_ = Gtk::make_managed<Gtk::Label>();
  name_->set_ellipsize(Pango::ELLIPSIZE_END);
  name_->set_valign(Gtk::ALIGN_CENTER);
  facts_ = Gtk::make_managed<Gtk::Label>();
  facts_->set_valign(Gtk::ALIGN_CENTER);
  facts_->set_ellipsize(Pango::ELLIPSIZE_END);
  lead->pack_start(*dot, Gtk::PACK_SHRINK);
  lead->pack_start(*name_, Gtk::PACK_SHRINK);
  lead->pack_start(*facts_, Gtk::PACK_SHRINK);
  std::vector<std::unique_ptr<Gtk::Widget>> leading;
  leading.push_back(std::move(lead));
  toolbar_ = std::make_unique<PaneToolbar>(std::move(leading), std::vector<std::unique_ptr<Gtk::Widget>>{});
  add(*toolbar_);
  setPhone(phone);
  show_all();
}

StageStatusBar::~StageStatusBar() = default;

void StageStatusBar::setPhone(const models::CloudPhone& phone) {
  const auto look = shell::stageDot(phone);
  dot_->setColor(look.color);
  dot_->setPulse(look.pulse);
  // dotLabel_ starts empty, so the first label with text reaches the accessible object and an
  // unchanged one is not sent again.
  if (look.label != dotLabel_) {
    dotLabel_ = look.label;
    if (auto accessible = dot_->get_accessible()) accessible->set_name(dotLabel_);
  }
  if (name_->get_text() != phone.name) name_->set_text(phone.name);
  const auto facts = shell::stageFacts(phone);
  if (facts_->get_text() != facts) facts_->set_text(facts);
  // Styles follow the palette; applied again only when they differ, as the bar is told of every change.
  auto nameStyle = AppText::displayFace(600, 15, 20);
  // The assignment inside the call stores the style as it is applied, so the next call compares
  // with what the label really has.
  if (nameStyle != nameStyle_) applyTextStyle(*name_, nameStyle_ = std::move(nameStyle));
  auto factsStyle = AppText::metaXs().withSize(10);
  if (factsStyle != factsStyle_) applyTextStyle(*facts_, factsStyle_ = std::move(factsStyle));
}

// ---- DeviceStage

struct DeviceStage::ListedWatch {
  std::optional<AppScope::Selected<PhonesChanged, bool>> watch;
};

DeviceStage::DeviceStage(std::string phoneId) : phoneId_(std::move(phoneId)), listed_(std::make_unique<ListedWatch>()) {
  set_name("device-stage");
  set_visible_window(false);
  set_app_paintable(true);
  // Another app state (or none) found above, or the phone coming into or going out of its list.
  listed_->watch.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [id = phoneId_](AppState& app) { return app.phones().deviceOrNull(id) != nullptr; }, [this] { rebuild(); }));
  paletteWatch_ = onPaletteChanged([this] { rebuild(); });
  rebuild();
}

DeviceStage::~DeviceStage() {
  *alive_ = false;
  // The connections go before the widgets, so that no notice can call rebuild or empty on a page
  // half taken apart.
  emptying_.disconnect();
  paletteWatch_.disconnect();
  phonesWatch_.disconnect();
  listed_.reset();
  // The viewer goes before the scope that marks it.
  if (viewerHost_ && viewer_) viewerHost_->remove();
  viewer_.reset();
}

void DeviceStage::setSessionAhead(std::shared_ptr<viewer::SessionAhead> ahead) {
  // A page made ahead of its open already holds its viewer.
  if (viewer_) {
    viewer_->setSessionAhead(std::move(ahead));
  } else {
    // Kept for the next viewer only: rebuild moves it out, so a viewer made after the page was
    // emptied starts without it.
    sessionAhead_ = std::move(ahead);
  }
}

void DeviceStage::rebuild() {
  AppState* state = AppScope::read(*this);
  // rebuild also runs from inside the list's notice. Subscribing only when the state differs keeps
  // one change from adding another listener.
  if (state != watched_) {
    // The phone's own changes show on its bar.
    watched_ = state;
    phonesWatch_ = state ? state->phones().changes().listen([this](const PhonesChanged& changed) {
      if (changed.concerns(phoneId_)) rebuild();
    })
                         : ScopedConnection{};
  }
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!phone) {
    // Not inside the list's notice that told of it: the viewer it takes down listens to that list too.
    if (column_ && !emptying_.connected()) {
      // The idle looks the phone up again, since it may be back by then. The connected() test
      // above keeps a single idle pending.
      emptying_ = Glib::signal_idle().connect([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return false;
        AppState* now = AppScope::read(*this);
        if (!now || !now->phones().deviceOrNull(phoneId_)) empty();
        return false;
      });
    }
    return;
  }
  // A phone that left and came back before the idle ran keeps its viewer and whatever that viewer
  // was doing.
  emptying_.disconnect();
  if (column_) {
    bar_->setPhone(*phone);
    return;
  }
  column_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  bar_ = std::make_unique<StageStatusBar>(*phone);
  column_->pack_start(*bar_, Gtk::PACK_SHRINK);
  viewerHost_ = std::make_unique<Gtk::EventBox>();
  viewerHost_->set_visible_window(false);
  stageScope_ = std::make_unique<StagePageScope>(*viewerHost_);
  viewer_ = std::make_unique<ViewerScreen>(
      phoneId_, clockOf(*this),
      ViewerScreen::Options{.chrome = ViewerChrome::inApp, .sessionAhead = std::move(sessionAhead_)});
  viewerHost_->add(*viewer_);
  column_->pack_start(*viewerHost_, Gtk::PACK_EXPAND_WIDGET);
  add(*column_);
  column_->show_all();
}

// Detaches the column, then frees it from the inside out. The watches stay connected, so a phone
// that returns to the list gets a new column and viewer from rebuild.
void DeviceStage::empty() {
  if (!column_) return;
  remove();
  if (viewer_) viewerHost_->remove();
  viewer_.reset();
  stageScope_.reset();
  viewerHost_.reset();
  bar_.reset();
  column_.reset();
  queue_draw();
}

bool DeviceStage::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // An empty page draws nothing; a shown phone stands on the page ground.
  if (column_) {
    // The ground is painted before the base class draws the children, which would otherwise be
    // covered by it.
    setSourceColor(canvas->cobj(), AppColors::bg());
    canvas->paint();
  }
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
