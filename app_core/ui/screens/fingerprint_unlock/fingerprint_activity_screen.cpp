/*
 * Shows one phone's fingerprint confirmations as a list that grows a page at a time. load()
 * fetches a page and updates entries_, cursor_, loading_ and error_; refresh() then rebuilds the
 * whole body from those fields, so state has to change before it is drawn. The first load waits
 * for the first frame, and the "Show older" row starts later ones from the stored cursor. After
 * its await, load() checks its alive watch before it touches a member, because the page may have
 * closed meanwhile.
 */
#include "ui/screens/fingerprint_unlock/fingerprint_activity_screen.h"

#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/devices/fingerprint_unlock_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "core/viewer/fingerprint_prompts.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/fingerprint_unlock/fingerprint_unlock_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

FingerprintActivityScreen::FingerprintActivityScreen(std::string deviceId) : deviceId_(std::move(deviceId)) {
  set_name("fingerprint-activity-screen");
  rebuildHeader();
  // Draws the spinner at once, since loading_ starts true and the first read has not begun.
  refresh();
  paletteWatch_ = onPaletteChanged([this] {
    rebuildHeader();
    refresh();
  });
  afterFirstFrame(*this, alive_.watch(), [this] { spawn("fingerprint", "read the activity", load(), alive_.token()); });
}

FingerprintActivityScreen::~FingerprintActivityScreen() {
  // The palette callback goes first so it cannot rebuild a page that is being torn down. The
  // header and body children are owned by this class's members, which die before the base frame,
  // so they are detached here.
  paletteWatch_ = {};
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
}

void FingerprintActivityScreen::rebuildHeader() {
  // Detached before the swap, because replaceBackHeader gives the old header away to be destroyed.
  setHeader(nullptr);
  replaceBackHeader(header_, *this, "Fingerprint activity", "Kept 90 days");
  setHeader(header_.get());
}

Task<void> FingerprintActivityScreen::load(bool more) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  loading_ = true;
  error_.reset();
  refresh();
  try {
    // No cursor asks for the first page; otherwise the read continues where the last page ended.
    const std::optional<std::string> before = more ? cursor_ : std::nullopt;
    api::ApiBiometricLog page = co_await state->viewerSupport().fingerprintLog(deviceId_, before);
    if (!alive) co_return;
    // Cleared only once the page has arrived. With 20 entries held and 20 received, a first-page
    // load leaves 20 and an older-page load leaves 40.
    if (!more) entries_.clear();
    for (api::ApiBiometricLogEntry& entry : page.entries()) entries_.push_back(std::move(entry));
    // A last page has no next cursor, which makes offersOlder() false and drops the "Show older"
    // row.
    cursor_ = page.next();
    loading_ = false;
  } catch (const api::ApiException& failure) {
    if (!alive) co_return;
    loading_ = false;
    error_ = viewer::fingerprintErrorMessage(failure);
  }
  refresh();
}

void FingerprintActivityScreen::refresh() {
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  // The row whose tap led here may be among the old parts, so they are not destroyed on the spot.
  retireLater(std::move(parts_));
  parts_.clear();
  auto keep = [this](std::unique_ptr<Gtk::Widget> part, int top) {
    part->set_margin_top(top);
    body().pack_start(*part, false, false);
    parts_.push_back(std::move(part));
  };
  auto sentence = [&](const std::string& text) {
    auto label = std::make_unique<Gtk::Label>();
    setPlainText(*label, text, AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}), true);
    label->set_margin_start(4);
    keep(std::move(label), 16);
  };

  if (error_) {
    sentence(*error_);
  } else if (entries_.empty() && !loading_) {
    sentence("No confirmations yet.");
  } else if (!entries_.empty()) {
    // Read once, so that all lines are worded against the same instant.
    const Instant now = clockOf(*this).now();
    SettingsGroup::Options group;
    auto row = [&](SettingsRow::Options options) {
      auto made = std::make_unique<SettingsRow>(std::move(options));
      // The group gets plain pointers; parts_ owns the rows and has to keep them while the group
      // is shown.
      group.children.push_back(made.get());
      parts_.push_back(std::move(made));
    };
    for (const api::ApiBiometricLogEntry& entry : entries_) {
      std::optional<std::string> who = entry.byWhom();
      // An empty name counts as no name, so the row gets no blank subtitle.
      if (who && who->empty()) who.reset();
      row({.title = devices::fingerprintActivityLine(entry, now), .subtitle = std::move(who)});
    }
    if (offersOlder()) {
      row({.title = "Show older",
           .onTap = [this] {
             if (!loading_) spawn("fingerprint", "read older activity", load(true), alive_.token());
           },
           .chevron = true});
    }
    keep(std::make_unique<SettingsGroup>(std::move(group)), 16);
  }
  // While an older page loads, this spinner stands below the entries already shown and the "Show
  // older" row is gone.
  if (loading_) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 22});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    keep(std::move(spinner), 24);
  }
  body().show_all();
}

}  // namespace zelvo::ui
