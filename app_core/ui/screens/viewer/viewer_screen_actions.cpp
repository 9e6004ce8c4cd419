// The viewer's controls, side pages and the actions they run.

#include <cmath>

#include "core/desktop/window_channel.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/layout_tokens.h"
#include "core/util/async/spawn.h"
#include "core/viewer/viewer_controls.h"
#include "core/viewer/viewer_screenshot.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/viewer/viewer_controls.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/screens/viewer/stream_picture_picker.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/phone_picker.h"
#include "ui/widgets/proxy_toasts.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

namespace {
constexpr const char* kHelpArticle = "/kb/open-and-control";
constexpr theme::Color kWarningAccent = theme::Color::fromArgb(0xFFE2914A);

// "Turn on a proxy": one row per saved proxy of the account, then "Set up a proxy…".
class SavedProxyPick : public Gtk::Box {
 public:
  // Builds the sheet's content. A tap on a row closes the sheet through popModal with a string:
  // the saved proxy's id, or kSetUp from the last row. That string is the value pickSavedProxy
  // gets back.
  explicit SavedProxyPick(const std::vector<models::SavedProxy>& saved) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14) {
    title_.set_text("Turn on a proxy");
    title_.set_xalign(0);
    applyTextStyle(title_, theme::AppText::titleSm().withColor(theme::AppColors::textPrimary()));
    pack_start(title_, Gtk::PACK_SHRINK);
    std::vector<Gtk::Widget*> children;
    for (const models::SavedProxy& proxy : saved) {
      const std::string address = proxy.host + ":" + std::to_string(proxy.port);
      rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = proxy.name.empty() ? address : proxy.name,
          .subtitle = proxy.name.empty() ? proxy.scheme : proxy.scheme + "://" + address,
          .icon = &icons::shield,
          .onTap = [this, id = proxy.id] { popModal(*this, id); }}));
      children.push_back(rows_.back().get());
    }
    // This row is added even when there are no saved proxies, so the group is not empty. It
    // answers with kSetUp instead of an id, which lets both kinds of choice share one result type.
    rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = "Set up a proxy\u2026", .icon = &icons::gear,
        .onTap = [this] { popModal(*this, std::string(viewer::ViewerProxySwitch::kSetUp)); }, .chevron = true}));
    children.push_back(rows_.back().get());
    group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)});
    pack_start(*group_, Gtk::PACK_SHRINK);
    show_all();
  }

 private:
  Gtk::Label title_;
  // Declared before group_, which is given raw pointers to these rows. Members are destroyed in
  // reverse order, so the group goes before the rows it was built from.
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
};

// Coroutines of their own, not lambdas: they resume after a sheet closes, when the viewer may have gone.
Task<void> pageOpened() { co_return; }

// The question is taken by value so that its text lives in the coroutine frame for as long as the
// sheet is up. Nothing after the await touches context, because that widget may no longer exist by
// then.
Task<bool> askProxyOff(Gtk::Widget& context, viewer::ProxyOffQuestion question) {
  ConfirmationOptions options{.destructive = question.destructive, .icon = &icons::shield};
  Future<bool> asked = showConfirmationSheet(context, "Turn off the proxy?", question.message, "Turn off", options);
  co_return co_await asked;
}

// Shows SavedProxyPick in a sheet and waits for the string it pops. The builder refers to the
// saved list by reference; this works because the list is a by-value parameter kept in this
// suspended frame until the sheet has answered.
Task<std::optional<std::string>> pickSavedProxy(Gtk::Widget& context, std::vector<models::SavedProxy> saved) {
  Future<std::optional<std::string>> picked = showAppSheet<std::string>(
      context, [&saved] { return std::make_unique<AppSheet>(std::make_unique<SavedProxyPick>(saved)); });
  co_return co_await picked;
}
}  // namespace

