/*
 * Builds the compact settings sections shown as scrolling columns of grouped rows. A view finds
 * the app state once it is placed in a widget tree, subscribes to the stores it shows and builds
 * the groups for its one section. Controls do not update the rows themselves: a handler writes to
 * a store or calls the given `save_`, and the store's change event posts a rebuild that draws the
 * column afresh. Rows are owned by their group, groups and loose extras by the view, so each level
 * detaches its children before letting them go. The notifications section also loads its settings
 * once, after it is first mapped.
 */
#include "ui/screens/settings/settings_sections.h"

#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include "core/api/client_identity.h"
#include "core/desktop/app_log.h"
#include "core/platform/site.h"
#include "core/settings/settings_rows_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_parts.h"
#include "ui/screens/account/legal_sheet.h"
#include "ui/screens/settings/settings_body.h"
#include "ui/screens/support/system_status.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_dropdown.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/setting_row.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {
namespace {

using models::NotificationCategory;
using theme::AppColors;
using theme::AppText;
using Rows = std::vector<std::unique_ptr<Gtk::Widget>>;
using Groups = std::vector<std::unique_ptr<SettingsRowGroup>>;

// The colour is read at each call, so the rebuild that follows a palette change picks up the new
// one; caching this style would keep the old colour.
theme::TextStyle groupHeadingStyle() {
  return AppText::bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1});
}

std::unique_ptr<Gtk::Label> plainText(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  applyTextStyle(*label, style);
  return label;
}

std::unique_ptr<AppSwitch> makeSwitch(bool value, std::function<void(bool)> onChanged, std::string name) {
  return std::make_unique<AppSwitch>(
      AppSwitch::Options{.value = value, .onChanged = std::move(onChanged), .semanticLabel = std::move(name)});
}

// Built with designated initialisers, which must follow the order of these fields. `status`
// becomes the row's description line and `info` its explanation; an absent one is passed on as
// nullopt.
struct RowSpec {
  std::string title;
  std::unique_ptr<Gtk::Widget> control;
  std::optional<std::string> status;
  std::optional<std::string> info;
  bool enabled = true;
};

std::unique_ptr<Gtk::Widget> settingRow(RowSpec spec) {
  return std::make_unique<SettingRow>(SettingRow::Options{.title = std::move(spec.title),
                                                          .description = std::move(spec.status),
                                                          .info = std::move(spec.info),
                                                          .control = std::move(spec.control),
                                                          .enabled = spec.enabled});
}

// A switch row whose switch is named otherwise than the row.
std::unique_ptr<Gtk::Widget> namedSwitchRow(const std::string& title, const std::string& name, bool value,
                                            std::function<void(bool)> onChanged,
                                            std::optional<std::string> status = std::nullopt,
                                            std::optional<std::string> info = std::nullopt) {
  // The row "Email", for example, holds a switch named "Email notifications", so that it is not
  // just called "Email" to assistive technology.
  auto row = std::make_unique<SettingRow>(SettingRow::Options{.title = title,
                                                              .description = std::move(status),
                                                              .info = std::move(info),
                                                              .control = makeSwitch(value, std::move(onChanged), name)});
  // Set once the row is complete, so this name is the last one given to the control, whatever the
  // row's constructor did with the title.
  row->control().get_accessible()->set_name(name);
  return row;
}

// The options are listed in the order given, with `labelFor` turning each value into its text. The
// template argument is spelled out by the callers, because a lambda does not let T be deduced
// through std::function.
template <class T>
std::unique_ptr<Gtk::Widget> selectBox(const std::string& label, T value, std::vector<T> options,
                                       std::function<std::string(const T&)> labelFor, std::function<void(T)> onChanged,
                                       bool enabled = true) {
  return std::make_unique<SelectBox<T>>(typename SelectBox<T>::Options{.label = label,
                                                                       .value = value,
                                                                       .options = std::move(options),
                                                                       .labelFor = std::move(labelFor),
                                                                       .onChanged = std::move(onChanged),
                                                                       .enabled = enabled});
}

