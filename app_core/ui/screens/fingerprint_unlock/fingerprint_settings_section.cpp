/*
 * Keeps one settings row in step with a phone's fingerprint state. The row depends on two inputs,
 * the phone's entry in the phones store and the state_ that load() reads from the service; a
 * change of either ends in refresh(), which picks the row and rebuilds only when the row or its
 * value differs. A tap goes to open(), which pushes the unlock page or the activity page according
 * to the row shown. When the unlock page closes, the state is read again.
 */
#include "ui/screens/fingerprint_unlock/fingerprint_settings_section.h"

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/retire_later.h"
#include "ui/theme/palette_runtime.h"
#include "ui/screens/fingerprint_unlock/fingerprint_activity_screen.h"
#include "ui/screens/fingerprint_unlock/fingerprint_unlock_screen.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using devices::FingerprintSectionRow;

FingerprintSettingsSection::FingerprintSettingsSection(std::string deviceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), deviceId_(std::move(deviceId)) {
  set_name("fingerprint-settings-section");
  listed_.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      [id = deviceId_](AppState& state) {
        // A phone that is not listed gives three false values, which still differs from the user's
        // own listed phone (true, false, false).
        const models::CloudPhone* phone = state.phones().deviceOrNull(id);
        if (!phone) return Listed{};
        // allowed is true only for a shared phone whose owner permits confirming, which gives
        // (true, true, true).
        return Listed{.listed = true,
                      .shared = phone->sharedFrom.has_value(),
                      .allowed = phone->sharedFrom && phone->sharedFrom->allowBiometric};
      },
      [this] { refresh(); }, [id = deviceId_](const PhonesChanged& notice) { return notice.concerns(id); }));
  refresh();
  paletteWatch_ = onPaletteChanged([this] {
    // Forgetting the shown row gets a visible row past the early return in refresh(), which would
    // otherwise keep widgets made with the old palette.
    shown_ = devices::FingerprintSectionRow::none;
    row_ = nullptr;
    refresh();
  });
  afterFirstFrame(*this, alive_.watch(),
                  [this] { spawn("fingerprint", "read the section's state", load(), alive_.token()); });
}

FingerprintSettingsSection::~FingerprintSettingsSection() {
  // Both watches end before the children are removed, so neither can call refresh() during
  // teardown. The children belong to parts_, which is destroyed before the Gtk::Box base, hence
  // the removal.
  paletteWatch_ = {};
  listed_.reset();
  for (Gtk::Widget* child : get_children()) remove(*child);
}

Task<void> FingerprintSettingsSection::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    // The result waits in a local until the alive check has passed; only then is state_ replaced.
    api::ApiBiometricState read = co_await state->viewerSupport().loadFingerprint(deviceId_);
    if (!alive) co_return;
    state_ = std::move(read);
  } catch (const api::ApiException&) {
    // The section stays as it was.
    co_return;
  }
  refresh();
}

void FingerprintSettingsSection::open() {
  // The activity page only lists entries, so this path needs no new read afterwards.
  if (shown_ == FingerprintSectionRow::confirmations) {
    pushScreen(*this, std::make_unique<FingerprintActivityScreen>(deviceId_));
    return;
  }
  // The unlock page can change the state, so its closing triggers a read. The section may be gone
  // by then, which is why the callback tests the watch before it uses this.
  pushScreen<std::monostate>(*this, std::make_unique<FingerprintUnlockScreen>(deviceId_),
                             [alive = alive_.watch(), this](std::optional<std::monostate>) {
                               if (alive) spawn("fingerprint", "read the section's state", load(), alive_.token());
                             });
}

void FingerprintSettingsSection::refresh() {
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(deviceId_) : nullptr;
  const FingerprintSectionRow wanted = devices::fingerprintSectionRow(phone, state_);
  // Dereferences state_ without a check, so fingerprintSectionRow must give unlock only when a
  // state has been read.
  const std::string value = wanted == FingerprintSectionRow::unlock ? devices::fingerprintUnlockValue(*state_) : "";
  // Phone notices that change neither row nor value end here, and the existing widgets stay. The
  // row_ test lets a wanted row be built when none exists.
  if (wanted == shown_ && value == value_ && (row_ || wanted == FingerprintSectionRow::none)) return;
  for (Gtk::Widget* child : get_children()) remove(*child);
  // open() runs from the old row's tap, so that row is retired later instead of being destroyed
  // under its own handler.
  retireLater(std::move(parts_));
  parts_.clear();
  row_ = nullptr;
  shown_ = wanted;
  value_ = value;
  // Without a row it stays, empty, so that it is mapped with its page and reads the state.
  if (wanted == FingerprintSectionRow::none) return;
  SettingsRow::Options options{.icon = &icons::lock, .onTap = [this] { open(); }, .chevron = true};
  if (wanted == FingerprintSectionRow::unlock) {
    options.title = "Fingerprint unlock";
    options.value = value;
  } else {
    options.title = "Your fingerprint confirmations";
    options.subtitle = "The phone's owner sees each one too";
  }
  auto label = std::make_unique<SectionLabel>("Fingerprint", SectionLabel::Padding{.left = 4, .top = 8, .bottom = 8});
  pack_start(*label, false, false);
  auto row = std::make_unique<SettingsRow>(std::move(options));
  // Borrowed from parts_; it has to be set to null whenever parts_ is emptied, as above.
  row_ = row.get();
  auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {row.get()}});
  pack_start(*group, false, false);
  parts_.push_back(std::move(label));
  parts_.push_back(std::move(row));
  parts_.push_back(std::move(group));
  show_all();
}

}  // namespace zelvo::ui
