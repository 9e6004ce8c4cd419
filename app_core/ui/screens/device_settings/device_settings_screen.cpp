/*
 * Keeps the settings page of one phone in step with the phones store. A watch limited to notices
 * about this phone posts refreshSoon_, and refresh() compares the new view with built_: a new
 * subtitle or place rebuilds the header, a new layout rebuilds the body, and a smaller change only
 * refills rows. Edits leave through savePhoneText() to the store. The screen's members own the
 * rows while groups and slots borrow them, so teardown detaches widgets first and then hands them
 * to retireLater().
 */
#include "ui/screens/device_settings/device_settings_screen.h"

#include <glibmm/main.h>

#include <variant>

#include "core/api/api_exception.h"
#include "core/devices/phone_sheets.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/theme/palette_runtime.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_settings/danger_zone.h"
#include "ui/screens/device_settings/restart_switch_row.h"
#include "ui/screens/device_settings/settings_proxy_row.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/fingerprint_unlock/fingerprint_settings_section.h"
#include "ui/screens/phone_sheets/device_profile_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/inline_edit_row.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {

using devices::ModelRowKind;
using devices::PhoneSettingsView;
using theme::AppColors;

namespace {

// A missing phone gives nullopt, which refresh() takes as the phone being gone. Profiles count as
// offered only when the service supports them and the list has entries, so support with an empty
// list still gives profilesOffered = false.
std::optional<PhoneSettingsView> settingsViewOf(AppState& state, const std::string& id) {
  const PhonesStore& phones = state.phones();
  const models::CloudPhone* phone = phones.deviceOrNull(id);
  if (!phone) return std::nullopt;
  std::optional<std::string> profileName;
  if (const std::optional<api::ApiDeviceProfile> profile = phones.profileOf(*phone)) profileName = profile->name();
  const devices::PhoneSettingsFlags flags{
      .modelEditable = phones.serviceCarriesModel(),
      .profilesOffered = phones.profilesSupported() && !phones.deviceProfiles().empty()};
  return devices::phoneSettingsView(*phone, flags, profileName);
}

// The in-place rows' save: none once saved, the sentence of a refusal otherwise.
Task<std::optional<std::string>> savePhoneText(AppState* state, std::string id, std::string text, bool model) {
  // Without a state nothing is written, and the row gets the same answer as after a successful
  // save.
  if (!state) co_return std::nullopt;
  try {
    if (model) {
      co_await state->phones().setModel(std::move(id), std::move(text));
    } else {
      co_await state->phones().rename(std::move(id), std::move(text));
    }
  } catch (const api::ApiException& refusal) {
    // Only a service refusal becomes a sentence for the row; another kind of exception passes on
    // to whoever awaits the task.
    co_return devices::deviceTextSaveError(refusal);
  }
  co_return std::nullopt;
}

// Detaches the children without deleting those that a unique_ptr elsewhere owns. get_children()
// returns its own list, so removing while looping is sound; a widget that is no container is left
// as it is.
void emptyContainer(Gtk::Widget& widget) {
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) container->remove(*child);
  }
}

}  // namespace

DeviceSettingsScreen::DeviceSettingsScreen(std::string deviceId) : deviceId_(std::move(deviceId)) {
  set_name("device-settings-screen");
  // Keeps body().show_all() from reaching the slots. It runs after fillModelSlot(), and would
  // otherwise bring back a model slot just hidden for ModelRowKind::none.
  for (Gtk::Box* slot : {&modelSlot_, &androidSlot_, &regionSlot_}) slot->set_no_show_all(true);
  // The lambdas that read and filter hold their own copy of the id. The change callback only
  // posts, so widgets are not taken apart inside the store's notice.
  watch_.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      [id = deviceId_](AppState& state) { return settingsViewOf(state, id); }, [this] { refreshSoon_.post(); },
      [id = deviceId_](const PhonesChanged& notice) { return notice.concerns(id); }));
  // If the watch has no value yet, this takes the empty branch; built_ is unset and the page
  // unmapped, so it does not lead back.
  refresh();
  // Anchored in its panel or navigator only now: the header knows which it is.
  signal_map().connect([this] { refreshSoon_.post(); });
  // Its rows hold the palette's colours: a new palette builds them again.
  paletteWatch_ = onPaletteChanged([this] {
    // An unchanged view would make refresh() skip both rebuilds. With these two records emptied,
    // header and body each count as not built.
    built_.reset();
    headerBuilt_.reset();
    refreshSoon_.post();
  });
}