// Returns the button as a plain widget. An empty `onTap` does not disable it here; a caller that
// has no action must switch off `enabled` itself, as legal() does for updates.
std::unique_ptr<Gtk::Widget> textButton(std::string label, std::function<void()> onTap,
                                        std::optional<std::string> semanticLabel = std::nullopt, bool isLink = false) {
  return std::make_unique<AppTextButton>(AppTextButton::Options{.label = std::move(label),
                                                                .onTap = std::move(onTap),
                                                                .semanticLabel = std::move(semanticLabel),
                                                                .isLink = isLink});
}

// The caption line of "What to send" and one category's line: free space, then two 62-wide cells.
class TwoColumnLine : public Gtk::Box {
 public:
  // The lead expands and takes the spare width while the cells keep theirs, so the push and email
  // columns line up from one line to the next whatever the length of the title.
  TwoColumnLine(std::unique_ptr<Gtk::Widget> lead, std::unique_ptr<Gtk::Widget> push, std::unique_ptr<Gtk::Widget> email)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), lead_(std::move(lead)), cells_(62, std::move(push), std::move(email)) {
    set_margin_top(7);
    set_margin_bottom(7);
    lead_->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*lead_, true, true);
    pack_start(cells_, false, false);
    show_all();
  }
  // The box holds only a pointer to the lead, so it is taken out while the box is still whole,
  // before `lead_` deletes it.
  ~TwoColumnLine() override { remove(*lead_); }

 private:
  std::unique_ptr<Gtk::Widget> lead_;
  ChannelCells cells_;
};

std::unique_ptr<Gtk::Widget> twoColumnLine(std::unique_ptr<Gtk::Widget> lead, std::unique_ptr<Gtk::Widget> push,
                                           std::unique_ptr<Gtk::Widget> email) {
  return std::make_unique<TwoColumnLine>(std::move(lead), std::move(push), std::move(email));
}

// Takes a snapshot of the store, so that the button and the status line in legal() are worked out
// from the same facts. The release version is an empty string while no release is known.
settings::UpdateFacts updateFactsOf(const ReleasesStore& releases) {
  return {.progress = releases.downloadProgress(),
          .downloaded = releases.downloadedVersion(),
          .restarting = releases.restarting(),
          .checking = releases.checkingUpdate(),
          .lastCheck = releases.lastUpdateCheck(),
          .releaseVersion = releases.release() ? releases.release()->latest : std::string(),
          .updateAvailable = releases.updateAvailable()};
}

}  // namespace

// ---- SettingsRowGroup

SettingsRowGroup::SettingsRowGroup(std::optional<std::string> heading, std::optional<std::string> subtitle, Rows rows)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), rows_(std::move(rows)) {
  // A subtitle is shown only together with a heading; without a heading it is ignored, and the
  // group starts directly with its box.
  if (heading) {
    // release() gives up the unique_ptr and Gtk::manage hands the label to this box, which deletes
    // it. The rows are different: `rows_` goes on owning them.
    pack_start(*Gtk::manage(plainText(*heading, groupHeadingStyle()).release()), false, false);
    if (subtitle) {
      auto line = plainText(*subtitle, AppText::bodyFace(400, 12, 12 * 1.45, {.color = AppColors::textMuted()}));
      line->set_margin_top(4);
      pack_start(*Gtk::manage(line.release()), false, false);
    }
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 10);
    pack_start(*gap, false, false);
  }
  SettingsGroup::Options options;
  // Only the outer rows get the extra 3 at the edge. With three rows, row 0 gets it on top and row
  // 2 (2 + 1 == 3) below; a single row gets both.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i]->set_margin_start(16);
    rows_[i]->set_margin_end(16);
    if (i == 0) rows_[i]->set_margin_top(3);
    if (i + 1 == rows_.size()) rows_[i]->set_margin_bottom(3);
    // The group receives raw pointers, so `rows_` must keep its widgets alive for as long as the
    // box shows them.
    options.children.push_back(rows_[i].get());
  }
  auto box = std::make_unique<SettingsGroup>(std::move(options));
  // The distance between groups comes from the spacing of the view's column, so a margin here
  // would add to it.
  box->set_margin_bottom(0);
  pack_start(*box, false, false);
  box_ = std::move(box);
  show_all();
}

