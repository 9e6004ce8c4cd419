/*
 * Holds the developer settings page and the hidden way to reach it. Taps on the version feed one
 * shared chain until it unlocks a flag in the preferences; from then on a tap opens the page. The
 * page watches parts of the app state and answers most changes by posting a full rebuild(), while
 * new latency figures are written into the existing rows. rebuild() makes the rows, section() and
 * group() place them, and parts_ owns them, with rows_ and the containers holding plain pointers.
 * Work that waits or removes widgets is posted or spawned, so the handler that started it can
 * return first.
 */
#include "ui/screens/developer/developer_screen.h"

#include "core/api/api_core.h"
#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/client_identity.h"
#include "core/desktop/app_log.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/developer/update_rows.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Key of the entry in the preferences' extras that replayTour() erases; it must match the key the
// entry is stored under.
constexpr std::string_view kTourExtra = "viewer_tour";

theme::TextStyle developerMono(std::optional<theme::Color> color = std::nullopt) {
  return AppText::monoFace(12, 16, {.color = color});
}

}  // namespace

// ---- The taps on the version --------------------------------------------------------------------------------------

settings::DeveloperTapChain& DeveloperUnlock::chain() {
  // One chain for the whole process, created on first use, so the count survives the rebuilding of
  // the row that is tapped.
  static settings::DeveloperTapChain shared;
  return shared;
}

void openDeveloperScreen(Gtk::Widget& context) { pushScreen(context, std::make_unique<DeveloperScreen>()); }

void DeveloperUnlock::tap(Gtk::Widget& context) {
  AppState* state = AppScope::read(context);
  if (!state) return;
  // Once unlocked, the chain is no longer consulted and a single tap opens the page.
  if (state->preferences().developerUnlocked()) {
    openDeveloperScreen(context);
    return;
  }
  // The monotonic clock keeps a change of the system time from affecting the spacing between taps.
  // The step may carry a toast, an unlock, both or neither.
  const settings::DeveloperTapStep step = settings::tapDeveloperChain(chain(), state->clock().monotonicNow());
  if (step.toast) Toast::show(context, *step.toast, {.icon = &icons::gear});
  if (!step.unlock) return;
  // The rows that show the flag are rebuilt as it changes, the tapped one among them: the page stack it stands in
  // is what must still be shown, and the flag changes once the tap's handler has returned.
  Navigator* navigator = Navigator::of(context);
  // Without a navigator the tapped widget itself is watched.
  auto watch = std::make_shared<WidgetWatch>(navigator ? static_cast<Gtk::Widget*>(navigator) : &context);
  // The call hangs on the state's scope instead of the widget's life, so the flag is set even if
  // the tapped row is gone by then.
  postToMain(state->scope().watch(), [state, watch] {
    state->preferences().setDeveloperUnlocked(true);
    // Looked up after the flag is set, because that change may take widgets down. If nothing is
    // shown any more, the unlock stands but no page opens.
    Gtk::Widget* still = watch->shown();
    if (!still) return;
    Toast::show(*still, "Developer settings are on", {.accent = AppColors::accent(), .icon = &icons::gear});
    // When the watched widget is the navigator itself, the page is pushed straight onto it;
    // otherwise the widget serves as the context for finding where to push.
    if (auto* stack = dynamic_cast<Navigator*>(still)) {
      stack->push(std::make_unique<PageRoute>(std::make_unique<DeveloperScreen>()));
    } else {
      openDeveloperScreen(*still);
    }
  });
}

// ---- Diagnostics -------------------------------------------------------------------------------------------------

settings::DiagnosticsFacts diagnosticsFactsOf(AppState& state) {
  // Gathers the facts at the moment of the call. The copy row calls this from its tap handler, so
  // the text has the connection status and latency of that moment, not those of the last rebuild.
  settings::DiagnosticsFacts facts;
  facts.appVersion = std::string(api::ClientIdentity::appVersion);
  facts.userAgent = state.api().identity().userAgent();
  facts.apiBase = state.api().baseUrl();
  facts.realtimeUrl = state.api().realtimeUrl();
  facts.realtimeConnected = state.realtimeConnected();
  facts.release = state.releases().release();
  facts.regions = state.catalogue().regions();
  facts.latency = state.catalogue().regionLatency();
  facts.signedIn = state.signedIn();
  facts.devices = state.phones().devices().size();
  return facts;
}

