/*
 * Shows notification settings by emptying the page body and making every row anew from the state.
 * The first time the page sits in a tree where the app state is found, it subscribes, builds once
 * and starts a load; a spinner stands in for the settings until that load ends. Switches and time
 * rows hand an edit to change(), which passes it to the store, and the store's change signal posts
 * the next rebuild. Some members own widgets and others only point at them, so they are cleared
 * together, in a fixed order.
 */
#include "ui/screens/settings/notification_settings_screen.h"

#include "ui/screens/settings/preference_change.h"
#include "ui/screens/settings/settings_dialog.h"

#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/settings/notification_page_rules.h"
#include "core/settings/settings_rows_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_format_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/time_wheel_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using models::NotificationCategory;
using theme::AppColors;
using theme::AppText;

// Used for the headings and for the switch cells alike, which is what keeps "Push" and "Email"
// above their columns.
constexpr int kChannelColumn = 56;

}  // namespace

NotificationSettingsScreen::NotificationSettingsScreen() {
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Notifications", .onBack = [this] {
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  }});
  setHeader(header_.get());
  // Label colours are fixed when the rows are made, so a new palette needs a rebuild.
  paletteWatch_ = onPaletteChanged([this] { rebuildSoon_.post(); });
}

NotificationSettingsScreen::~NotificationSettingsScreen() {
  *alive_ = false;
  // Listeners go first, so no change can post a rebuild during the teardown.
  watching_.clear();
  // The children are owned by the vectors below, so they leave the body before those are emptied.
  // Headings and rows then go before parts_, which holds the cells they show.
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  headings_.clear();
  ownedRows_.clear();
  parts_.clear();
  // The frame has to let go of the header before header_ destroys it.
  setHeader(nullptr);
}

// GTK calls this on every move between toplevels. Without a state started_ stays false and the
// next call tries again; once started, later calls do nothing more here.
void NotificationSettingsScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  AccountPageFrame::on_hierarchy_changed(previousToplevel);
  if (started_) return;
  AppState* state = AppScope::read(*this);
  if (!state) return;
  started_ = true;
  // Changes only post a rebuild. Rebuilding inside the signal could destroy the switch whose own
  // tap caused the change.
  auto again = [this] { rebuildSoon_.post(); };
  watching_.push_back(
      state->notificationSettings().changes().listen([again](const NotificationSettingsChanged&) { again(); }));
  watching_.push_back(state->phones().changes().listen([again](const PhonesChanged&) { again(); }));
  // Builds before loading, so the page is not blank while the request runs.
  rebuild();
  spawn("notification settings", "load", load(), state->scope().token());
}

Task<void> NotificationSettingsScreen::load() {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  // Taken before the wait, because the page may be destroyed meanwhile; once it has expired, no
  // member may be touched.
  std::weak_ptr<bool> alive = alive_;
  try {
    co_await state->notificationSettings().loadNotificationSettings();
  } catch (const api::ApiException&) {
    // The page shows what the state holds.
  }
  if (alive.expired()) co_return;
  // Reached after an API failure as well, so the spinner also gives way to rows when the load did
  // not succeed.
  loading_ = false;
  rebuild();
}

// The edit is taken by value: a coroutine keeps its parameters in its own frame, so it survives
// the handler that started it.
Task<void> NotificationSettingsScreen::change(std::function<void(models::NotificationSettings&)> apply) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  WidgetWatch watch(this);
  try {
    co_await state->notificationSettings().updateNotificationSettings(std::move(apply));
  } catch (const api::ApiException& error) {
    Gtk::Widget* still = watch.shown();
    // The error is shown only while this page is on screen and in the active route; a failure
    // after leaving it stays silent.
    if (still && Navigator::inActiveRoute(*still)) Toast::show(*still, "Couldn't save: " + error.message(), Toast::warning());
  }
}

// Stored text is parsed and then written in the clock format that applies to this widget, so the
// shown text can differ from the stored one.
std::string NotificationSettingsScreen::label(const std::string& stored) const {
  return clockText(settings::parseQuietTime(stored), clockFormatOf(*this));
}