// Takes the rows out of the box before the members are destroyed, since both `rows_` and the box
// refer to them. The parent check leaves alone a row that is no longer a direct child of the box.
SettingsRowGroup::~SettingsRowGroup() {
  if (auto* box = dynamic_cast<Gtk::Box*>(box_.get())) {
    for (auto& row : rows_) {
      if (row->get_parent() == box) box->remove(*row);
    }
  }
}

// ---- SettingsRowsView

SettingsRowsView::SettingsRowsView(SettingsSection section, PreferenceSave save)
    : section_(section), save_(std::move(save)) {
  // The column never scrolls sideways, so its content has to fit the width; a vertical scrollbar
  // appears only when needed.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  column_.set_margin_start(20);
  column_.set_margin_end(20);
  column_.set_margin_bottom(24);
  column_.set_spacing(22);
  add(column_);
  // GTK wraps a child that cannot scroll by itself in a viewport, which has a shadow of its own;
  // clearing only the scrolled window's would leave that frame visible.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  show_all();
  // Posted, not run at once, so the column is not torn down in the middle of the palette
  // notification.
  paletteWatch_ = onPaletteChanged([this] { rebuildSoon_.post(); });
}

SettingsRowsView::~SettingsRowsView() {
  *alive_ = false;
  // Subscriptions end first, so no store event can post another rebuild while the column is being
  // emptied.
  watching_.clear();
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
}

// Searches the widget tree below each row and returns the first row, in group order, with a label
// of exactly this text. Any Gtk::Label inside the row counts, not only its title. Lines that are
// not a SettingRow, such as the category lines of "What to send" or the region list, are skipped.
// The pointer is valid until the next rebuild.
SettingRow* SettingsRowsView::row(const std::string& title) {
  for (auto& group : groups_) {
    for (auto& row : group->rows()) {
      auto* setting = dynamic_cast<SettingRow*>(row.get());
      if (!setting) continue;
      // The title is one of the row's labels.
      std::vector<Gtk::Widget*> queue{setting};
      while (!queue.empty()) {
        Gtk::Widget* at = queue.back();
        queue.pop_back();
        if (auto* label = dynamic_cast<Gtk::Label*>(at); label && label->get_text() == title) return setting;
        if (auto* container = dynamic_cast<Gtk::Container*>(at)) {
          for (Gtk::Widget* child : container->get_children()) queue.push_back(child);
        }
      }
    }
  }
  return nullptr;
}

void SettingsRowsView::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::ScrolledWindow::on_hierarchy_changed(previousToplevel);
  // A filled `watching_` marks the view as set up. While no state is found it stays empty, so the
  // next hierarchy change tries again; afterwards moving the view neither subscribes nor builds a
  // second time.
  if (!watching_.empty()) return;
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // All stores share this handler. It only posts, because an event is often caused by a switch in
  // this very column, and rebuilding at once would destroy that switch while its handler is still
  // running.
  auto again = [this] { rebuildSoon_.post(); };
  watching_.push_back(state->preferences().changes().listen([again](const PreferencesChanged&) { again(); }));
  watching_.push_back(state->releases().changes().listen([again](const ReleasesChanged&) { again(); }));
  watching_.push_back(
      state->notificationSettings().changes().listen([again](const NotificationSettingsChanged&) { again(); }));
  watching_.push_back(state->viewerSupport().changes().listen([again](const ViewerSupportChanged& changed) {
    // The store reports other topics too; only the full screen setting is shown here, so the rest
    // would rebuild for nothing.
    if (changed.topic == ViewerSupportChanged::Topic::fullscreen) again();
  }));
  rebuild();
}