// ---- The page ----------------------------------------------------------------------------------------------------

DeveloperScreen::DeveloperScreen() {
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Developer settings", .onBack = [this] {
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  }});
  setHeader(header_.get());
  // Created once and kept across rebuilds, unlike the other rows, so it is never handed to parts_.
  codecRow_ = std::make_unique<VideoCodecRow>();

  // Changes are posted instead of rebuilding on the spot, since the change may come from the
  // handler of a row that the rebuild would destroy.
  auto soon = [this] { rebuildSoon_.post(); };
  regionsWatch_.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      [](AppState& state) { return state.catalogue().regions(); }, soon));
  // New latency figures only change texts, so they go to showLatency() and leave the rows
  // standing. A change in the regions themselves needs new rows and takes the rebuild path above.
  latencyWatch_.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      [](AppState& state) { return state.catalogue().regionLatency(); }, [this] { showLatency(); }));
  preferencesWatch_.emplace(AppScope::select<PreferencesChanged>(
      *this, [](AppState& state) -> EventStream<PreferencesChanged>& { return state.preferences().changes(); },
      [](AppState& state) {
        // Narrowed to the two preferences that the page's switches show.
        const models::Preferences& preferences = state.preferences().preferences();
        return std::pair(preferences.showStats, preferences.lowLatencyAudio());
      },
      soon));
  tourWatch_.emplace(AppScope::select<ViewerSupportChanged>(
      *this, [](AppState& state) -> EventStream<ViewerSupportChanged>& { return state.viewerSupport().changes(); },
      [](AppState& state) { return state.viewerSupport().viewerTourSeen(); }, soon));
  sessionWatch_.emplace(watchSession(
      *this, [](AppState& state) { return std::pair(state.realtimeConnected(), state.signedIn()); }, soon));
  paletteWatch_ = onPaletteChanged(soon);
  // The watches report later changes; the first set of rows is built here.
  rebuild();
}

DeveloperScreen::~DeveloperScreen() {
  // The watches go first, so no callback can reach the page while it is being taken apart.
  paletteWatch_.disconnect();
  sessionWatch_.reset();
  tourWatch_.reset();
  preferencesWatch_.reset();
  regionsWatch_.reset();
  latencyWatch_.reset();
  // The codec row is a member of its own while its group lives in parts_, so it leaves the group
  // before either is destroyed.
  if (Gtk::Container* holder = codecRow_->get_parent()) holder->remove(*codecRow_);
  // The body only borrows its children. They are taken out before parts_ deletes them, and rows_,
  // which points into parts_, is emptied first.
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  rows_.clear();
  parts_.clear();
  // The base class holds a plain pointer to header_, which is destroyed right after this body.
  setHeader(nullptr);
}

SettingsRow* DeveloperScreen::row(const std::string& title) {
  // Looks up by the key given to keyed(), which is the title except for regions: one with the code
  // "eu" is found under "Region eu". The pointer is good until the next rebuild.
  auto found = rows_.find(title);
  return found == rows_.end() ? nullptr : found->second;
}

// Rows are rebuilt from outside their own handlers: a switch or button must outlive the tap that changed the state.
void DeveloperScreen::showLatency() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  const auto& measured = state->catalogue().regionLatency();
  for (const auto& [code, readout] : latencyValues_) {
    const auto found = measured.find(code);
    // A region without a measurement passes an empty optional, and latencyValue() supplies the
    // text for that case.
    const std::string text =
        settings::latencyValue(found == measured.end() ? std::nullopt : std::optional(found->second));
    // Unchanged texts are left alone, so a new round of measurements touches only the readouts
    // that differ.
    if (readout->text() != text) readout->setText(text);
  }
}

std::unique_ptr<Gtk::Widget> DeveloperScreen::group(std::vector<std::unique_ptr<SettingsRow>> rows,
                                                   Gtk::Widget* extra) {
  SettingsGroup::Options options;
  // The pointers are collected before the second loop moves the rows into parts_; the other way
  // round they would all be null. Moving a unique_ptr leaves the row at its address, so the
  // pointers stay good.
  for (auto& one : rows) options.children.push_back(one.get());
  // The extra widget goes last in the group and stays the caller's property.
  if (extra) options.children.push_back(extra);
  for (auto& one : rows) parts_.push_back(std::move(one));
  return std::make_unique<SettingsGroup>(std::move(options));
}

