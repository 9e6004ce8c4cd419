/*
 * Builds three parts of the account page: the card asking to confirm the email, the version and
 * update rows, and the maker's credit. The card has the longest path: a tap sends a code, the
 * button gives way to a label during the wait, and a code sheet then opens whose submit and resend
 * go back to the account state. Taps that wait run as spawned coroutines, which check that their
 * widget is still there before touching it. The widgets are members of their part as well as
 * children of GTK containers, so the order of teardown matters.
 */
#include "ui/screens/account/account_page_parts.h"

#include "core/api/api_exception.h"
#include "core/api/client_identity.h"
#include "core/platform/launcher.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/developer/update_rows.h"
#include "core/auth/code_sheet_rules.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

void toastFailure(Gtk::Widget& context, std::string text) {
  Toast::show(context, std::move(text), Toast::failure());
}

}  // namespace

// ---- The reminder card -------------------------------------------------------------------------------------------

VerifyEmailCard::VerifyEmailCard(AppState& state) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), state_(state) {
  set_name("verify-email-card");
  set_margin_top(12);
  mark_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = 38; },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        roundedRectangle(canvas->cobj(), 0, 0, width, height, 10);
        setSourceColor(canvas->cobj(), AppColors::warningSoft());
        canvas->fill();
        // Centres the 18 pixel mark: in the 38 pixel square it starts (38 - 18) / 2 = 10 from the
        // left and the top.
        paintIconAt(canvas, icons::warningMark, AppColors::warning(), (width - 18) / 2, (height - 18) / 2, 18);
      });
  mark_->set_valign(Gtk::ALIGN_CENTER);
  mark_->set_margin_start(14);
  pack_start(*mark_, false, false);
  title_.set_text("Confirm your email");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::bodyFace(600, 14, 18));
  line_.set_text("Needed before you can use email codes to sign in");
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  applyTextStyle(line_, AppText::bodyFace(400, 12, 16, {.color = AppColors::textSecondary()}));
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.set_margin_top(14);
  texts_.set_margin_bottom(14);
  texts_.pack_start(title_, false, false);
  texts_.pack_start(line_, false, false);
  pack_start(texts_, true, true);
  confirm_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Confirm", .onTap = [this] { spawn("account", "confirm email", confirm()); }, .color = AppColors::accent()});
  confirm_->set_valign(Gtk::ALIGN_CENTER);
  confirm_->set_margin_end(14);
  pack_end(*confirm_, false, false);
  sendingLabel_.set_text("Sending…");
  applyTextStyle(sendingLabel_, AppText::bodyFace(600, 14, 18, {.color = AppColors::textMuted()}));
  sendingLabel_.set_valign(Gtk::ALIGN_CENTER);
  sendingLabel_.set_margin_end(14);
  // Left out of the show_all below, so the card starts with the button alone; showSending() then
  // keeps one of the two visible.
  sendingLabel_.set_no_show_all(true);
  pack_end(sendingLabel_, false, false);
  show_all();
}

VerifyEmailCard::~VerifyEmailCard() = default;

bool VerifyEmailCard::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The half pixel inset puts the 1 pixel outline on whole pixels: at a width of 300 the path runs
  // from 0.5 to 299.5, and the stroke covers 0 to 1 and 299 to 300. The fill keeps the path so
  // that the stroke can reuse it.
  roundedRectangle(canvas->cobj(), 0.5, 0.5, width - 1, height - 1, 14);
  setSourceColor(canvas->cobj(), AppColors::navSurface());
  canvas->fill_preserve();
  setSourceColor(canvas->cobj(), AppColors::warning().withAlpha(0.45));
  canvas->set_line_width(1);
  canvas->stroke();
  // The children are drawn last, over the card's ground.
  return Gtk::Box::on_draw(canvas);
}

void VerifyEmailCard::showSending(bool sending) {
  // Both stay built: the press that starts sending is still being handled when this runs.
  sending_ = sending;
  confirm_->set_visible(!sending);
  sendingLabel_.set_visible(sending);
}