void SettingsRowsView::on_map() {
  Gtk::ScrolledWindow::on_map();
  // The flag is set before the load is even queued, so mapping the view again, for instance on
  // returning to this section, does not start another load.
  if (section_ != SettingsSection::notifications || loadedNotifications_) return;
  loadedNotifications_ = true;
  // After the first frame: the settings until then are what the state holds (the defaults on a first visit).
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired() || !get_mapped()) return;
    AppState* state = AppScope::read(*this);
    if (!state) return;
    // The lambda is a coroutine and a temporary: captures would die with it at the end of this
    // statement, while parameters live on in the coroutine frame. So the state is passed in as an
    // argument. Neither the body nor the token, which comes from the state's scope, depends on
    // this view, which may close while the load is under way.
    spawn("settings", "load notification settings",
          [](AppState& on) -> Task<void> {
            try {
              // Nothing is done with the result here; a change in the store reaches the view
              // through its subscription, which posts a rebuild.
              co_await on.notificationSettings().loadNotificationSettings();
            } catch (const std::exception&) {
              // The section shows what the state holds.
            }
          }(*state),
          state->scope().token());
  });
}

// Replaces the entire column, so pointers to earlier rows or controls must not be kept across it.
// Without a state it returns early and leaves the present content standing.
void SettingsRowsView::rebuild() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  ++builds_;
  // The column refers to widgets owned by `groups_` and `extras_`, so they are taken out before
  // those lists delete them.
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  groups_.clear();
  extras_.clear();
  switch (section_) {
    case SettingsSection::appearance: groups_ = appearance(*state); break;
    case SettingsSection::notifications: groups_ = notifications(*state); break;
    case SettingsSection::controls: groups_ = controls(*state); break;
    case SettingsSection::behaviour: groups_ = behaviour(*state); break;
    case SettingsSection::status: groups_ = status(); break;
    case SettingsSection::legal: groups_ = legal(*state); break;
    // Other sections have no rows here and give an empty column; makeSettingsRows() does not
    // create a view for them.
    default: break;
  }
  for (auto& group : groups_) column_.pack_start(*group, false, false);
  // Extras come after the groups, outside their boxes. A section method adds them to `extras_`
  // directly instead of returning them, which is why the list is emptied before the switch.
  for (auto& extra : extras_) column_.pack_start(*extra, false, false);
  column_.show_all();
}