void DeveloperScreen::section(std::optional<std::string> label, std::vector<std::unique_ptr<SettingsRow>> rows,
                              Gtk::Widget* extra, std::unique_ptr<Gtk::Widget> trailing) {
  if (label) {
    // The first heading on the page gets 14 above it and later ones 22. This relies on rebuild()
    // having emptied the body beforehand.
    const int top = body().get_children().empty() ? 14 : 22;
    auto heading = std::make_unique<SectionLabel>(*label, SectionLabel::Padding{.left = 4, .top = top, .bottom = 10},
                                                  trailing.get());
    body().pack_start(*heading, false, false);
    // The heading lets go of its trailing button as it goes, so the button goes after it.
    parts_.push_back(std::move(heading));
    // A trailing widget is kept only together with a label, so a section without a label should
    // not be given one.
    parts_.push_back(std::move(trailing));
  }
  std::unique_ptr<Gtk::Widget> made = group(std::move(rows), extra);
  // With no heading to supply the space, the group itself keeps the usual 22 from the section
  // above.
  if (!label) made->set_margin_top(22);
  body().pack_start(*made, false, false);
  parts_.push_back(std::move(made));
}

void DeveloperScreen::rebuild() {
  AppState* state = AppScope::read(*this);
  // Teardown runs from the outside in: the codec row is saved from its group, the body lets go of
  // its children, the lookup pointers are dropped, and only then are the widgets deleted.
  if (Gtk::Container* holder = codecRow_->get_parent()) holder->remove(*codecRow_);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  rows_.clear();
  parts_.clear();
  // Cleared after parts_, because the region rows there were given these readouts as trailing
  // widgets without owning them.
  latencyValues_.clear();
  // Without a state the page stays empty, as the old rows are already gone.
  if (!state) return;
  using Rows = std::vector<std::unique_ptr<SettingsRow>>;
  auto make = [](SettingsRow::Options options) { return std::make_unique<SettingsRow>(std::move(options)); };
  // Notes the row under its key and passes ownership on, so the wrapper can sit around make(). A
  // key used twice would leave only the later row to be found.
  const auto keyed = [this](std::unique_ptr<SettingsRow> row, const std::string& key) {
    rows_[key] = row.get();
    return row;
  };

  Rows connection;
  connection.push_back(keyed(make({.title = "API",
                                    .value = settings::addressHost(settings::withoutTrailingSlash(state->api().baseUrl())),
                                    .valueStyle = developerMono()}),
                             "API"));
  // Read once so that the word and its colour agree.
  const bool live = state->realtimeConnected();
  connection.push_back(keyed(make({.title = "Realtime",
                                   .value = std::string(live ? "Connected" : "Not connected"),
                                   .subtitle = settings::addressHost(state->api().realtimeUrl()),
                                   .valueStyle = developerMono(live ? AppColors::online() : AppColors::textMuted())}),
                             "Realtime"));
  section("Connection", std::move(connection));

  Rows latency;
  for (const models::Region& region : state->catalogue().regions()) {
    // The readout is owned by the map and keyed by region code, which is how showLatency() matches
    // it to a measurement. The reference stays valid as more regions are added, and the row gets
    // only a pointer.
    auto& readout = latencyValues_[region.code];
    readout = std::make_unique<TextLine>(std::string(), developerMono());
    latency.push_back(keyed(
        make({.title = region.name,
              .subtitle = region.zone.empty() ? std::nullopt : std::optional<std::string>(region.zone),
              .trailing = readout.get()}),
        "Region " + region.code));
  }
  // The readouts start out blank; this fills in the measurements already at hand without waiting
  // for a change.
  showLatency();
  if (latency.empty()) {
    latency.push_back(keyed(make({.title = "No regions loaded", .titleColor = AppColors::textMuted()}),
                            "No regions loaded"));
  }
  // A plain pointer for the handlers below to copy, so they need not look the state up through the
  // page again.
  AppState* at = state;
  // The button only starts the measurement. The figures come back through latencyWatch_, which
  // calls showLatency().
  auto again = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Measure again",
      .onTap = [at] { spawn("developer", "latency", at->catalogue().measureRegionLatency(true)); }});
  section("Region latency", std::move(latency), nullptr, std::move(again));

  Rows app;
  app.push_back(keyed(make({.title = "Version",
                            .value = std::string(api::ClientIdentity::appVersion),
                            .valueStyle = developerMono()}),
                      "Version"));
  const std::string host(trimWhitespace(state->api().identity().hostName()));
  // A host name that is empty or only whitespace gets no row.
  if (!host.empty()) {
    app.push_back(keyed(make({.title = "Device", .value = host, .valueStyle = developerMono()}), "Device"));
  }
  const std::string& release = state->api().identity().systemRelease();
  app.push_back(keyed(make({.title = "System",
                            .value = "Linux" + (release.empty() ? std::string() : " · " + release),
                            .valueStyle = developerMono()}),
                      "System"));
  // A row that shows a text and copies it on a tap.
  const auto copyRow = [&](const char* title, const std::string& text, const char* copied) {
    app.push_back(keyed(make({.title = title,
                              .subtitle = text,
                              .onTap = [this, text, copied] {
                                spawn("developer", "copy", copyAndConfirm(*this, text, copied));
                              },
                              .chevron = true}),
                        title));
  };
  copyRow("User agent", state->api().identity().userAgent(), "User agent copied");
  const std::filesystem::path& log = AppLog::logger().logFile();
  // Without a log file there is no path to copy, so the row is left out.
  if (!log.empty()) copyRow("Log file", log.string(), "Log path copied");
  section("This app", std::move(app));

  Rows tutorials;
  const bool seen = state->viewerSupport().viewerTourSeen();
  SettingsRow::Options tour{.title = "Getting-started tour",
                            .subtitle = std::string(seen ? "Walk through the controls next time you open a phone"
                                                         : "It runs the first time you open a phone")};
  // The row can be tapped only once the tour has been seen; before that it just explains when the
  // tour runs. When the flag changes, tourWatch_ brings the page back here to choose again.
  if (seen) {
    tour.onTap = [this] { spawn("developer", "tour", replayTour()); };
    tour.chevron = true;
  }
  tutorials.push_back(keyed(make(std::move(tour)), "Getting-started tour"));
  tutorials.push_back(keyed(make({.title = "Welcome slides",
                                  .subtitle = std::string("The three screens a fresh install starts with"),
                                  .onTap = [this] {
                                    pushScreen(*this, Pages::build(PageKey::welcome, {.from = this, .preview = true}));
                                  },
                                  .chevron = true}),
                            "Welcome slides"));
  section("Tutorials", std::move(tutorials));

  Rows viewer;
  const models::Preferences& preferences = state->preferences().preferences();
  // Managed widgets are deleted with the container they are added to, so the switches are not put
  // in parts_.
  auto stats = Gtk::make_managed<AppSwitch>(AppSwitch::Options{
      .value = preferences.showStats,
      .onChanged = [this](bool on) { setPreference(true, on); },
      .semanticLabel = std::string("Show connection stats")});
  viewer.push_back(keyed(make({.info = std::string("Latency and the network path, next to the control button."),
                               .title = "Show connection stats",
                               .trailing = stats}),
                         "Show connection stats"));
  auto audio = Gtk::make_managed<AppSwitch>(AppSwitch::Options{
      .value = preferences.lowLatencyAudio(),
      .onChanged = [this](bool on) { setPreference(false, on); },
      .semanticLabel = std::string("Low-latency audio")});
  viewer.push_back(keyed(make({.info = std::string("Android's call path: shallower, but the earpiece and the call "
                                                   "volume come with it. Takes effect after the app is closed and "
                                                   "opened again."),
                               .title = "Low-latency audio",
                               .trailing = audio}),
                         "Low-latency audio"));
  // The codec row closes this group as the extra widget; it is the one taken out again at the
  // start of the next rebuild.
  section("Viewer", std::move(viewer), codecRow_.get());

  Rows tools;
  tools.push_back(keyed(make({.title = "Copy diagnostics",
                              .subtitle = std::string("Everything above, as text for a support thread"),
                              .icon = &icons::copyPages,
                              .onTap = [this, at] {
                                spawn("developer", "copy",
                                      copyAndConfirm(*this, settings::diagnosticsText(diagnosticsFactsOf(*at)),
                                                     "Diagnostics copied"));
                              },
                              .chevron = true}),
                        "Copy diagnostics"));
  tools.push_back(keyed(make({.title = "Reload everything",
                              .subtitle = std::string("Phones, notifications, invitations and tickets"),
                              .icon = &icons::restartArrow,
                              .onTap = [this] { spawn("developer", "reload", reloadEverything()); },
                              .chevron = true}),
                        "Reload everything"));
  tools.push_back(keyed(make({.title = "Forget cached previews",
                              .subtitle = std::string("The last-seen screens are fetched afresh"),
                              .icon = &icons::picture,
                              .onTap = [this, at] {
                                at->phones().forgetPreviews();
                                Toast::show(*this, "Previews forgotten");
                              },
                              .chevron = true}),
                        "Forget cached previews"));
  section("Tools", std::move(tools));

  Rows off;
  off.push_back(keyed(make({.title = "Turn off developer settings",
                            .subtitle = std::string("Seven taps on the version bring it back"),
                            .icon = &icons::gear,
                            .onTap = [this] { turnOff(); },
                            .titleColor = AppColors::error()}),
                      "Turn off developer settings"));
  // No label, so section() spaces this group by its own margin.
  section(std::nullopt, std::move(off));
  // New GTK widgets start hidden, and those just packed include nested ones, so the whole body is
  // shown.
  body().show_all();
}

