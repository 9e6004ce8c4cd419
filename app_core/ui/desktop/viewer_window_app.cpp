/*
 * Switches a viewer window between its waiting view and the phone viewer. The state object calls
 * back into `rebuild`, which tears down the current content and makes new content from what the
 * state now holds: the viewer when there are both an app state and a phone id, else the wait or
 * the error. The exit callback serves both the viewer's close action and the error's button.
 */
#include "ui/desktop/viewer_window_app.h"

#include "core/theme/app_text.h"
#include "ui/app/root_layout.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/viewer/preview_loading.h"
#include "ui/screens/viewer/viewer_panel.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {
namespace {

constexpr theme::Color kWindowBackground = theme::Color::fromArgb(0xFF080A0A);

}  // namespace

std::unique_ptr<Gtk::Widget> viewerWindowLoading(Clock& clock) {
  return std::make_unique<PreviewLoading>(PreviewParams{}, clock);
}

double viewerWindowRailWidth(double height) { return ViewerPanel::railWidthInWindow(height); }

// Builds one of two bodies: without an error the loading view, with one a column of text and a
// close button. The children are shown here, so the owner needs to show just this widget.
_Waiting::_Waiting(std::optional<std::string> error, std::function<void()> onClose, Clock& clock)
    : error_(std::move(error)) {
  set_name("viewer-window-waiting");
  set_app_paintable(true);
  if (!error_) {
    loading_ = viewerWindowLoading(clock);
    loading_->set_size_request(320, 620);
    loading_->set_halign(Gtk::ALIGN_CENTER);
    loading_->set_valign(Gtk::ALIGN_CENTER);
    loading_->show();
    add(*loading_);
    // On this path the column stays unparented and the close button is not created.
    return;
  }
  theme::TextStyle style = theme::onDevice(theme::AppText::body());
  style.size = 14.5;
  style.height = 21 / 14.5;
  style.weight = 400;
  text_.set_text(*error_);
  applyTextStyle(text_, style);
  text_.set_line_wrap(true);
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(text_, Gtk::PACK_SHRINK);
  close_ = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Close this window", .onPressed = std::move(onClose)});
  close_->set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(*close_, Gtk::PACK_SHRINK);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.property_margin() = 32;
  column_.show_all();
  add(column_);
}

// The child is a member of this object, either the column or the loading view, so it is taken out
// before the members are destroyed.
_Waiting::~_Waiting() {
  if (get_child()) remove();
}

bool _Waiting::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  canvas->set_source_rgba(kWindowBackground.red, kWindowBackground.green, kWindowBackground.blue,
                          kWindowBackground.alpha);
  canvas->paint();
  return Gtk::EventBox::on_draw(canvas);
}

ViewerWindowApp::ViewerWindowApp(ViewerLink& link, Options options)
    : options_(std::move(options)), clock_(link.clock()) {
  set_name("viewer-window");
  ViewerWindowView view;
  view.rebuild = [this] { rebuild(); };
  view.name = options_.name;
  view.applyTheme = options_.applyTheme;
  state_ = std::make_unique<ViewerWindowState>(link, options_.standby, std::move(view), clock_);
  // Puts the waiting view up before `start`, so content is already in place when the state begins
  // to call back.
  rebuild();
  state_->start();
}

ViewerWindowApp::~ViewerWindowApp() {
  if (get_child()) remove();
  // The scope lives on the content's root: it goes first.
  phoneScope_.reset();
  content_.reset();
  // The boot and the app state go after the widgets that read them.
  state_.reset();
}

// Safe to run repeatedly is not assumed of callers' old pointers: the previous content is
// destroyed here, so references into it end with this call.
void ViewerWindowApp::rebuild() {
  if (get_child()) remove();
  // The scope lives on the content's root: it goes first.
  phoneScope_.reset();
  content_.reset();
  // The null checks cover a callback that arrives while the state is still being constructed; such
  // a call gets the waiting view without an error.
  AppState* appState = state_ ? state_->_state() : nullptr;
  const auto phoneId = state_ ? state_->_phoneId() : std::nullopt;
  if (appState && phoneId) {
    auto root = std::make_unique<RootLayout>(*appState);
    phoneScope_ = std::make_unique<PhoneWindowScope>(*root, *phoneId, options_.exit);
    root->navigator().replaceAll(std::make_unique<PageRoute>(std::make_unique<ViewerScreen>(
        *phoneId, clock_,
        ViewerScreen::Options{
            .chrome = ViewerChrome::window, .onClose = options_.exit, .gatewayHint = state_->_warmUrl()})));
    // Moving the pointer leaves the widget at its address, so the scope made on it above stays
    // attached to the right object.
    content_ = std::move(root);
  } else {
    content_ = std::make_unique<_Waiting>(state_ ? state_->_error() : std::nullopt, options_.exit, clock_);
  }
  content_->show();
  add(*content_);
}

}  // namespace zelvo::ui