// The rows write to three places: the theme straight to the preferences store, full screen to the
// viewer support store, and the others through `save_`. Each handler keeps a pointer to the state
// or the view, as it runs long after this method has returned.
Groups SettingsRowsView::appearance(AppState& state) {
  AppState* at = &state;
  // Read during the build only. The handlers do not keep this reference; they change the
  // preferences object handed to them when the save runs.
  const models::Preferences& preferences = state.preferences().preferences();
  Groups groups;
  Rows first;
  first.push_back(settingRow({.title = "Theme",
                              .control = selectBox<models::ThemeChoice>(
                                  "Theme", state.preferences().theme(),
                                  {models::ThemeChoice::system, models::ThemeChoice::light, models::ThemeChoice::dark},
                                  [](const models::ThemeChoice& choice) {
                                    return std::string(models::kThemeChoices.labelOf(choice));
                                  },
                                  [at](models::ThemeChoice choice) { at->preferences().setTheme(choice); })}));
  groups.push_back(std::make_unique<SettingsRowGroup>(std::nullopt, std::nullopt, std::move(first)));

  Rows window;
  // This value lives in the viewer support store and not in the preferences, so a change of it
  // reaches the column through the full screen topic watched above.
  window.push_back(settingRow({.title = "Full screen phone",
                               .control = makeSwitch(
                                   state.viewerSupport().fullscreenPhone(),
                                   [at](bool on) {
                                     spawn("settings", "full screen", at->viewerSupport().setFullscreenPhone(on));
                                   },
                                   "Full screen phone")}));
  window.push_back(settingRow(
      {.title = "Full screen when the phone turns sideways",
       .control = makeSwitch(
           preferences.autoFullscreen(),
           [this](bool on) { save_([on](models::Preferences& p) { p.setAutoFullscreen(on); }); },
           "Full screen when the phone turns sideways"),
       .info = std::string("When an app on the phone turns it sideways, like a video going full screen, the picture "
                           "fills the screen until it turns back.")}));
  window.push_back(settingRow(
      {.title = "Screen fit",
       .control = selectBox<models::StreamFit>(
           "Screen fit", preferences.fit, {models::StreamFit::contain, models::StreamFit::cover},
           [](const models::StreamFit& fit) { return std::string(models::kStreamFits.labelOf(fit)); },
           [this](models::StreamFit fit) { save_([fit](models::Preferences& p) { p.fit = fit; }); })}));
  window.push_back(settingRow(
      {.title = "Lowest latency",
       .control = makeSwitch(
           preferences.lowestLatency(),
           [this](bool on) { save_([on](models::Preferences& p) { p.setLowestLatency(on); }); }, "Lowest latency"),
       .info = std::string("Drops the short buffer that smooths out a shaky connection, for the lowest delay. May "
                           "stutter on a weak connection.")}));
  groups.push_back(std::make_unique<SettingsRowGroup>(
      "Phone window", "How its picture fills the window, and how fast it arrives.", std::move(window)));
  return groups;
}

Groups SettingsRowsView::controls(AppState& state) {
  const models::Preferences& preferences = state.preferences().preferences();
  // The back row depends on the control style as well as on its own setting: the rule decides the
  // value shown, whether it can be changed, and the status line. Choosing another control style
  // changes the preferences, and the rebuild that follows works this out again.
  const settings::BackRow back = settings::backRow(preferences.controlStyle, preferences.backAction);
  Rows rows;
  rows.push_back(settingRow(
      {.title = "Control button",
       .control = selectBox<models::ControlStyle>(
           "Control button", preferences.controlStyle,
           {models::ControlStyle::floating, models::ControlStyle::edgeTab, models::ControlStyle::hidden},
           [](const models::ControlStyle& style) { return std::string(models::kControlStyles.labelOf(style)); },
           [this](models::ControlStyle style) { save_([style](models::Preferences& p) { p.controlStyle = style; }); }),
       .info = settings::controlStyleExplanation(preferences.controlStyle)}));
  rows.push_back(settingRow(
      {.title = "Back button",
       .control = selectBox<models::BackAction>(
           "Back button", back.shown, {models::BackAction::controlsThenExit, models::BackAction::exit},
           [](const models::BackAction& action) { return std::string(models::kBackActions.labelOf(action)); },
           [this](models::BackAction action) { save_([action](models::Preferences& p) { p.backAction = action; }); },
           back.enabled),
       .status = back.status,
       .enabled = back.enabled}));
  Groups groups;
  groups.push_back(std::make_unique<SettingsRowGroup>(std::nullopt, std::nullopt, std::move(rows)));
  return groups;
}

