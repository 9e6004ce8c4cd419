/*
 * Runs the user-started update check and the two settings rows that sit on it and on the video
 * codec choice. A tap spawns a coroutine that asks the releases store, then either toasts the
 * outcome or goes on through a confirmation sheet to an in-place download or a browser page. The
 * widget may go during any wait, so the update coroutines hold a shared WidgetWatch and ask it
 * again after waiting, while the codec row uses its own alive guard. Both rows redraw by replacing
 * their whole inner row, posted through an idle callback when state or palette changes.
 */
#include "ui/screens/developer/update_rows.h"

#include "core/api/api_core.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/client_identity.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/platform/launcher.h"
#include "core/settings/developer_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/theme/icons/scene_glyphs.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/widget_watch.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Used for the toasts that carry a button, "Restart" and "Try again".
constexpr std::chrono::seconds kUpdateToastFor{8};
constexpr int kRowSpinnerSize = 15;

// Declared ahead because the two call each other: the spawner starts this task, and the task's
// failure toast calls the spawner again.
Task<void> updateInPlace(std::shared_ptr<WidgetWatch> watch);

// Finds the state through the widget on every call, since a retry can come long after the first
// attempt. The task is tied to the state's scope token, and nothing starts when the widget or its
// state can't be reached.
void spawnUpdateInPlace(std::shared_ptr<WidgetWatch> watch) {
  Gtk::Widget* context = watch->shown();
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (state) spawn("update", "install in place", updateInPlace(std::move(watch)), state->scope().token());
}

// Fetches the update (joining one under way) and offers the restart, or another try.
Task<void> updateInPlace(std::shared_ptr<WidgetWatch> watch) {
  Gtk::Widget* context = watch->shown();
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (!state) co_return;
  ReleasesStore& releases = state->releases();
  // A version already downloaded goes straight to the restart offer without announcing a download.
  if (!releases.downloadedVersion()) {
    Toast::show(*context, "Downloading the update. You can keep working", {.icon = &icons::scene::download});
  }
  const bool ready = co_await releases.downloadUpdate();
  // `context` must not be used past the await, because the widget may have gone while the download
  // ran.
  Gtk::Widget* still = watch->shown();
  if (!still) co_return;
  if (ready) {
    Toast::show(*still, "The update is ready. It needs a restart",
                {.actionLabel = std::string("Restart"),
                 .duration = kUpdateToastFor,
                 .icon = &icons::scene::download,
                 .onAction = [state, alive = state->scope().watch()] {
                   // The toast can be tapped after this coroutine has ended, so `alive` is tested
                   // before the raw `state` pointer is touched.
                   if (alive) spawn("update", "restart", state->releases().restartToUpdate());
                 }});
  } else {
    Toast::Options failed = Toast::warning();
    failed.actionLabel = "Try again";
    failed.duration = kUpdateToastFor;
    // The lambda keeps its own share of the watch, and a tap starts a fresh task because this one
    // has finished by then.
    failed.onAction = [watch] { spawnUpdateInPlace(watch); };
    Toast::show(*still, "The update could not be downloaded", std::move(failed));
  }
}

// Opens the download page; when nothing takes it, the address goes to the clipboard.
Task<void> openUpdatePage(std::shared_ptr<WidgetWatch> watch, std::string address) {
  Task<bool> opening = Launcher::open(address);
  if (co_await std::move(opening)) co_return;
  // `address` is a by-value parameter, so it still exists here after the wait for the launcher.
  if (Gtk::Widget* still = watch->shown()) {
    Task<void> copying = copyAndConfirm(*still, address, "Nothing could open that; the address is copied");
    co_await std::move(copying);
  }
}