// Sends the code, then waits on the sheet that takes it. While sending_ is set a second call
// returns at once, and after the send each way on checks that the card is alive before changing
// it.
Task<void> VerifyEmailCard::confirm() {
  if (sending_) co_return;
  const AliveWatch alive = alive_.watch();
  // Lets the lambdas below refer to the app state itself, without going through the card.
  AppState& state = state_;
  showSending(true);
  try {
    co_await state.account().resendEmailVerification();
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    showSending(false);
    // This error's message goes to the user as it is; the general handler below logs the detail
    // and shows a fixed line instead.
    toastFailure(*this, error.message());
    co_return;
  } catch (const Cancelled&) {
    // Stands ahead of the general handler so that a cancelled run is passed on, not logged and
    // toasted as a failure.
    throw;
  } catch (const std::exception& error) {
    debugLog("account", std::string("confirmation code not sent: ") + error.what());
    if (!alive) co_return;
    showSending(false);
    toastFailure(*this, "Something went wrong.");
    co_return;
  }
  if (!alive) co_return;
  // The button is back before the sheet opens, so once the sheet is closed a new code can be asked
  // for.
  showSending(false);
  if (state.account().emailVerified()) co_return;  // "already_verified": the card leaves the page
  std::function<Task<void>(std::string)> submit = [&state](std::string code) {
    return state.account().verifyEmail(std::move(code));
  };
  // The same call as the first send, so a resend from the sheet does not go through the card's
  // sending state.
  std::function<Task<void>()> resend = [&state] { return state.account().resendEmailVerification(); };
  auto sheet = showTwoFactorCodeSheet(*this, auth::verifyEmailMessage(state.account().accountEmail(), std::nullopt),
                                      "Confirm your email", std::move(submit), std::move(resend));
  co_await std::move(sheet);
}

// ---- Version, update check and install rows ----------------------------------------------------------------------

VersionRow::VersionRow(bool developerUnlocked) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  SettingsRow::Options version{.title = "Zelvo Cloud",
                               .value = std::string(api::ClientIdentity::appVersion),
                               .icon = &icons::sparkles,
                               .onTap = [this] { Pages::run(ActionKey::developerUnlockTap, {.from = this}); },
                               .valueStyle = AppText::code()};
  // The flag changes just the look of the row, and is read once, at construction; the tap runs the
  // same action either way.
  if (developerUnlocked) {
    version.subtitle = "Developer settings";
    version.chevron = true;
  }
  version_ = std::make_unique<SettingsRow>(std::move(version));
  update_ = std::make_unique<UpdateCheckRow>();
  // The install row shows nothing on this platform.
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {version_.get(), update_.get()}});
  pack_start(*group_, false, false);
  show_all();
}

VersionRow::~VersionRow() {
  // The rows before the group that holds them.
  version_.reset();
  // The group is left to the member destructors, which run after this body.
  update_.reset();
}

// ---- The maker's credit ------------------------------------------------------------------------------------------

MakerCredit::MakerCredit() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  const std::string name(Site::kMakerName);
  lead_.set_text("Created by ");
  applyTextStyle(lead_, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}));
  maker_.set_text(name);
  applyTextStyle(maker_, AppText::bodyFace(700, 12, 16, {.color = AppColors::textSecondary()}));
  line_.pack_start(lead_, false, false);
  line_.pack_start(maker_, false, false);
  line_.set_margin_top(6);
  line_.set_margin_bottom(6);
  line_.set_margin_start(10);
  line_.set_margin_end(10);
  // One press surface around both labels, so the two text weights act as a single link with a
  // single accessible name.
  surface_ = std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this] { spawn("account", "maker site", open()); },
      .semanticLabel = "Created by " + name + ", open " + std::string(Site::kMakerOrigin),
      .isLink = true});
  surface_->add(line_);
  surface_->set_halign(Gtk::ALIGN_CENTER);
  pack_start(*surface_, false, false);
  show_all();
}

MakerCredit::~MakerCredit() {
  // The line is a member box that the surface merely holds; taking it out first keeps the
  // destruction of one from reaching into the other.
  if (surface_) surface_->remove();
}

Task<void> MakerCredit::open() { return openMakerSite(this); }

// Opens the maker's site through the launcher. The context serves just for the toast on failure
// and may be null, in which case a failure shows nothing.
Task<void> openMakerSite(Gtk::Widget* context) {
  WidgetWatch watch(context);
  const std::string address(Site::kMakerOrigin);
  const bool opened = co_await Launcher::open(address);
  if (opened) co_return;
  if (Gtk::Widget* still = watch.shown()) {
    // Shows the address itself, so that it can still be typed into a browser by hand.
    Toast::show(*still, address, Toast::warning());
  }
}

}  // namespace zelvo::ui