Groups SettingsRowsView::behaviour(AppState& state) {
  const models::Preferences& preferences = state.preferences().preferences();
  // An empty path means that there is no log file to open: the button below is then disabled and
  // the explanation is chosen to match.
  const bool hasLog = !AppLog::logger().logFile().empty();
  Rows rows;
  rows.push_back(settingRow(
      {.title = "Keep the screen awake",
       .control = makeSwitch(
           preferences.keepAwake, [this](bool on) { save_([on](models::Preferences& p) { p.keepAwake = on; }); },
           "Keep the screen awake")}));
  rows.push_back(settingRow(
      {.title = "Haptics",
       .control = makeSwitch(
           preferences.haptics, [this](bool on) { save_([on](models::Preferences& p) { p.haptics = on; }); },
           "Haptics"),
       .info = std::string("A light tap on controls and keys, where the hardware has them.")}));
  auto open = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Open log", .onTap = [] { spawn("settings", "open log", [](Task<bool> shown) -> Task<void> {
                                          co_await std::move(shown);
                                        }(AppLog::reveal())); }});
  // Starts from the button's present options and alters only `enabled`, so that the other press
  // settings made by its constructor, the tap among them, are kept.
  open->setOptions([&] {
    PressScale::Options options = open->options();
    options.enabled = hasLog;
    return options;
  }());
  rows.push_back(settingRow(
      {.title = "Diagnostics", .control = std::move(open), .info = settings::diagnosticsExplanation(hasLog)}));
  Groups groups;
  groups.push_back(std::make_unique<SettingsRowGroup>(std::nullopt, std::nullopt, std::move(rows)));
  return groups;
}

Groups SettingsRowsView::status() {
  Rows rows;
  rows.push_back(settingRow(
      {.title = "Help centre", .control = textButton("Open", [this] { spawn("settings", "help centre", openHelpCentre(this)); })}));
  rows.push_back(settingRow({.title = "System status",
                             .control = systemStatusSummary(),
                             .info = std::string("Every region, and whether it has servers.")}));
  auto list = std::make_unique<SystemStatusList>();
  list->set_margin_top(6);
  // The region list goes in as a row of its own, without title or control, so it shares the box
  // and margins of the rows above it.
  rows.push_back(std::move(list));
  Groups groups;
  groups.push_back(std::make_unique<SettingsRowGroup>(std::nullopt, std::nullopt, std::move(rows)));
  return groups;
}