// Creates the tray, panel and side pages and wires them to the viewer's actions. The order
// matters: controls_ receives a pointer to sides_, and the ping line and picture picker go into
// slots of the tray that controls_ owns. The hooks hold a plain this, so they rely on the viewer
// outliving its controls.
void ViewerScreen::buildControls() {
  ViewerControlsHooks hooks;
  hooks.tray.switchPhone = [this] { _switchPhone(); };
  hooks.tray.screenshot = [this] { _screenshot(); };
  hooks.tray.files = [this] { _openFiles(); };
  // The rebuild follows the toggle so that the muted state is read from the session again after it
  // changed.
  hooks.tray.toggleSound = [this] {
    if (session_) session_->toggleAudio();
    rebuild();
  };
  hooks.tray.disconnect = [this] { disconnect(); };
  hooks.tray.helpArticle = [this] { spawn("viewer", "open the help article", openArticle(this, kHelpArticle)); };
  hooks.tray.reportProblem = [this] { _reportProblem(); };
  hooks.tray.phoneDetails = [this] { showPhoneDetails(); };
  hooks.sendKey = [this](const std::string& key) { inputSink_.send(api::StreamInput::key(key)); };
  hooks.changed = [this] {
    // The picture dims as the tray slides out: full opacity at a tray value of 0, 0.775 at 0.5 and
    // 0.55 at 1.
    picture_.set_opacity(1.0 - 0.45 * controls_->trayValue());
    // The statistics lines show only while the tray is closed.
    updateTelemetry();
  };
  // Asks for a reading as the tray starts to open, since the tray carries the latency line.
  hooks.trayOpening = [this] {
    if (session_ && session_->telemetry()) session_->telemetry()->readNow();
  };
  sides_ = std::make_unique<ViewerSides>(ViewerSides::Options{.phoneId = deviceId_, .onClose = [this] { _closeSide(); }});
  sides_->set_halign(Gtk::ALIGN_END);
  sides_->set_valign(Gtk::ALIGN_FILL);
  // Keeps a show_all() on a parent from revealing the side pages.
  sides_->set_no_show_all(true);
  panel_ = std::make_unique<ViewerPanel>(ViewerPanelActions{
      .run = [this](viewer::PanelAction action) { _runPanelAction(action); },
      .onQuality = [this](StreamQualityChoice choice) { _pickQuality(choice); },
      .onStreamSize = [this](std::optional<viewer::StreamSize> size) { _setStreamSize(size); }});
  panel_->set_halign(Gtk::ALIGN_END);
  panel_->set_valign(Gtk::ALIGN_FILL);
  // As with the side pages, show_all() must not reveal the panel: updatePanel decides when it is
  // visible.
  panel_->set_no_show_all(true);
  layers_.add_overlay(*panel_);
  // The viewer keeps ownership of sides_ and lends a raw pointer. The hooks are moved away here,
  // so any new hook has to be set above this line.
  controls_ = std::make_unique<ViewerControls>(layers_, *this, std::move(hooks), sides_.get());
  ping_ = std::make_unique<PingLine>();
  controls_->tray().latencySlot().pack_start(*ping_, Gtk::PACK_SHRINK);
  ping_->show();
  // The tray's picker runs the same two handlers as the panel's, so a choice made in either place
  // takes the same path.
  picker_ = std::make_unique<StreamPicturePicker>(StreamPicturePicker::Options{
      .compact = true,
      .onQuality = [this](StreamQualityChoice choice) { _pickQuality(choice); },
      .onSize = [this](std::optional<viewer::StreamSize> size) { _setStreamSize(size); }});
  picker_->set_margin_top(12);
  controls_->tray().pickerSlot().pack_start(*picker_, Gtk::PACK_SHRINK);
  picker_->show();

  // The account state is looked up when a screenshot is taken, not when the controls are built.
  // The lambda is a plain function returning the phones' task, not a coroutine, so a missing
  // account throws at the call itself.
  screenshot_ = std::make_unique<viewer::ViewerScreenshot>([this](std::string phoneId) -> Task<api::ApiScreenshot> {
    AppState* app = app_ ? app_ : AppScope::read(*this);
    if (!app) throw std::runtime_error("no account to take a screenshot with");
    return app->phones().takeScreenshot(std::move(phoneId));
  });
}

// Gathers what the tray and its handle show about the phone and the link, then passes it on in one
// update. It needs buildControls to have run, as controls_ is used without a check. An unknown
// phone gives an empty name and no region latency.
void ViewerScreen::updateControls(bool rightInsetZero) {
  AppState* app = AppScope::read(*this);
  const models::CloudPhone* phone = app ? app->phones().deviceOrNull(deviceId_) : nullptr;
  ViewerControlsView view;
  view.mainWindow = options_.chrome == ViewerChrome::inApp;
  view.rightInsetZero = rightInsetZero;
  view.phoneKnown = phoneKnown_;
  view.facts.name = phone ? phone->name : std::string();
  view.facts.switchOffered =
      view.mainWindow && app && viewer::switchPhoneOffered(app->phones().devices().size());
  // Without a session the sound counts as not muted.
  view.facts.muted = session_ && session_->mutedForThisDevice();
  // Until the stream's own readings come, the phone region's round trip grades the link.
  view.link.opening = !session_ || session_->opening() || session_->reconnecting();
  // The region's latency goes in first as a stand-by value. The grade is replaced only when the
  // region has one, so the view's default may remain beside a known latency.
  if (app && phone) {
    const auto& latency = app->catalogue().regionLatency();
    if (auto found = latency.find(phone->region.code); found != latency.end() && found->second.ms) {
      view.link.latencyMs = static_cast<int>(*found->second.ms);
      if (auto grade = found->second.quality()) view.link.grade = *grade;
    }
  }
  // Runs after the region lookup on purpose: once the stream has measured something, its latency
  // and grade overwrite the region's.
  if (const viewer::StreamTelemetry* telemetry = session_ ? session_->telemetry() : nullptr;
      telemetry && telemetry->measured()) {
    view.link.latencyMs = telemetry->pillMs();
    view.link.grade = telemetry->linkQuality();
  }
  controls_->update(view);
}

