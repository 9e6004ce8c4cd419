/*
 * Shows a centred column with the mark, the version being installed and a spinner, and starts the
 * install itself. The first draw signal schedules an idle callback, which spawns the install
 * coroutine. A failure is logged and then handed to the callback given at construction, which
 * swaps in the normal app.
 */
#include "ui/desktop/updating_app.h"

#include <glibmm/main.h>

#include "core/app_info.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/indicators.h"

namespace zelvo::ui {
namespace {

constexpr int kMarkSize = 40;
constexpr int kGap = 12;
constexpr int kSpinnerSize = 20;

}  // namespace

// The updater is kept by reference and must outlive this view; the update and the callback are
// owned here.
UpdatingApp::UpdatingApp(DesktopUpdater& updater, PendingUpdate update, std::function<void()> onFailed)
    : updater_(updater), update_(std::move(update)), onFailed_(std::move(onFailed)) {
  set_name("updating-app");
  set_app_paintable(true);
  set_visible_window(true);

  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_spacing(kGap);
  mark_ = std::make_unique<BrandMark>(kMarkSize);
  mark_->set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(*mark_, Gtk::PACK_SHRINK);

  title_.set_text("Updating " + std::string(kAppName) + " to " + update_.version);
  applyTextStyle(title_, theme::AppText::heading().withColor(theme::AppColors::textPrimary()));
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  column_.pack_start(title_, Gtk::PACK_SHRINK);

  note_.set_text("It opens again in a moment");
  applyTextStyle(note_, theme::AppText::bodySm().withColor(theme::AppColors::textSecondary()));
  column_.pack_start(note_, Gtk::PACK_SHRINK);

  spinner_ = std::make_unique<Spinner>(Spinner::Options{.size = kSpinnerSize, .strokeWidth = 2});
  spinner_->set_halign(Gtk::ALIGN_CENTER);
  // Adds to the column's own spacing, so the spinner stands 12 + 12 = 24 pixels below the note.
  spinner_->set_margin_top(kGap);
  column_.pack_start(*spinner_, Gtk::PACK_SHRINK);

  add(column_);
  show_all();

  // Installing starts once the first frame is on screen, outside the drawing itself.
  firstFrame_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // Disconnecting on the first draw keeps later frames from starting a second install.
        firstFrame_.disconnect();
        // This slot runs ahead of the default draw handler, so the frame is not painted yet. An
        // idle source has a lower priority than GTK's redraws, and returning false makes it run
        // once.
        startLater_ = Glib::signal_idle().connect([this] {
          spawn("update", "install", install(), alive_.token());
          return false;
        });
        return false;
      },
      false);
}

UpdatingApp::~UpdatingApp() = default;

bool UpdatingApp::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), theme::AppColors::bg());
  canvas->paint();
  return Gtk::EventBox::on_draw(canvas);
}

Task<void> UpdatingApp::install() {
  // Taken before the wait, because the view can be destroyed while the updater runs. After the
  // wait no member is touched until this has been checked.
  const AliveWatch alive = alive_.watch();
  std::string failure;
  try {
    co_await updater_.run(update_);  // ends the process when it succeeds
    co_return;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  debugLog("update", "install failed (" + failure + ")");
  if (!alive) co_return;
  // Held here: the call replaces (and destroys) this view.
  const std::function<void()> continueIntoApp = onFailed_;
  if (continueIntoApp) continueIntoApp();
}

}  // namespace zelvo::ui