// One coroutine serves both rows: true edits the start of quiet hours, false the end.
Task<void> NotificationSettingsScreen::pickTime(bool start) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  // This reference is used only up to the next line; the state may change during the wait, so
  // nothing reads it afterwards.
  const models::NotificationSettings& current = state->notificationSettings().notificationSettings();
  const TimeOfDay initial = settings::parseQuietTime(start ? current.quietStart : current.quietEnd);
  WidgetWatch watch(this);
  const std::optional<TimeOfDay> picked = co_await showTimeWheelSheet(*this, initial, start ? "Quiet from" : "Quiet until");
  if (!picked || !watch.shown()) co_return;
  // Stored in the settings' own time format, independent of how the page displays it.
  const std::string text = settings::formatQuietTime(*picked);
  // Writes just the one end into the settings it is given, so a change to the other end made while
  // the wheel was open is not overwritten.
  std::function<void(models::NotificationSettings&)> store = [start, text](models::NotificationSettings& s) {
    (start ? s.quietStart : s.quietEnd) = text;
  };
  co_await change(std::move(store));
}

// switches_ and switchNames_ run in parallel, index by index. The result is null for a name that
// is not built at the moment, and a found pointer is good only until the next rebuild.
AppSwitch* NotificationSettingsScreen::switchNamed(const std::string& name) const {
  for (std::size_t i = 0; i < switches_.size(); ++i) {
    if (switchNames_[i] == name) return switches_[i];
  }
  return nullptr;
}

// Works like switchNamed(), over rows_ and rowTitles_; "From", for example, is found only while
// quiet hours are on.
SettingsRow* NotificationSettingsScreen::row(const std::string& title) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rowTitles_[i] == title) return rows_[i];
  }
  return nullptr;
}