void DeveloperScreen::setPreference(bool stats, bool on) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // The coroutine has no captures and takes what it needs as parameters, which are kept in its own
  // frame. Captures would live in the lambda object, which is gone when setPreference() returns,
  // possibly before the save has finished.
  auto save = [](AppState& at, bool showStats, bool value) -> Task<void> {
    // One closure serves both switches, and it captures by value because it is handed over to the
    // preferences.
    std::function<void(models::Preferences&)> change = [showStats, value](models::Preferences& preferences) {
      if (showStats) {
        preferences.showStats = value;
      } else {
        preferences.setLowLatencyAudio(value);
      }
    };
    try {
      Task<void> saving = at.preferences().updatePreferences(std::move(change));
      co_await std::move(saving);
    } catch (const api::ApiException&) {
      // the switch shows what the preferences hold
    }
  };
  spawn("developer", "viewer switch", save(*state, stats, on));
}

Task<void> DeveloperScreen::replayTour() {
  // Set up before the first wait, since the page may be closed while the preferences are being
  // saved.
  WidgetWatch watch(this);
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    std::function<void(models::Preferences&)> change = [](models::Preferences& preferences) {
      preferences.extras.erase(std::string(kTourExtra));
    };
    Task<void> saving = state->preferences().updatePreferences(std::move(change));
    co_await std::move(saving);
  } catch (const api::ApiException&) {
    // the tour still runs again on this computer
  }
  // Asked again after the wait; from here on the toast uses the widget that is still shown and not
  // `this`.
  Gtk::Widget* still = watch.shown();
  if (!still) co_return;
  // Comes after the stored entry is erased. A failed save was caught above and does not stop it.
  state->viewerSupport().resetViewerTour();
  Toast::show(*still, "The tour runs next time you open a phone",
              {.accent = AppColors::accent(), .icon = &icons::sparkles});
}

Task<void> DeveloperScreen::reloadEverything() {
  WidgetWatch watch(this);
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  co_await state->phones().refresh();
  // The toast waits for the refresh to finish and is dropped if the page has gone meanwhile.
  if (Gtk::Widget* still = watch.shown()) Toast::show(*still, "Reloaded");
}

void DeveloperScreen::turnOff() {
  // The page goes before the flag: the settings dialog drops its developer section as the flag changes.
  postToMain(alive_.watch(), [this] {
    // The state, the dialog check and the navigator are all looked up before anything closes,
    // because afterwards the page may have no parent to search, or may be gone.
    AppState* state = AppScope::read(*this);
    if (!state) return;
    const bool inDialog = SettingsHost::embedded(*this);
    Navigator* navigator = Navigator::of(*this);
    // Only a page on screen is closed. One that is already hidden is left alone, so the call
    // cannot close some other page by mistake.
    if (get_mapped()) {
      if (inDialog) {
        popModal(*this);
      } else if (navigator) {
        navigator->maybePop();
      }
    }
    // Uses only the local pointer, since the page may no longer exist at this point.
    state->preferences().setDeveloperUnlocked(false);
  });
}

}  // namespace zelvo::ui