// Refreshes all that depends on stream readings: the statistics lines, the ping line, the tray's
// stream label, the picture picker and the slow-link note. Each part checks for its own widget or
// data, so a missing session or account blanks or skips that part and leaves the rest working. The
// tray's changed hook calls this on movement, as does _setStreamSize after saving.
void ViewerScreen::updateTelemetry() {
  AppState* app = app_ ? app_ : AppScope::read(*this);
  viewer::StreamTelemetry* telemetry = session_ ? session_->telemetry() : nullptr;
  const models::CloudPhone* phone = app ? app->phones().deviceOrNull(deviceId_) : nullptr;
  const bool opening = !session_ || session_->opening();

  // Statistics over the picture: the account's preference, the tray closed.
  const bool statsOn = app && phone && app->preferences().preferences().showStats && telemetry &&
                       !(controls_ && controls_->trayValue() > 0);
  if (statsOn) {
    viewer::StatsLinesInput input;
    input.opening = opening;
    input.timing = telemetry->timing() ? &*telemetry->timing() : nullptr;
    input.pillMs = telemetry->pillMs();
    input.rttMs = telemetry->rttMs();
    input.movesPerSecond = telemetry->movesPerSecond();
    input.videoShown = session_->videoShown();
    // The media session can be missing while telemetry exists; the input fields then keep their
    // defaults.
    if (api::WebRtcSession* media = session_->stream() ? session_->stream()->media() : nullptr) {
      input.inputOpen = media->isInputOpen();
      input.droppedMoves = media->staleMoves();
    }
    input.multiTouch = multiTouchForwarding();
    const auto& diagnoses = app->phones().frameDiagnoses();
    if (auto found = diagnoses.find(deviceId_); found != diagnoses.end()) input.diagnosis = found->second;
    stats_.set(viewer::statsLines(input), telemetry->linkQuality());
  }
  stats_.set_visible(statsOn);

  if (ping_) {
    // The conditional produces a temporary optional, and binding it to a const reference keeps it
    // alive to the end of this block.
    const auto& timing = telemetry ? telemetry->timing() : std::nullopt;
    // With no telemetry the line shows the initial latency and an excellent grade rather than an
    // empty space, with no path and no slow-link mark.
    ping_->set(telemetry ? telemetry->pillMs() : viewer::StreamTelemetry::kInitialPillMs,
               telemetry ? telemetry->linkQuality() : models::ConnectionQuality::excellent,
               timing ? timing->path : std::nullopt, telemetry && telemetry->slowLink());
  }
  if (controls_) {
    // The label is given 0 by 0 and no frame rate when no picture has arrived, so it does not keep
    // the size of an earlier stream.
    const auto size = picture_.hasVideo() ? picture_.videoSize() : std::nullopt;
    controls_->tray().setStreamLabel(viewer::streamLabel(size ? size->first : 0, size ? size->second : 0,
                                                         telemetry && telemetry->timing() ? telemetry->timing()->fps
                                                                                          : std::nullopt));
  }
  if (picker_ && app && phone) {
    PickerFacts facts;
    facts.mode = app->viewerSupport().streamQualityMode(deviceId_);
    // What the session really runs at wins over the quality stored for the phone, which serves
    // only while there is no session.
    facts.current = session_ ? session_->qualityInEffect() : phone->stream.quality;
    for (const auto& preset : viewer::quickStreamSizes()) facts.sizes.push_back(preset);
    facts.width = phone->stream.width;
    picker_->set(facts);
  }
  if (slowNote_) {
    slowNote_->set(telemetry && telemetry->slowLinkNoteOn(), telemetry ? telemetry->slowLinkNotes() : 0);
  }
}