Task<void> offerUpdate(std::shared_ptr<WidgetWatch> watch, AppState& state) {
  Gtk::Widget* context = watch->shown();
  if (!context) co_return;
  const settings::UpdateOffer offer =
      settings::updateOffer(state.releases().release(), api::ClientIdentity::appVersion);
  // Made before the await: temporaries inside a co_await expression are not safe with this compiler.
  ConfirmationOptions options{.cancelLabel = "Not now", .icon = &icons::scene::download};
  Future<bool> asked = showConfirmationSheet(*context, offer.title, offer.message, "Get it", std::move(options));
  const bool confirmed = co_await asked;
  if (!confirmed || !watch->shown()) co_return;
  // Read after the answer, so the address comes from the release the store holds now.
  const std::string address = settings::updateAddress(state.releases().release());
  // Only a release the updater accepts (an AppImage on the service's domain, checked against its published size
  // and SHA-256) is installed in place; anything else is the browser's.
  if (state.releases().selfUpdating()) {
    Task<void> installing = updateInPlace(std::move(watch));
    co_await std::move(installing);
  } else {
    Task<void> opening = openUpdatePage(std::move(watch), address);
    co_await std::move(opening);
  }
}

}  // namespace

// A null `context` ends it before any request. The raw pointer serves only up to the first await;
// from there the watch decides whether a widget is left to show anything on.
Task<void> checkForUpdateFrom(Gtk::Widget* context) {
  auto watch = std::make_shared<WidgetWatch>(context);
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (!state) co_return;
  const models::UpdateCheck outcome = co_await state->releases().checkForUpdate();
  Gtk::Widget* still = watch->shown();
  if (!still || state->releases().updateRequired()) co_return;
  if (outcome == models::UpdateCheck::available) {
    Task<void> offering = offerUpdate(std::move(watch), *state);
    co_await std::move(offering);
    co_return;
  }
  // An outcome without a toast ends the check silently.
  const std::optional<settings::UpdateOutcomeToast> toast = settings::updateOutcomeToast(outcome);
  if (!toast) co_return;
  switch (toast->mark) {
    case settings::UpdateToastMark::check: Toast::show(*still, toast->text, {.icon = &icons::checkMark}); break;
    case settings::UpdateToastMark::clock: Toast::show(*still, toast->text, {.icon = &icons::clock}); break;
    case settings::UpdateToastMark::warning: Toast::show(*still, toast->text, Toast::warning()); break;
  }
}

// ---- The update row ----------------------------------------------------------------------------------------------

UpdateCheckRow::UpdateCheckRow() {
  // Reduces the store to the few values the row draws; with no release known, `latest` is an empty
  // string.
  watch_.emplace(AppScope::select<ReleasesChanged>(
      *this, [](AppState& state) -> EventStream<ReleasesChanged>& { return state.releases().changes(); },
      [](AppState& state) {
        const ReleasesStore& releases = state.releases();
        return Facts{releases.checkingUpdate(), releases.lastUpdateCheck(),
                     releases.release() ? releases.release()->latest : std::string(), releases.updateAvailable()};
      },
      [this] { rebuildSoon_.post(); }));
  paletteWatch_ = onPaletteChanged([this] { rebuildSoon_.post(); });
  rebuild();
}

// The watch goes first so that no change posts another rebuild. The row is then detached and
// destroyed before the spinner, because it holds a raw pointer to it; default member order would
// destroy the spinner first.
UpdateCheckRow::~UpdateCheckRow() {
  watch_.reset();
  remove();
  row_.reset();
  spinner_.reset();
}

void UpdateCheckRow::rebuild() {
  // Without a selected value the row draws from default Facts: not checking, no last outcome,
  // nothing available.
  facts_ = watch_ && watch_->value() ? *watch_->value() : Facts{};
  subtitle_ = settings::updateCheckSubtitle(facts_.checking, facts_.last, facts_.latest);
  SettingsRow::Options options{.title = "Check for updates", .subtitle = subtitle_, .icon = &icons::scene::download};
  if (facts_.available) options.subtitleColor = AppColors::accent();
  std::unique_ptr<Spinner> spinner;
  // While a check runs the row gets a spinner and no tap handler, so it can't start a second one.
  if (facts_.checking) {
    spinner = std::make_unique<Spinner>(Spinner::Options{.size = kRowSpinnerSize});
    options.trailing = spinner.get();
  } else {
    options.chevron = true;
    options.onTap = [this] { spawn("update", "check", checkForUpdateFrom(this)); };
  }
  if (get_child()) remove();
  // The old row is destroyed here, before the next line replaces the spinner it borrowed. When a
  // check ends, for example, the old row goes first, then `spinner_` becomes null.
  row_ = std::make_unique<SettingsRow>(std::move(options));
  spinner_ = std::move(spinner);
  add(*row_);
  row_->show_all();
}