Groups SettingsRowsView::legal(AppState& state) {
  AppState* at = &state;
  struct LinkLabel {
    std::string_view title;
    std::string_view spoken;
  };
  // Matched to legalPages() by position, not by title: entry i is spoken for page i. Adding or
  // reordering pages there means doing the same here, as at(i) throws std::out_of_range for a page
  // beyond the fourth.
  static const std::vector<LinkLabel> kSpoken{{"Terms of service", "Open the terms of service"},
                                              {"Privacy policy", "Open the privacy policy"},
                                              {"Acceptable use", "Open the acceptable use"},
                                              {"Refund policy", "Open the refund policy"}};
  Rows rows;
  for (std::size_t i = 0; i < legalPages().size(); ++i) {
    const LegalPage& page = legalPages()[i];
    // A string of its own, copied into the handler, because the handler outlives this pass of the
    // loop.
    const std::string address = legalAddress(page);
    rows.push_back(settingRow(
        {.title = std::string(page.title),
         .control = textButton(
             "Open", [this, address] { spawn("settings", "legal page", openLegal(this, address)); },
             std::string(kSpoken.at(i).spoken), true)}));
  }
  // The version text is itself a button: a tap runs the developer unlock action, with this view as
  // its origin. The status line appears only while the developer settings are unlocked.
  rows.push_back(settingRow(
      {.title = "Version",
       .control = std::make_unique<AppTextButton>(AppTextButton::Options{
           .label = std::string(api::ClientIdentity::appVersion),
           .onTap = [this] { Pages::run(ActionKey::developerUnlockTap, {.from = this}); },
           .color = AppColors::textSecondary(),
           .style = AppText::monoFace(10.5, 15, {.color = AppColors::textSecondary()})}),
       .status = state.preferences().developerUnlocked() ? std::optional<std::string>("Developer settings are on")
                                                         : std::nullopt,
       .info = std::string("What this copy of Zelvo Cloud is: the number support asks for.")}));
  const ReleasesStore& releases = state.releases();
  const settings::UpdateFacts facts = updateFactsOf(releases);
  const settings::UpdateButton button = settings::updateButton(facts);
  // Stays empty when the button's action is neither restart nor check. That emptiness is what
  // disables the button further down, so a new action needs a branch here to become clickable.
  std::function<void()> onUpdate;
  if (button.action == settings::UpdateAction::restart) {
    onUpdate = [at] { spawn("settings", "restart to update", at->releases().restartToUpdate()); };
  } else if (button.action == settings::UpdateAction::check) {
    onUpdate = [this] { Pages::run(ActionKey::checkForUpdate, {.from = this}); };
  }
  auto updateControl = textButton(button.label, onUpdate, button.semanticLabel);
  if (!onUpdate) {
    // The cast is valid because textButton() makes an AppTextButton in every case and only its
    // return type hides that.
    auto* surface = static_cast<AppTextButton*>(updateControl.get());
    PressScale::Options options = surface->options();
    options.enabled = false;
    surface->setOptions(options);
  }
  rows.push_back(settingRow({.title = "Updates",
                             .control = std::move(updateControl),
                             .status = settings::updateStatusLine(facts),
                             .info = std::string("Whether a newer version of Zelvo Cloud has been published.")}));
  // The choice is offered only where the app can update itself; elsewhere the row is left out
  // altogether.
  if (releases.selfUpdating()) {
    rows.push_back(settingRow(
        {.title = "Install updates automatically",
         .control = makeSwitch(
             releases.autoUpdate(), [at](bool on) { at->releases().setAutoUpdate(on); },
             "Install updates automatically"),
         .info = std::string("Updates download in the background. A restart installs them, from Updates above or the "
                             "next time Zelvo Cloud opens.")}));
  }
  rows.push_back(settingRow({.title = "Created by",
                             .control = textButton(std::string(Site::kMakerName),
                                                   [this] { spawn("settings", "maker site", openMakerSite(this)); })}));
  Groups groups;
  groups.push_back(std::make_unique<SettingsRowGroup>(std::nullopt, std::nullopt, std::move(rows)));
  auto trademark = plainText(
      "Android is a trademark of Google LLC. The Android robot is reproduced or modified from work created and shared "
      "by Google and used according to terms described in the Creative Commons 3.0 Attribution License.",
      AppText::bodyFace(400, 11.5, 11.5 * 1.45, {.color = AppColors::textMuted()}));
  // Comes to 2. The column already puts its spacing of 22 between the last group and this text, so
  // the gap is 22 + 2 = 24, that is 12 + 12. If the column spacing changes, the 22 here has to
  // change with it.
  trademark->set_margin_top(12 - 22 + 12);
  trademark->set_margin_bottom(12);
  extras_.push_back(std::move(trademark));
  return groups;
}

// Applies one change to the notification settings through the store. Without a state the change is
// dropped. `change` is moved into the coroutine's parameter, so it outlives this call, and the
// coroutine uses nothing of the view. Only an ApiException is swallowed; any other exception
// leaves the coroutine and goes to spawn().
void SettingsRowsView::changeNotifications(std::function<void(models::NotificationSettings&)> change) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // A refusal puts the settings back in the state; this compact section says nothing of it.
  spawn("settings", "notification switch",
        [](AppState& on, std::function<void(models::NotificationSettings&)> apply) -> Task<void> {
          try {
            co_await on.notificationSettings().updateNotificationSettings(std::move(apply));
          } catch (const api::ApiException&) {
          }
        }(*state, std::move(change)),
        state->scope().token());
}