// Fills the panel from the phone, the session and the side pages. The panel appears only when the
// caller wants it and the phone is known; otherwise it is hidden and nothing else is computed,
// which also means the proxy switch is not created for a hidden panel.
void ViewerScreen::updatePanel(const viewer::RightColumn& column, bool shown) {
  if (!panel_) return;
  AppState* app = app_ ? app_ : AppScope::read(*this);
  const models::CloudPhone* phone = app ? app->phones().deviceOrNull(deviceId_) : nullptr;
  panel_->set_visible(shown && phone);
  if (!shown || !phone) return;
  const bool inWindow = options_.chrome == ViewerChrome::window;
  ViewerPanelData data;
  data.name = phone->name;
  std::vector<std::string> facts;
  if (!phone->model.empty()) facts.push_back(phone->model);
  if (!phone->code.empty()) facts.push_back(phone->code);
  if (!phone->android.empty()) facts.push_back(phone->android);
  // Joins only the facts that exist, so no stray separators appear: "M1", "A12" and "14" give "M1
  // · A12 · 14", and without the code the line is "M1 · 14".
  for (const std::string& fact : facts) data.factsLine += (data.factsLine.empty() ? "" : " \u00b7 ") + fact;
  // Inside a stage page the panel leaves its header out.
  data.showHeader = StagePageScope::of(*this) == nullptr;
  data.compact = _controlsCompact();
  data.width = column.panelWidth;
  const viewer::StreamTelemetry* telemetry = session_ ? session_->telemetry() : nullptr;
  data.latencyMs = telemetry ? telemetry->pillMs() : 0;
  // Before the first measurement the grade is a neutral "good". The next line runs afterwards so
  // that opening or reconnecting overrides any grade, even a measured one.
  data.quality = telemetry && telemetry->measured() ? telemetry->linkQuality() : models::ConnectionQuality::good;
  if (session_ && (session_->opening() || session_->reconnecting())) data.quality = models::ConnectionQuality::reconnecting;
  data.facts.inWindow = inWindow;
  data.facts.hasSound = session_ && session_->audioArrived();
  data.facts.muted = session_ && session_->mutedForThisDevice();
  data.facts.fullscreen = fullscreen_;
  data.facts.filesOpen = sides_ && sides_->shown() == ViewerSide::files;
  data.facts.settingsOpen = sides_ && sides_->shown() == ViewerSide::settings;
  // Switching is offered in the app's main window only; a separate viewer window gets the hide
  // button instead.
  data.facts.switchOffered = !inWindow && viewer::switchPhoneOffered(app->phones().devices().size());
  // An owned phone can be renewed. A shared one needs canRenew to be true; when that flag is unset
  // it counts as no.
  data.facts.renewOffered = !phone->sharedFrom || phone->canRenew.value_or(false);
  data.facts.hideOffered = inWindow;
  data.facts.proxy = proxyFor(*app, *phone);
  data.picker.mode = app->viewerSupport().streamQualityMode(deviceId_);
  data.picker.current = session_ ? session_->qualityInEffect() : phone->stream.quality;
  for (const auto& preset : viewer::quickStreamSizes()) data.picker.sizes.push_back(preset);
  data.picker.width = phone->stream.width;
  panel_->set(data);
  panel_->show();
}

// Returns what the panel's proxy switch should look like, or nothing for a phone shared by someone
// else, which hides the question altogether. The switch object is created on the first call and
// kept, and its changes come back through a listener that rebuilds the viewer.
std::optional<viewer::ProxySwitchLook> ViewerScreen::proxyFor(AppState& app, const models::CloudPhone& phone) {
  if (phone.sharedFrom) return std::nullopt;
  if (!proxySwitch_) {
    viewer::ViewerProxySwitch::Asks asks;
    // The questions are free coroutines that get the viewer as a parameter; these lambdas only
    // start them, so no coroutine depends on a lambda's captures after it suspends.
    asks.confirmOff = [this](viewer::ProxyOffQuestion question) { return askProxyOff(*this, std::move(question)); };
    asks.pick = [this](std::vector<models::SavedProxy> saved) { return pickSavedProxy(*this, std::move(saved)); };
    // The proxy page belongs to the phone's own pages; the switch reads again when it is back in view.
    asks.openPage = [this](std::optional<models::RememberedProxy> restore) -> Task<void> {
      if (controls_) controls_->closeTray();
      PageArgs args{.phoneId = deviceId_, .from = this};
      if (restore) args.rememberedProxy = std::make_shared<const models::RememberedProxy>(std::move(*restore));
      Pages::run(ActionKey::showDeviceProxy, args);
      // The task returned is already done in substance: the switch learns that the page was
      // opened, not that it was closed.
      return pageOpened();
    };
    asks.toast = [this](const viewer::ProxyToast& toast) { showProxyToast(*this, toast); };
    proxySwitch_ = std::make_unique<viewer::ViewerProxySwitch>(app.proxies(), deviceId_, std::move(asks));
    proxyWatch_ = proxySwitch_->addListener([this] { rebuild(); });
    // Read once, when the panel first shows the switch.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      if (auto held = alive.lock(); held && *held && proxySwitch_) {
        spawn("viewer", "read the proxy", proxySwitch_->refresh());
      }
    });
  }
  // Checked before look(), so an unsupported phone gets a bare look with only that flag set.
  if (proxySwitch_->unsupported()) return viewer::ProxySwitchLook{.unsupported = true};
  return proxySwitch_->look();
}