// The palette and store callbacks stop before the widgets come apart. The header is then detached
// while it still exists, and header_ is destroyed before close_ because members go in reverse
// order of declaration.
DeviceSettingsScreen::~DeviceSettingsScreen() {
  paletteWatch_ = {};
  watch_.reset();
  setHeader(nullptr);
  clearBody();
}

void DeviceSettingsScreen::refresh() {
  const std::optional<PhoneSettingsView>* read = watch_ ? watch_->value() : nullptr;
  if (!read || !*read) {
    // Read before built_ is emptied. It covers a page that showed the phone but is not mapped at
    // the moment; get_mapped() covers one on screen that never had a phone to show.
    const bool wasShown = built_.has_value();
    built_.reset();
    headerBuilt_.reset();
    setHeader(nullptr);
    clearBody();
    body().hide();
    // The phone went away (handed over, deleted): the page leads back once.
    if (AppState* state = AppScope::read(*this); state && (wasShown || get_mapped())) {
      leaveGonePhone(*this, *state, deviceId_);
    }
    return;
  }
  const PhoneSettingsView& view = **read;
  const bool inPanel = SidePanel::of(*this);
  // The place counts as well as the text: a header built as {subtitle, false} before the page was
  // anchored differs from {subtitle, true} on the refresh after mapping, and the back chip gives
  // way to the close button.
  if (!headerBuilt_ || headerBuilt_->first != view.subtitle || headerBuilt_->second != inPanel) {
    rebuildHeader(view.subtitle, inPanel);
  }
  if (!built_ || !sameLayout(*built_, view)) {
    rebuildBody(view);
  } else if (*built_ != view) {
    // built_ is set only once rebuildBody() has run, and is reset where the body is cleared for
    // good, so nameRow_ exists here. An equal view reaches neither branch and leaves the rows
    // untouched.
    nameRow_->setValue(view.name);
    fillModelSlot(view);
    fillValueRows(view);
  }
  built_ = view;
  body().show();
  askProfiles();
}

// Ownership picks restart, proxy and the danger group or else the leave row; fingerprint adds its
// section. The model row is left out on purpose: a change from inPlace to profileSheet swaps one
// row inside modelSlot_ and keeps the rest of the body.
bool DeviceSettingsScreen::sameLayout(const PhoneSettingsView& a, const PhoneSettingsView& b) {
  return a.own == b.own && a.fingerprint == b.fingerprint;
}

void DeviceSettingsScreen::askProfiles() {
  AppState* state = AppScope::read(*this);
  // Each refresh that has a phone comes through here, so a finished load must end the matter at
  // this point.
  if (!state || state->phones().profilesLoaded() || !state->phones().profilesSupported()) return;
  // After the frame, and only while the page is still shown; the state runs one load at a time.
  Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
    // The page may be destroyed or hidden before the idle runs. The guard is tested first because
    // no member may be touched once the page is gone.
    if (!alive || !get_mapped()) return;
    if (AppState* now = AppScope::read(*this)) spawn("phone settings", "device profiles", now->phones().loadDeviceProfiles());
  });
}

void DeviceSettingsScreen::rebuildHeader(const std::string& subtitle, bool inPanel) {
  setHeader(nullptr);
  std::vector<std::unique_ptr<Gtk::Widget>> gone;
  // The header's back chip or close button may be the tap that led here: the header goes first.
  if (header_) gone.push_back(std::move(header_));
  if (close_) gone.push_back(std::move(close_));
  // Destruction is put off so that a tap handler still running inside the old header or close
  // button can return.
  retireLater(std::move(gone));
  ScreenHeader::Options options{.title = "Phone settings", .subtitle = subtitle};
  if (inPanel) {
    close_ = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::closeCross,
                                                                    .onTap = [this] { SidePanel::close(*this); },
                                                                    .size = 36,
                                                                    .iconSize = 16,
                                                                    .tooltip = "Close phone settings"});
    options.trailing = close_.get();
  } else {
    options.onBack = [this] {
      if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
    };
  }
  header_ = std::make_unique<ScreenHeader>(std::move(options));
  setHeader(header_.get());
  headerBuilt_ = std::pair{subtitle, inPanel};
}