// Two groups: the main switches, then a grid with one line per category and a push and an email
// switch on each. The number of rows in the first group depends on the settings, as quiet hours
// bring a row of their own.
Groups SettingsRowsView::notifications(AppState& state) {
  const models::NotificationSettings& settings = state.notificationSettings().notificationSettings();
  Groups groups;
  Rows first;
  first.push_back(namedSwitchRow("Push notifications", "Push notifications", settings.push, [this](bool on) {
    changeNotifications([on](models::NotificationSettings& s) { s.push = on; });
  }));
  first.push_back(namedSwitchRow("Email", "Email notifications", settings.email, [this](bool on) {
    changeNotifications([on](models::NotificationSettings& s) { s.email = on; });
  }));
  // With quiet hours on, a start of "22:00" and an end of "07:00" read "Pushes held between 22:00
  // and 07:00". With them off there is no status line.
  first.push_back(namedSwitchRow(
      "Quiet hours", "Quiet hours", settings.quietHours,
      [this](bool on) { changeNotifications([on](models::NotificationSettings& s) { s.quietHours = on; }); },
      settings.quietHours
          ? std::optional<std::string>("Pushes held between " + settings.quietStart + " and " + settings.quietEnd)
          : std::nullopt));
  // Present only while quiet hours are on. Turning them on or off changes the settings, and the
  // rebuild adds or removes this row.
  if (settings.quietHours) {
    first.push_back(namedSwitchRow(
        "Still push urgent ones", "Still push urgent ones", settings.quietAllowCritical,
        [this](bool on) { changeNotifications([on](models::NotificationSettings& s) { s.quietAllowCritical = on; }); },
        std::nullopt, std::string("Expiry, payment trouble and a failed setup still get through during quiet hours.")));
  }
  groups.push_back(std::make_unique<SettingsRowGroup>(std::nullopt, std::nullopt, std::move(first)));

  Rows lines;
  // The caption line has an empty box as its lead, so it is laid out like the category lines and
  // its words stand over their columns.
  lines.push_back(twoColumnLine(std::make_unique<Gtk::Box>(), plainText("Push", groupHeadingStyle()),
                                plainText("Email", groupHeadingStyle())));
  for (const auto& entry : models::kNotificationCategories.values) {
    const NotificationCategory category = entry.value;
    const std::string title(entry.label);
    // Captures by reference, which is fine as it is called only within this pass of the loop. The
    // handlers it creates live on with the switches and therefore capture by value.
    auto cell = [&](bool pushColumn) -> std::unique_ptr<Gtk::Widget> {
      // The main switch of the column and the category's own setting together decide what is shown
      // and whether it can be changed, so each column follows its own main switch.
      const auto shown = settings::categorySwitch(pushColumn ? settings.push : settings.email,
                                                  pushColumn ? settings.pushOn : settings.emailOn, category, true);
      std::function<void(bool)> onChanged;
      if (shown.enabled) {
        onChanged = [this, category, pushColumn](bool on) {
          // Only the column's own map is touched: cell(true) writes the category in `pushOn` and
          // leaves `emailOn` as it was, and cell(false) does the reverse.
          changeNotifications([category, pushColumn, on](models::NotificationSettings& s) {
            (pushColumn ? s.pushOn : s.emailOn)[category] = on;
          });
        };
      }
      // Both switches on a line stand beside one title, so the column is added to the accessible
      // name to tell them apart.
      auto toggle = makeSwitch(shown.value, std::move(onChanged), title + (pushColumn ? ", push" : ", email"));
      // Leaving the handler empty does not make the switch look or act disabled, so that is set
      // separately, keeping its other options.
      if (!shown.enabled) {
        PressScale::Options options = toggle->options();
        options.enabled = false;
        toggle->setOptions(options);
      }
      return toggle;
    };
    lines.push_back(twoColumnLine(plainText(title, AppText::bodyFace(500, 13.5, 18)), cell(true), cell(false)));
  }
  groups.push_back(std::make_unique<SettingsRowGroup>("What to send", std::nullopt, std::move(lines)));
  return groups;
}

// Returns null for a section that is not made of these rows, so the caller has to check before
// placing the result. `save` is taken over only when a view is made.
std::unique_ptr<Gtk::Widget> makeSettingsRows(SettingsSection section, PreferenceSave save) {
  switch (section) {
    case SettingsSection::appearance:
    case SettingsSection::notifications:
    case SettingsSection::controls:
    case SettingsSection::behaviour:
    case SettingsSection::status:
    case SettingsSection::legal: return std::make_unique<SettingsRowsView>(section, std::move(save));
    default: return nullptr;
  }
}

}  // namespace zelvo::ui