// ---- The getting-started tour -----------------------------------------------------------------------------------

void ViewerScreen::_considerTour() {
  // Decides at most once per viewer whether to show the tour. The flag is set only after the
  // account and the mapped state are confirmed, so a call that comes too early does not use up the
  // chance.
  AppState* app = app_ ? app_ : AppScope::read(*this);
  if (tourConsidered_ || !app || !get_mapped()) return;
  tourConsidered_ = true;
  // A lambda without captures: a coroutine's captures live in the lambda object, which is gone
  // when this function returns, while parameters are copied into the frame. The viewer, its life
  // flag and the app are therefore passed in.
  auto consider = [](ViewerScreen* self, std::weak_ptr<bool> alive, AppState* app) -> Task<void> {
    Future<void> loaded = app->preferences().ensurePreferences();
    co_await loaded;
    // Loading the preferences may take a while, so everything is checked afresh here. The life
    // flag comes first, because self must not be touched if the viewer is gone.
    auto held = alive.lock();
    if (!held || !*held || !self->get_mapped() || app->viewerSupport().viewerTourSeen()) co_return;
    // Shown the first time a phone is opened, as the developer settings promise.
    self->touring_ = true;
    const models::Preferences& preferences = app->preferences().preferences();
    self->tour_ = std::make_unique<ViewerTour>(
        preferences.controlStyle, preferences.backAction,
        [self]() -> std::optional<layout::Rect> {
          // Finds the rectangle of the controls' handle for the tour to point at. It is asked for
          // on demand, since the handle can move or resize; tour_ is still null while the tour is
          // being constructed, and the answer is then "no rectangle".
          if (!self->controls_ || !self->tour_) return std::nullopt;
          AppState* state = self->app_;
          if (!state || state->preferences().preferences().controlStyle == models::ControlStyle::hidden) {
            return std::nullopt;
          }
          Gtk::Widget& handle = state->preferences().preferences().controlStyle == models::ControlStyle::edgeTab
                                    ? static_cast<Gtk::Widget&>(self->controls_->tab())
                                    : static_cast<Gtk::Widget&>(self->controls_->orb());
          // A widget GTK has not laid out yet reports a width of 1, which would give the tour a
          // meaningless target.
          if (!handle.get_mapped() || handle.get_allocated_width() <= 1) return std::nullopt;
          int x = 0, y = 0;
          // The rectangle has to be in the tour's own coordinates. The call fails when the two
          // widgets share no toplevel.
          if (!handle.translate_coordinates(*self->tour_, 0, 0, x, y)) return std::nullopt;
          return layout::Rect{static_cast<double>(x), static_cast<double>(y),
                              static_cast<double>(handle.get_allocated_width()),
                              static_cast<double>(handle.get_allocated_height())};
        },
        [self] { self->_finishTour(); });
    self->layers_.add_overlay(*self->tour_);
    self->tour_->show();
    self->rebuild();
  };
  spawn("viewer", "consider the tour", consider(this, alive_, app));
}

// Ends the tour, whether from its own button or from Back and Escape. touring_ is cleared first,
// so a second call while the first is under way does nothing.
void ViewerScreen::_finishTour() {
  if (!touring_) return;
  touring_ = false;
  if (tour_) {
    // Its own button may be running this: it goes once the press is over.
    static_cast<Gtk::Container&>(layers_).remove(*tour_);
    // The idle slot holds the last owner, and the tour is destroyed when the slot is. A shared_ptr
    // is used because the slot's functor must be copyable, which a captured unique_ptr would
    // prevent.
    Glib::signal_idle().connect_once([gone = std::shared_ptr<ViewerTour>(std::move(tour_))] {});
  }
  rebuild();
  // The tour is recorded as seen when it ends, not when it appears.
  if (AppState* app = app_ ? app_ : AppScope::read(*this))
    spawn("viewer", "record the tour", app->viewerSupport().markViewerTourSeen());
  grab_focus();
}