// ---- The video codec row -----------------------------------------------------------------------------------------

namespace {

// The pointer is borrowed from the app state; null means no state was found from this widget.
api::VideoCodecChoice* codecChoiceOf(Gtk::Widget& from) {
  AppState* state = AppScope::read(from);
  return state ? &state->api().streaming().codecChoice : nullptr;
}

}  // namespace

VideoCodecRow::VideoCodecRow() {
  paletteWatch_ = onPaletteChanged([this] { rebuildSoon_.post(); });
  rebuild();
}

// The row goes before `end_`, which it borrows as its trailing widget.
VideoCodecRow::~VideoCodecRow() {
  remove();
  row_.reset();
}

// GTK can map a widget many times, and the flag keeps the stored decision to one read from here. A
// re-check calls load() itself, so it isn't held back by the flag.
void VideoCodecRow::on_map() {
  Gtk::Bin::on_map();
  if (loadStarted_) return;
  loadStarted_ = true;
  spawn("codec", "stored decision", load());
}

Task<void> VideoCodecRow::load() {
  const AliveWatch alive = alive_.watch();
  api::VideoCodecChoice* choice = codecChoiceOf(*this);
  if (!choice) co_return;
  std::optional<api::StoredCodecChoice> stored = co_await choice->stored();
  if (!alive) co_return;
  stored_ = std::move(stored);
  // Set even when nothing was stored, which tells "no decision" apart from "not read yet".
  loaded_ = true;
  rebuildSoon_.post();
}

// A call made while another is running returns at once. `busy_` stays true through the reload as
// well, so the button comes back only with the new decision already in `stored_`.
Task<void> VideoCodecRow::recheck() {
  const AliveWatch alive = alive_.watch();
  api::VideoCodecChoice* choice = codecChoiceOf(*this);
  if (!choice || busy_) co_return;
  busy_ = true;
  rebuildSoon_.post();
  std::optional<api::VideoCodec> codec;
  try {
    Task<std::optional<api::VideoCodec>> deciding = choice->recheck();
    codec = co_await std::move(deciding);
  } catch (...) {
    // The row may have been destroyed before the failure arrived, so its members are touched only
    // if it is alive. The exception then goes on to the caller.
    if (alive) {
      busy_ = false;
      rebuildSoon_.post();
    }
    throw;
  }
  if (!alive) co_return;
  Task<void> loading = load();
  co_await std::move(loading);
  // Asked a second time because load() waits too, and returns normally even when the row has gone.
  if (!alive) co_return;
  busy_ = false;
  rebuildSoon_.post();
  // A row that is no longer on screen keeps the new decision but shows no toast.
  if (get_mapped()) {
    Toast::show(*this, settings::codecRecheckToast(codec), {.icon = &icons::restartArrow});
  }
}

void VideoCodecRow::rebuild() {
  std::unique_ptr<Gtk::Widget> end;
  if (busy_) {
    end = std::make_unique<Spinner>(Spinner::Options{.size = kRowSpinnerSize});
  } else {
    end = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "Re-check",
        .onTap = [this] { spawn("codec", "re-check", recheck()); },
        .semanticLabel = std::string("Check the video codec again")});
  }
  SettingsRow::Options options{
      .title = "Video codec",
      .value = stored_ ? std::optional<std::string>(std::string(api::codecLabel(stored_->codec))) : std::nullopt,
      .subtitle = settings::codecRowSubtitle(stored_),
      .trailing = end.get(),
      .valueStyle = AppText::monoFace(12, 16, {.color = AppColors::textSecondary()})};
  if (get_child()) remove();
  // As in the update row, the old row must go before `end_` is overwritten on the next line, since
  // it still points at the old button or spinner.
  row_ = std::make_unique<SettingsRow>(std::move(options));
  end_ = std::move(end);
  add(*row_);
  row_->show_all();
}

}  // namespace zelvo::ui