void NotificationSettingsScreen::rebuild() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // Detaches everything first, as the widgets are owned by the vectors cleared below and not by
  // the body.
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  // These lists only point at widgets, so they are emptied before the owners destroy what they
  // point to.
  switches_.clear();
  switchNames_.clear();
  rows_.clear();
  rowTitles_.clear();
  // Headings and rows before the cells they show and the groups that hold them.
  headings_.clear();
  ownedRows_.clear();
  // Moved into a local first, so parts_ is already empty while the old widgets are being
  // destroyed.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  old.clear();

  const models::NotificationSettings& settings = state->notificationSettings().notificationSettings();
  noteShown_ = !state->notificationSettings().notificationSettingsKept();
  // Takes ownership and returns a plain pointer for packing. The pointer stays valid as parts_
  // grows, since only the owning pointers move, not the widgets.
  auto keep = [this](auto made) {
    auto* raw = made.get();
    parts_.push_back(std::move(made));
    return raw;
  };
  // Registers the switch under its name but leaves ownership to the caller, who must keep it until
  // the next rebuild. A disabled switch gets no handler and has its enabled option turned off.
  auto makeSwitch = [this](bool value, std::function<void(bool)> onChanged, std::string name, bool enabled) {
    auto toggle = std::make_unique<AppSwitch>(
        AppSwitch::Options{.value = value, .onChanged = enabled ? std::move(onChanged) : nullptr, .semanticLabel = name});
    if (!enabled) {
      PressScale::Options options = toggle->options();
      options.enabled = false;
      toggle->setOptions(options);
    }
    switches_.push_back(toggle.get());
    switchNames_.push_back(name);
    return toggle;
  };
  // Turns a setter into a switch handler that starts change(). The setter is copied into the
  // handler, which lives on after rebuild() has returned.
  auto flip = [this](std::function<void(models::NotificationSettings&, bool)> set) {
    return [this, set](bool on) {
      spawn("notification settings", "change",
            change([set, on](models::NotificationSettings& s) { set(s, on); }));
    };
  };
  // Headings have a list of their own because one of them shows cells held in parts_ and must be
  // destroyed before them.
  auto heading = [this](std::unique_ptr<SectionLabel> made) {
    auto* raw = made.get();
    headings_.push_back(std::move(made));
    return raw;
  };
  auto addRow = [&](SettingsRow::Options options) {
    // The title is copied before the options are moved from on the next line.
    rowTitles_.push_back(options.title);
    auto made = std::make_unique<SettingsRow>(std::move(options));
    SettingsRow* row = made.get();
    ownedRows_.push_back(std::move(made));
    rows_.push_back(row);
    return row;
  };

  if (noteShown_) {
    auto* note = keep(std::make_unique<NotKeptNote>(
        "This server does not keep notification settings yet. Your choices apply once it does, and stay here "
        "meanwhile."));
    note->set_margin_bottom(18);
    body().pack_start(*note, false, false);
  }

  // Only the settings wait for the load; the note above and the hidden renewals below appear
  // either way.
  if (loading_) {
    auto* spinner = keep(std::make_unique<Spinner>(Spinner::Options{.size = 18}));
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(24);
    spinner->set_margin_bottom(24);
    body().pack_start(*spinner, false, false);
  } else {
    // What to send: the channel headings over the columns of switches.
    auto columnHeading = [](const char* text) {
      auto label = std::make_unique<Gtk::Label>(text);
      applyTextStyle(*label, AppText::bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1}));
      return label;
    };
    auto headings = std::make_unique<ChannelCells>(kChannelColumn, columnHeading("Push"), columnHeading("Email"));
    headings->set_margin_end(17);  // over the switches, inside the group's border and padding
    auto* headingCells = keep(std::move(headings));
    body().pack_start(*heading(std::make_unique<SectionLabel>("What to send", std::nullopt, headingCells)), false, false);

    SettingsGroup::Options group;
    auto channelRow = [&](std::string title, std::optional<std::string> info, std::unique_ptr<Gtk::Widget> push,
                          std::unique_ptr<Gtk::Widget> email) {
      // A null push or email widget leaves that column without a switch, as in the two rows that
      // turn a whole channel on or off.
      auto* cells = keep(std::make_unique<ChannelCells>(kChannelColumn, std::move(push), std::move(email)));
      group.children.push_back(addRow({.info = std::move(info), .hostsControls = true, .title = std::move(title),
                                       .trailing = cells}));
    };
    channelRow("Push notifications", std::nullopt,
               makeSwitch(settings.push, flip([](auto& s, bool on) { s.push = on; }), "Push notifications", true),
               nullptr);
    for (const auto& entry : models::kNotificationCategories.values) {
      const NotificationCategory category = entry.value;
      const std::string title(entry.label);
      auto cell = [&](bool pushColumn) {
        // Value and enabled state are worked out together from the channel's main switch and its
        // own per-category map.
        const auto shown = settings::categorySwitch(pushColumn ? settings.push : settings.email,
                                                    pushColumn ? settings.pushOn : settings.emailOn, category, false);
        auto toggle = makeSwitch(
            shown.value,
            flip([category, pushColumn](auto& s, bool on) { (pushColumn ? s.pushOn : s.emailOn)[category] = on; }),
            title + (pushColumn ? ", push" : ", email"), shown.enabled);
        toggle->set_opacity(shown.enabled ? 1.0 : 0.45);
        return toggle;
      };
      // C++ does not fix which cell() call runs first, so the order in switches_ may vary. Lookups
      // still work, because each call adds its pointer and its name together.
      channelRow(title, std::nullopt, cell(true), cell(false));
    }
    channelRow("Email notifications",
               std::string("Receipts, refunds and sign-in codes are always emailed: they are the record of your "
                           "account, not notifications. So are failed payments, a balance below zero and the phones "
                           "it stops, support replies, and security alerts such as a passkey added."),
               nullptr,
               makeSwitch(settings.email, flip([](auto& s, bool on) { s.email = on; }), "Email notifications", true));
    body().pack_start(*keep(std::make_unique<SettingsGroup>(std::move(group))), false, false);

    // Quiet hours, for pushes only.
    body().pack_start(*heading(std::make_unique<SectionLabel>("Quiet hours", SectionLabel::Padding{.top = 14})), false,
                      false);
    SettingsGroup::Options quiet;
    // Quiet hours affect pushes only, so this switch is disabled while push is off.
    auto* quietSwitch = keep(makeSwitch(settings.quietHours, flip([](auto& s, bool on) { s.quietHours = on; }),
                                        "Quiet hours", settings.push));
    quiet.children.push_back(addRow({.info = std::string("Pushes are held back between the two times, by this device's "
                                                         "clock. Emails and the notification list are never held back."),
                                     .title = "Quiet hours",
                                     .icon = &icons::clock,
                                     .trailing = quietSwitch}));
    // The times and the urgent switch exist only while quiet hours are on; turning them on adds
    // these rows with the rebuild that follows.
    if (settings.quietHours) {
      quiet.children.push_back(addRow({.title = "From",
                                       .value = label(settings.quietStart),
                                       .onTap = [this] { spawn("notification settings", "quiet from", pickTime(true)); },
                                       .chevron = true}));
      quiet.children.push_back(addRow({.title = "Until",
                                       .value = label(settings.quietEnd),
                                       .onTap = [this] { spawn("notification settings", "quiet until", pickTime(false)); },
                                       .chevron = true}));
      // The switch and its row go by different names: switchNamed() needs "Still push urgent
      // notifications", row() needs "Still push urgent ones".
      auto* urgent = keep(makeSwitch(settings.quietAllowCritical,
                                     flip([](auto& s, bool on) { s.quietAllowCritical = on; }),
                                     "Still push urgent notifications", true));
      quiet.children.push_back(addRow(
          {.info = std::string("Still sent during quiet hours: security alerts, payment problems and money owed, a "
                               "phone that expired, failed setup or was suspended, a suspended account, emergency "
                               "maintenance, and transfers."),
           .title = "Still push urgent ones",
           .trailing = urgent}));
    }
    body().pack_start(*keep(std::make_unique<SettingsGroup>(std::move(quiet))), false, false);
  }

  // Renewal reminders hidden from Home, while there are any.
  const std::set<std::string>& hidden = state->phones().hiddenRenewals();
  // Cleared on each rebuild, so no old text remains once nothing is hidden.
  hiddenLine_.reset();
  if (!hidden.empty()) {
    const PhonesStore& phones = state->phones();
    // Ids are turned into phone names through the store; an id it does not know yields no name.
    hiddenLine_ = settings::hiddenRenewalsLine(hidden, [&phones](const std::string& id) -> std::optional<std::string> {
      const models::CloudPhone* phone = phones.deviceOrNull(id);
      return phone ? std::optional<std::string>(phone->name) : std::nullopt;
    });
    body().pack_start(*heading(std::make_unique<SectionLabel>("On Home", SectionLabel::Padding{.top = 14})), false, false);
    // The tap handler copies this pointer and not the page, so it needs the state to be alive but
    // none of this function's locals.
    AppState* at = state;
    auto* again = keep(std::make_unique<AppTextButton>(
        AppTextButton::Options{.label = "Show again", .onTap = [at] { at->phones().showAllRenewals(); }}));
    SettingsGroup::Options home;
    home.children.push_back(addRow({.hostsControls = true,
                                    .title = "Hidden renewals",
                                    .subtitle = *hiddenLine_,
                                    .icon = &icons::clock,
                                    .trailing = again}));
    body().pack_start(*keep(std::make_unique<SettingsGroup>(std::move(home))), false, false);
  }
  // Each switch is announced by its own name, also where its row would speak for it.
  for (std::size_t i = 0; i < switches_.size(); ++i) switches_[i]->get_accessible()->set_name(switchNames_[i]);
  // GTK widgets start out hidden, so the freshly made ones have to be shown after every rebuild.
  body().show_all();
}

}  // namespace zelvo::ui