// Does nothing until proxyFor has created the switch, which happens when the panel is first filled
// for an owned phone.
void ViewerScreen::_toggleProxy() {
  if (proxySwitch_) spawn("viewer", "switch the proxy", proxySwitch_->toggle());
}

// Runs one panel button. Sound, screenshot, report, switch and disconnect share their handlers
// with the tray, while files toggles the side page here instead of calling _openFiles. There is no
// default case, so a new action does nothing until it gets a case of its own.
void ViewerScreen::_runPanelAction(viewer::PanelAction action) {
  using viewer::PanelAction;
  switch (action) {
    case PanelAction::expand:
      _expandControls();
      break;
    case PanelAction::hide:
      _togglePanel();
      break;
    case PanelAction::volumeUp:
      inputSink_.send(api::StreamInput::key("volume_up"));
      break;
    case PanelAction::volumeDown:
      inputSink_.send(api::StreamInput::key("volume_down"));
      break;
    case PanelAction::sound:
      if (session_) session_->toggleAudio();
      rebuild();
      break;
    case PanelAction::rotate:
      if (input_) input_->rotateStep();
      break;
    case PanelAction::fullscreen:
      toggleFullscreen();
      break;
    case PanelAction::paste:
      _pasteText();
      break;
    case PanelAction::screenshot:
      _screenshot();
      break;
    case PanelAction::files:
      _toggleSide(ViewerSide::files);
      break;
    case PanelAction::installApk:
      Pages::run(ActionKey::showInstallApkSheet, PageArgs{.phoneId = deviceId_, .from = this});
      break;
    case PanelAction::switchPhone:
      _switchPhone();
      break;
    case PanelAction::renew:
      Pages::run(ActionKey::showRenewPage, PageArgs{.phoneId = deviceId_, .from = this});
      break;
    case PanelAction::proxy:
      _toggleProxy();
      break;
    case PanelAction::settings:
      _toggleSide(ViewerSide::settings);
      break;
    case PanelAction::report:
      _reportProblem();
      break;
    case PanelAction::disconnect:
      disconnect();
      break;
  }
}

void ViewerScreen::_pickQuality(StreamQualityChoice choice) {
  if (session_) session_->pickQuality(choice);
}

// Saves the chosen size for this phone, or passes on an empty choice as it is. The work is a
// coroutine that may finish after the viewer has closed.
void ViewerScreen::_setStreamSize(std::optional<viewer::StreamSize> size) {
  AppState* app = app_ ? app_ : AppScope::read(*this);
  if (!app) return;
  auto save = [](ViewerScreen* self, std::weak_ptr<bool> alive, AppState* app, std::string id,
                 std::optional<viewer::StreamSize> size) -> Task<void> {
    // An empty result means the size was accepted; otherwise it is the text to show the user. The
    // phone's id is passed by value so this step does not read it from the viewer.
    const std::optional<std::string> refused = co_await viewer::setDeviceResolution(*app, std::move(id), size);
    auto held = alive.lock();
    if (!held || !*held) co_return;
    // The pickers show the size now, not at the next reading of the stream.
    self->updateTelemetry();
    if (!refused) co_return;
    ToastOptions options;
    options.icon = &icons::warningMark;
    options.accent = kWarningAccent;
    Toast::show(*self, *refused, options);
  };
  spawn("viewer", "picture size", save(this, alive_, app, deviceId_, size));
}

// Takes the focus back to the viewer before telling the session's keyboard to go.
void ViewerScreen::putKeyboardAway() {
  grab_focus();
  if (session_ && session_->keyboard()) session_->keyboard()->putAway();
}

bool ViewerScreen::trayOpen() const { return controls_ && controls_->trayOpen(); }

// ---- Back and Escape -------------------------------------------------------------------------------------------

bool ViewerScreen::_dismissOne() {
  // Closes at most one layer per call: dismissStep looks at what is up and names a single step.
  // The result is false only when there was nothing to do, which leaveOrDismiss takes as the sign
  // to leave. The openTray step needs controls_, which leaveOrDismiss has checked beforehand.
  const viewer::LayersUp layers{.touring = touring(), .keyboardFocus = keyboardFocus(),
                                .autoFullscreen = autoFullscreen(), .trayOpen = trayOpen()};
  switch (viewer::dismissStep(layers)) {
    case viewer::DismissStep::finishTour:
      _finishTour();
      return true;
    case viewer::DismissStep::putKeyboardAway:
      putKeyboardAway();
      return true;
    case viewer::DismissStep::leaveAutoFullscreen:
      // Left by the user: no automatic full screen again until the picture turns portrait.
      autoFullscreen_ = false;
      autoFullscreenLeft_ = true;
      // Automatic full screen can be marked while the window is no longer full screen, so the
      // window is changed only if needed.
      if (fullscreen_) setFullscreen(false);
      return true;
    case viewer::DismissStep::nothing: return false;
    case viewer::DismissStep::openTray: controls_->openTray(); return true;
  }
  return false;
}