// Leaves the body empty and the row pointers null, which rebuildBody() and fillModelSlot() rely on
// when they test whether a row exists. The three slots are members of the screen, so they are only
// emptied and serve the next body again.
void DeviceSettingsScreen::clearBody() {
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  // Groups and slots borrow the rows: they let go of them before anything goes.
  for (auto& part : parts_) emptyContainer(*part);
  for (Gtk::Box* slot : {&modelSlot_, &androidSlot_, &regionSlot_}) emptyContainer(*slot);
  std::vector<std::unique_ptr<Gtk::Widget>> gone = std::move(parts_);
  parts_.clear();
  auto take = [&gone](auto& owned) {
    // Which rows exist depends on the last layout, so null pointers are passed over.
    if (owned) gone.push_back(std::move(owned));
  };
  take(nameRow_);
  take(modelEdit_);
  take(modelSheet_);
  take(androidRow_);
  take(regionRow_);
  take(restartRow_);
  take(proxyRow_);
  take(leaveRow_);
  take(fingerprint_);
  take(danger_);
  take(reportRow_);
  retireLater(std::move(gone));
}

void DeviceSettingsScreen::rebuildBody(const PhoneSettingsView& view) {
  clearBody();
  // Packs a part and takes ownership of it. Moving the unique_ptr does not move the widget, so the
  // packed reference stays valid, and the returned one lets the caller adjust the part.
  auto place = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    body().pack_start(*part, false, false);
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto section = [&](const std::string& title, int top) {
    place(std::make_unique<SectionLabel>(title, SectionLabel::Padding{.left = 4, .top = top, .bottom = 8}));
  };

  section("General", 16);
  nameRow_ = std::make_unique<InlineEditRow>(InlineEditRow::Options{
      .label = "Phone name",
      .value = view.name,
      .hint = "My Cloud Phone",
      .maxLength = devices::kPhoneTextLimit,
      .onSave = [alive = alive_.watch(), this, id = deviceId_](std::string text) {
        // A row leaving with the page may still commit on its way out.
        return savePhoneText(alive ? AppScope::read(*this) : nullptr, id, std::move(text), false);
      }});
  place(std::make_unique<SettingsGroup>(
      SettingsGroup::Options{.children = {nameRow_.get(), &modelSlot_, &androidSlot_, &regionSlot_}}));

  section("Behaviour and access", 8);
  SettingsGroup::Options behaviour;
  if (view.own) {
    restartRow_ = std::make_unique<RestartSwitchRow>(deviceId_);
    // It shows itself only while the service offers restart schedules.
    restartRow_->set_no_show_all(true);
    proxyRow_ = std::make_unique<ProxyRow>(deviceId_);
    behaviour.children = {restartRow_.get(), proxyRow_.get()};
  } else {
    // The leave task carries the page's alive token, unlike the profile load in askProfiles(),
    // which belongs to the store and is started without one.
    leaveRow_ = std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = "Leave this phone",
        .onTap = [this] { spawn("phone settings", "leave", leaveSharedDevice(*this, deviceId_), alive_.token()); },
        .chevron = true,
        .titleColor = AppColors::error()});
    behaviour.children = {leaveRow_.get()};
  }
  place(std::make_unique<SettingsGroup>(std::move(behaviour)));
  if (restartRow_) restartRow_->set_visible(restartRow_->row() != nullptr);

  if (view.fingerprint) {
    // Packed directly, not through place(), because this section and the danger group are owned by
    // typed members that the accessors hand out; clearBody() takes them from there.
    fingerprint_ = std::make_unique<FingerprintSettingsSection>(deviceId_);
    body().pack_start(*fingerprint_, false, false);
  }
  if (view.own) {
    section("Reset and delete", 8);
    danger_ = std::make_unique<DangerGroup>(deviceId_);
    body().pack_start(*danger_, false, false);
  }

  reportRow_ = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Report a problem",
      .icon = &icons::flag,
      .onTap = [this] { Pages::run(ActionKey::reportDeviceProblem, {.phoneId = deviceId_, .from = this}); },
      .chevron = true});
  place(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {reportRow_.get()}}))
      .set_margin_top(8);

  fillModelSlot(view);
  fillValueRows(view);
  body().show_all();
}