// One press of Back or Escape: peel off a layer, or leave when none is left. Leaving pops the
// viewer's route if it is the current one; in a viewer window, without a route of its own, or with
// another route on top, it disconnects instead.
void ViewerScreen::leaveOrDismiss() {
  // Nothing to peel off a phone that is not there: the way out is all there is.
  if (!phoneKnown_ || !controls_) {
    disconnect();
    return;
  }
  // Taken before _dismissOne, which changes these very states. The step is worked out here too
  // because _dismissOne reports only whether it did something, and the hint below needs to know
  // what.
  const viewer::LayersUp before{.touring = touring(), .keyboardFocus = keyboardFocus(),
                                .autoFullscreen = autoFullscreen(), .trayOpen = trayOpen()};
  const viewer::DismissStep step = viewer::dismissStep(before);
  if (!_dismissOne()) {
    // A viewer window's only route cannot be popped: leaving there is the window's own close.
    if (options_.chrome == ViewerChrome::window || !ownRoute_) {
      disconnect();
      return;
    }
    if (Navigator* navigator = ownRoute_->navigator(); navigator && ownRoute_->isCurrent()) {
      navigator->maybePop();
    } else {
      disconnect();
    }
    return;
  }
  // Compares the layers before the press with the tray's state after it, so trayOpen() has to be
  // read again here.
  if (viewer::escapeHintAfter(before, step, trayOpen())) Toast::show(*this, "Press Esc again to leave");
}

// ---- Compact and expanded controls -----------------------------------------------------------------------------

bool ViewerScreen::_controlsCompact() const {
  // Within the app the controls are compact exactly while a side page is open. In a viewer window
  // they are compact unless the panel is expanded and no side page is open; an open side page
  // therefore wins over panelExpanded_.
  const bool sideOpen = sides_ && sides_->shown().has_value();
  if (options_.chrome == ViewerChrome::inApp) return sideOpen;
  return !(panelExpanded_ && !sideOpen);
}

// The width of the compact controls: fixed within the app, but dependent on the height in a
// window, where the extra window height is taken off first.
double ViewerScreen::_compactControlsWidth() const {
  if (options_.chrome == ViewerChrome::inApp) return viewer::kPanelCompactInApp;
  return viewer::railWidthInWindow(get_allocated_height() - viewer::kWindowExtraHeight);
}

void ViewerScreen::resizeWindowBy(int width) { spawn("viewer", "resize the window", WindowChannel::resizeBy(width)); }

// Expands or collapses the panel in a viewer window and changes the window's width to match. The
// flag flips before panelResize is asked, since the amount depends on the new state.
void ViewerScreen::_togglePanel() {
  if (options_.chrome != ViewerChrome::window) return;
  panelExpanded_ = !panelExpanded_;
  rebuild();
  resizeWindowBy(viewer::panelResize(panelExpanded_, _compactControlsWidth()));
}

// The side page closes first because opening one cleared panelExpanded_. In a window this can mean
// two resizes: narrower for the closed page, then wider for the panel.
void ViewerScreen::_expandControls() {
  _closeSide();
  if (options_.chrome == ViewerChrome::window && !panelExpanded_) _togglePanel();
}

void ViewerScreen::_toggleControls() {
  // Only a narrow viewer within the app uses the tray. Elsewhere compact controls expand, and
  // expanded ones collapse in a window; within a wide app view expanded controls stay as they are,
  // because there is no collapsed state to go to without a side page.
  const bool compactClass = theme::breakpointForWidth(get_allocated_width()) == theme::Breakpoint::compact;
  if (options_.chrome == ViewerChrome::window || !compactClass) {
    if (_controlsCompact()) {
      _expandControls();
    } else if (options_.chrome == ViewerChrome::window) {
      _togglePanel();
    }
    return;
  }
  controls_->toggleTray();
}

// ---- Side pages ------------------------------------------------------------------------------------------------

void ViewerScreen::_openSide(ViewerSide side, std::optional<std::string> browsePath) {
  // Read before show() changes the answer. Going from files to settings finds a page already
  // shown, so the window is not widened a second time.
  const bool widen = options_.chrome == ViewerChrome::window && !sides_->shown();
  // Remembered because the panel shrinks to its rail now, and the widening depends on how much
  // room the panel took before.
  const bool wasExpanded = panelExpanded_;
  panelExpanded_ = false;
  sides_->show(side, std::move(browsePath));
  rebuild();
  if (widen) resizeWindowBy(viewer::sideOpenWidening(wasExpanded, _compactControlsWidth()));
}

// Also reached from the side page's own close button through onClose. The early return matters in
// a window: without it a second close would narrow the window again. panelExpanded_ stays false,
// so the rail remains until the user expands it.
void ViewerScreen::_closeSide() {
  if (!sides_ || !sides_->shown()) return;
  sides_->clear();
  rebuild();
  if (get_can_focus()) grab_focus();
  if (options_.chrome == ViewerChrome::window) resizeWindowBy(viewer::kSideCloseNarrowing);
}

void ViewerScreen::_toggleSide(ViewerSide side) {
  // shown() is empty when no page is up, and an empty optional equals no side, so that case opens
  // the page.
  if (sides_->shown() == side) {
    _closeSide();
  } else {
    _openSide(side);
  }
}

// ---- Screenshot, problem report, switching and details -------------------------------------------------------

bool ViewerScreen::screenshotBusy() const { return screenshot_ && screenshot_->busy(); }

// Takes a screenshot of this phone and reports the outcome in a toast, with a way to the saved
// file's folder on success and a warning look on failure. The last callback rebuilds the viewer so
// that it can reflect screenshotBusy().
void ViewerScreen::_screenshot() {
  if (!screenshot_) return;
  screenshot_->take(
      deviceId_,
      [this](const viewer::ViewerScreenshot::Outcome& outcome) {
        ToastOptions options;
        if (outcome.saved) {
          options.actionLabel = "View";
          // The toast's button may be pressed after the viewer has closed, so the folder is copied
          // and the life flag is checked before _openFiles.
          options.onAction = [this, folder = outcome.folder, alive = std::weak_ptr<bool>(alive_)] {
            if (auto held = alive.lock(); held && *held) _openFiles(folder);
          };
        } else {
          options.accent = kWarningAccent;
          options.icon = &icons::warningMark;
        }
        Toast::show(*this, outcome.text, options);
      },
      [this] { rebuild(); });
}

// Opens the problem report with a picture of the stream. The session's still picture is preferred,
// and a snapshot of the picture widget is the fallback; if that is empty too, the report opens
// without one.
void ViewerScreen::_reportProblem() {
  std::vector<std::uint8_t> png;
  if (session_ && session_->stillPicture()) {
    png = *session_->stillPicture();
  } else {
    png = picture_.snapshotPng();
  }
  PageArgs args{.phoneId = deviceId_, .from = this};
  if (!png.empty()) args.picture = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
  Pages::run(ActionKey::reportStreamingProblem, args);
}

// Lets the user pick another phone, closes this viewer and opens the chosen phone from the page
// underneath. Picking nothing leaves the viewer as it was.
void ViewerScreen::_switchPhone() {
  auto run = [](ViewerScreen* self, std::weak_ptr<bool> alive, std::string current) -> Task<void> {
    std::optional<std::string> chosen = co_await pickOtherPhone(*self, current);
    auto held = alive.lock();
    if (!chosen || !held || !*held) co_return;
    // The root navigator is found while the viewer still exists. If there is none, the viewer
    // stays open, since nothing could be opened in its place.
    Navigator* root = Navigator::rootOf(*self);
    if (!root) co_return;
    self->popOwnRoute();
    // Read after the pop, so this is the page that lay under the viewer. It becomes the starting
    // widget for openPhone, as the viewer can no longer be.
    Route* below = root->current();
    // The viewer is gone from here on: only locals.
    Pages::run(ActionKey::openPhone, PageArgs{.phoneId = *chosen, .from = below ? &below->widget() : nullptr});
  };
  spawn("viewer", "switch phone", run(this, alive_, deviceId_));
}

// Replaces the viewer with the phone's detail page. The navigator and the id are copied into
// locals before popOwnRoute(), because the viewer's members must not be read after it.
void ViewerScreen::showPhoneDetails() {
  Route* route = ownRoute_ ? ownRoute_ : Navigator::routeOf(*this);
  Navigator* navigator = route ? route->navigator() : Navigator::of(*this);
  const std::string id = deviceId_;
  popOwnRoute();
  if (navigator) navigator->push(std::make_unique<PageRoute>(Pages::build(PageKey::deviceDetail, {.phoneId = id})));
}

}  // namespace zelvo::ui