void DeviceSettingsScreen::fillModelSlot(const PhoneSettingsView& view) {
  const bool sheet = view.modelRow == ModelRowKind::profileSheet;
  const bool inPlace = view.modelRow == ModelRowKind::inPlace;
  // The sheet row gets its value only when made, so it is replaced on every fill. The in-place row
  // is retired only when the kind changes: going from inPlace to inPlace with a new model keeps
  // the widget and calls setValue().
  if (modelSheet_) retireLater(modelSlot_, modelSheet_);
  if (modelEdit_ && !inPlace) retireLater(modelSlot_, modelEdit_);
  if (sheet) {
    modelSheet_ = std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = "Model",
        .value = view.modelValue,
        .onTap = [this] { spawn("phone settings", "profile sheet", showDeviceProfileSheet(*this, deviceId_)); },
        .chevron = true});
    modelSlot_.pack_start(*modelSheet_, true, true);
  } else if (inPlace && modelEdit_) {
    modelEdit_->setValue(view.modelValue);
  } else if (inPlace) {
    modelEdit_ = std::make_unique<InlineEditRow>(InlineEditRow::Options{
        .label = "Model",
        .value = view.modelValue,
        .emptyText = "Default",
        .hint = "Pixel 8",
        .maxLength = devices::kPhoneTextLimit,
        .onSave = [alive = alive_.watch(), this, id = deviceId_](std::string text) {
          // A row leaving with the page may still commit on its way out.
          return savePhoneText(alive ? AppScope::read(*this) : nullptr, id, std::move(text), true);
        }});
    modelSlot_.pack_start(*modelEdit_, true, true);
  }
  // show_all() from the body stops at the slot, so its children are shown here and the slot's own
  // visibility follows the kind of row.
  for (Gtk::Widget* child : modelSlot_.get_children()) child->show_all();
  modelSlot_.set_visible(view.modelRow != ModelRowKind::none);
}

void DeviceSettingsScreen::fillValueRows(const PhoneSettingsView& view) {
  auto fill = [](Gtk::Box& slot, std::unique_ptr<SettingsRow>& row, const std::string& title,
                 const std::string& value) {
    // These rows have no editing state to keep, so a new value simply means a new row in the same
    // slot.
    if (row) retireLater(slot, row);
    row = std::make_unique<SettingsRow>(SettingsRow::Options{.title = title, .value = value});
    slot.pack_start(*row, true, true);
    row->show_all();
    slot.show();
  };
  fill(androidSlot_, androidRow_, "Android version", view.android);
  fill(regionSlot_, regionRow_, "Region", view.region);
}

Future<void> showDeviceSettings(Gtk::Widget& context, const std::string& deviceId) {
  AppState* state = AppScope::read(context);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(deviceId) : nullptr;
  Completer<void> closed;
  Future<void> future = closed.future();
  // `phone` is null when there is no state or the phone is not listed, and is passed on as such. A
  // held phone completes the future at once, so a waiting caller is not left hanging.
  if (holdForFresh(context, phone)) {
    closed.complete();
    return future;
  }
  // The close callback keeps its own copy of the completer, which lets the future complete long
  // after this function has returned.
  const bool opened = showSidePanel<std::monostate>(
      context, [deviceId] { return std::make_unique<DeviceSettingsScreen>(deviceId); },
      {.closeLabel = "Close phone settings"}, [closed](std::optional<std::monostate>) mutable { closed.complete(); });
  if (!opened) closed.complete();
  return future;
}

}  // namespace zelvo::ui
