/*
 * Shows where the account is signed in and signs out one device, all the others, or every device.
 * load() fills sessions_, and refresh() draws a spinner, an error with a retry, or the two device
 * groups from it. A completed sign-out of other devices shortens sessions_ and redraws, with no
 * second read. Each sign-out step asks for confirmation before its request, and tests an
 * AliveWatch after that wait because the page may be gone. Signing out everywhere finishes on the
 * root navigator instead, since the page itself is replaced.
 */
#include "ui/screens/account/signed_in_devices_screen.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "core/account/session_rules.h"
#include "core/api/api_exception.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/text_lines.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Destroys from the back, so a group or row goes before the widgets it borrows, which were stored
// earlier.
void dropRows(std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  while (!parts.empty()) parts.pop_back();
}

void toastRefusal(Gtk::Widget& context, const api::ApiException& error) {
  Toast::show(context, error.message(), Toast::failure());
}

void toastDone(Gtk::Widget& context, std::string text) {
  Toast::show(context, std::move(text), {.accent = AppColors::online(), .icon = &icons::checkMark});
}

// "Current": the text in the online colour on the same colour at 14 %, with fully rounded ends.
class CurrentPill : public Gtk::EventBox {
 public:
  CurrentPill() {
    // Without a visible window the box paints no background of its own, so the row shows through
    // outside the rounded ends.
    set_visible_window(false);
    set_valign(Gtk::ALIGN_CENTER);
    label_.set_margin_start(10);
    label_.set_margin_end(10);
    label_.set_margin_top(3);
    label_.set_margin_bottom(3);
    applyTextStyle(label_, AppText::bodyFace(600, 11.5, 15, {.color = AppColors::online()}));
    add(label_);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    setSourceColor(canvas->cobj(), AppColors::online().withAlpha(0.14));
    // A radius of half the height makes each end a half circle: a pill 20 high gets a radius of
    // 10.
    roundedRectangle(canvas->cobj(), 0, 0, width, height, height / 2);
    canvas->fill();
    // Drawn last, so that the label lies on top of the fill.
    return Gtk::EventBox::on_draw(canvas);
  }

 private:
  Gtk::Label label_{"Current"};
};

// One device: a phone icon, the title on up to two lines, the detail, then the activity and address; the trailing
// element at the end. Read as one element.
class SessionRow : public Gtk::Box {
 public:
  // The trailing widget is only borrowed: the caller owns it and has to keep it alive longer than
  // the row.
  SessionRow(std::string title, std::string detail, std::string activity, std::string ip, Gtk::Widget& trailing)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), icon_(icons::phone, 17, AppColors::textSecondary()) {
    // 64 is a minimum height; a title of two lines can make the row taller.
    set_size_request(-1, 64);
    set_margin_start(16);
    set_margin_end(14);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(icon_, false, false);
    column_.set_valign(Gtk::ALIGN_CENTER);
    column_.set_margin_top(10);
    column_.set_margin_bottom(10);
    addLine(title, AppText::bodyFace(600, 14, 19, {.color = AppColors::textPrimary()}), 2);
    std::string last = activity;
    // The separator is added only between two texts that are both there: "Active now" with no
    // address stays "Active now", and an address with no activity stands alone.
    if (!ip.empty()) last += (last.empty() ? "" : " · ") + ip;
    const theme::TextStyle muted = AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()});
    if (!detail.empty()) addLine(detail, muted, 1);
    if (!last.empty()) addLine(last, muted, 1);
    pack_start(column_, true, true);
    trailing.set_valign(Gtk::ALIGN_CENTER);
    pack_end(trailing, false, false);
    // Keeps all three places even when one is empty, so the parts can be told apart by position.
    // The accessible name below leaves empty parts out: "Laptop" with no detail and "Active now"
    // is read as "Laptop, Active now".
    text_ = title + " | " + detail + " | " + last;
    if (auto accessible = get_accessible()) {
      std::string name = title;
      for (const std::string* part : {&detail, &last})
        if (!part->empty()) name += ", " + *part;
      accessible->set_name(name);
    }
  }
  const std::string& text() const { return text_; }

 private:
  // The column only borrows the label; lines_ owns it.
  void addLine(const std::string& text, const theme::TextStyle& style, int lines) {
    auto label = std::make_unique<Gtk::Label>();
    setTextLines(*label, text, style, lines);
    column_.pack_start(*label, false, false);
    lines_.push_back(std::move(label));
  }

  AppIcon icon_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
  // Declared after column_, so the labels are destroyed first, while the box that holds them still
  // exists.
  std::vector<std::unique_ptr<Gtk::Label>> lines_;
  std::string text_;
};

}  // namespace

SignedInDevicesScreen::SignedInDevicesScreen() {
  set_name("signed-in-devices-screen");
  signal_map().connect([this] {
    // The list is read after the first frame.
    if (started_) return;
    // Mapping can happen again when the page comes back into view, and the list is not read anew
    // for that.
    started_ = true;
    // The page can be destroyed before the idle callback runs, so alive is tested before load() is
    // called.
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (alive) spawn("account", "sessions", load());
    });
  });
  refresh();
}

// The header and the sections leave the frame before their widgets are destroyed, as the frame
// only borrows them.
SignedInDevicesScreen::~SignedInDevicesScreen() {
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  dropRows(parts_);
}

void SignedInDevicesScreen::updateHeader() {
  // The subtitle follows the list; a refused read leaves it as it was.
  if (!error_) {
    // Before the first successful read there is no number to give, which is passed as an empty
    // optional and not as zero devices. The number counts every session, this device included.
    subtitle_ = account::sessionsSubtitle(sessions_ ? std::optional<std::size_t>(sessions_->size()) : std::nullopt);
  }
  // Most redraws leave the subtitle unchanged, and the header is then kept.
  if (header_ && headerSubtitle_ == subtitle_) return;
  headerSubtitle_ = subtitle_;
  auto header = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Signed-in devices", .subtitle = subtitle_, .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  // The new header is put in the frame before the assignment destroys the old one.
  setHeader(header.get());
  header_ = std::move(header);
}

// Draws the page from loading_, error_ and sessions_, in that order of precedence. The old widgets
// are detached first and destroyed at the very end, once the new ones are in place.
void SignedInDevicesScreen::refresh() {
  updateHeader();
  Gtk::Box& sections = body();
  for (Gtk::Widget* child : sections.get_children()) sections.remove(*child);
  rowTexts_.clear();
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  // parts_ owns the widgets and the containers borrow them, so a borrowed widget has to be kept
  // before the one that uses it.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget* {
    Gtk::Widget* raw = part.get();
    parts_.push_back(std::move(part));
    return raw;
  };
  // Keeps the widget and also places it directly on the page; those that belong inside a row or
  // group go through keep() alone.
  auto add = [&](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    Gtk::Widget& made = *keep(std::move(part));
    sections.pack_start(made, false, false);
    return made;
  };
  auto mutedText = [&](const std::string& text, int top) {
    auto label = std::make_unique<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_margin_top(top);
    label->set_margin_start(4);
    applyTextStyle(*label, AppText::bodyFace(400, 12, 12 * 1.45, {.color = AppColors::textMuted()}));
    add(std::move(label));
  };
  auto row = [&](std::vector<Gtk::Widget*>& group, std::string title, std::string detail, std::string activity,
                 std::string ip, Gtk::Widget& trailing) {
    auto made = std::make_unique<SessionRow>(std::move(title), std::move(detail), std::move(activity),
                                             std::move(ip), trailing);
    // Read before the row is moved into parts_ on the next line. rowTexts_ follows the order in
    // which the rows are made.
    rowTexts_.push_back(made->text());
    group.push_back(keep(std::move(made)));
  };

  auto help = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "What a signed-in device can do", .url = Site::kbArticle("signed-in-devices")});
  help->set_halign(Gtk::ALIGN_START);
  help->set_margin_start(4);
  help->set_margin_top(4);
  add(std::move(help));

  // Comes before the error and the list, so a reload shows the spinner even when sessions were
  // read earlier.
  if (loading_) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 20});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(40);
    add(std::move(spinner));
  } else if (error_) {
    // Stored before the row that shows it, and starts the same load() as the first read.
    Gtk::Widget* retry = keep(std::make_unique<AppTextButton>(
        AppTextButton::Options{.label = "Retry", .onTap = [this] { spawn("account", "sessions", load()); }}));
    retry->set_valign(Gtk::ALIGN_CENTER);
    std::vector<Gtk::Widget*> group{keep(std::make_unique<SettingsRow>(
        SettingsRow::Options{.title = *error_, .trailing = retry, .titleColor = AppColors::error()}))};
    add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(group)})).set_margin_top(18);
  } else {
    // here and others point into this local copy, so they are valid only during this call and must
    // not reach a handler.
    const std::vector<api::ApiAccountSession> shown = sessions_.value_or(std::vector<api::ApiAccountSession>{});
    const api::ApiAccountSession* here = nullptr;
    std::vector<const api::ApiAccountSession*> others;
    for (const api::ApiAccountSession& session : shown) {
      // The first session marked current becomes this device, and a further one so marked goes in
      // neither group. For example, current A, then B, then current C gives A as this device and B
      // alone under the others.
      if (session.current() && !here)
        here = &session;
      else if (!session.current())
        others.push_back(&session);
    }

    add(std::make_unique<SectionLabel>("This device", SectionLabel::Padding{.left = 4, .top = 22, .bottom = 10}));
    std::vector<Gtk::Widget*> thisGroup;
    // This row is drawn even when no session is marked current, with fixed texts for the title and
    // detail and no address. Its activity is always "Active now" rather than worked out from the
    // session.
    row(thisGroup, here ? here->title() : "This device", here ? here->detail() : "Zelvo Cloud app", "Active now",
        here ? here->ip() : "", *keep(std::make_unique<CurrentPill>()));
    add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(thisGroup)}));
    mutedText("To sign this device out, use Log out on the Account page.", 10);

    // Counts only the rows of this group: three sessions of which one is current show 2 here,
    // while the subtitle is worked out from 3.
    auto count = std::make_unique<Gtk::Label>(std::to_string(others.size()));
    applyTextStyle(*count, AppText::bodyFace(500, 12, 16, {.color = AppColors::textMuted(), .tabular = true}));
    Gtk::Widget* countShown = keep(std::move(count));
    add(std::make_unique<SectionLabel>("Other devices", SectionLabel::Padding{.left = 4, .top = 26, .bottom = 10},
                                       countShown));
    // Read once, so that the activity of every row is measured against the same moment.
    const Instant now = clockOf(*this).now();
    // With no other device there is also no button to sign the others out; "Sign out everywhere"
    // below stays in both cases.
    if (others.empty()) {
      mutedText("No other device is signed in.", 0);
    } else {
      std::vector<Gtk::Widget*> otherGroup;
      for (const api::ApiAccountSession* session : others) {
        // The handler takes a copy of the session, because the pointer it comes from ends with
        // this call. The button is kept before row() makes the row that borrows it.
        Gtk::Widget& signOut = *keep(std::make_unique<AppTextButton>(AppTextButton::Options{
            .label = "Sign out",
            .onTap = [this, copy = *session] { spawn("account", "sign out a device", revoke(copy)); },
            .color = AppColors::error(),
            .style = AppText::bodyFace(600, 13, 17),
            .semanticLabel = "Sign out " + session->title()}));
        row(otherGroup, session->title(), session->detail(), account::activityLine(*session, now), session->ip(),
            signOut);
      }
      add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(otherGroup)}));
      auto others = std::make_unique<DestructiveButton>(DestructiveButton::Options{
          .label = "Sign out other devices", .onPressed = [this] {
            spawn("account", "sign out other devices", revokeOthers());
          }});
      others->set_margin_top(22);
      add(std::move(others));
    }
    auto everywhere = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "Sign out everywhere",
        .onTap = [this] { spawn("account", "sign out everywhere", signOutEverywhere()); },
        .color = AppColors::textSecondary()});
    everywhere->set_halign(Gtk::ALIGN_CENTER);
    everywhere->set_margin_top(18);
    add(std::move(everywhere));
  }
  sections.show_all();
  // Only now are the previous widgets destroyed, as nothing on the page refers to them any more.
  dropRows(old);
}

// Used for the first read and for Retry. It redraws twice: at once with the spinner, then with the
// list or the error.
Task<void> SignedInDevicesScreen::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  loading_ = true;
  // Cleared before the redraw, so the error of an earlier try does not hold back the subtitle in
  // updateHeader().
  error_.reset();
  refresh();
  std::vector<api::ApiAccountSession> read;
  try {
    read = co_await state->account().loadSessions();
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    loading_ = false;
    // sessions_ keeps what was read before, but refresh() shows the error in its place until a
    // retry succeeds.
    error_ = error.message();
    refresh();
    co_return;
  }
  if (!alive) co_return;
  // Replaces the whole list, already in the order in which refresh() draws it.
  sessions_ = account::sortedSessions(std::move(read));
  loading_ = false;
  refresh();
}

// The session is taken by value: the button holding the original can be destroyed by a refresh()
// while the sheet or the request is pending.
Task<void> SignedInDevicesScreen::revoke(api::ApiAccountSession session) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const std::string title = session.title();
  ConfirmationOptions options{.destructive = true, .icon = &icons::leaveDoor};
  Future<bool> asked = showConfirmationSheet(
      *this, "Sign out of " + title + "?",
      "That device is signed out immediately. Your phones keep running, and you can sign in again any time.",
      "Sign out", std::move(options));
  const bool confirmed = co_await asked;
  // Nothing has been sent yet, so leaving here, whether declined or with the page gone, changes
  // nothing on the account.
  if (!confirmed || !alive) co_return;
  const std::string id = session.id();
  try {
    co_await state->account().revokeSession(id);
  } catch (const api::ApiException& error) {
    // After a refusal the row stays and the list is untouched; only the toast depends on the page
    // still being there.
    if (alive) toastRefusal(*this, error);
    co_return;
  }
  if (!alive) co_return;
  // Removes the row by id without reading again. refresh() then derives the rest from the shorter
  // list: from three sessions, the subtitle is worked out from 2 and "Other devices" shows 1.
  if (sessions_) std::erase_if(*sessions_, [&id](const api::ApiAccountSession& shown) { return shown.id() == id; });
  refresh();
  toastDone(*this, title + " signed out");
}

Task<void> SignedInDevicesScreen::revokeOthers() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  ConfirmationOptions options{.destructive = true, .icon = &icons::leaveDoor};
  Future<bool> asked = showConfirmationSheet(
      *this, "Sign out other devices?",
      "Every device except this one is signed out immediately. Your phones keep running.", "Sign out others",
      std::move(options));
  const bool confirmed = co_await asked;
  if (!confirmed || !alive) co_return;
  std::int64_t revoked = 0;
  try {
    // This number comes from the account call and is used for the toast only, so it need not equal
    // the number of rows removed below.
    revoked = co_await state->account().revokeOtherSessions();
  } catch (const api::ApiException& error) {
    if (alive) toastRefusal(*this, error);
    co_return;
  }
  if (!alive) co_return;
  // Keeps the sessions marked current and drops the others, so refresh() then shows the empty text
  // in place of the group and its button.
  if (sessions_) std::erase_if(*sessions_, [](const api::ApiAccountSession& shown) { return !shown.current(); });
  refresh();
  toastDone(*this, account::othersSignedOutText(revoked));
}

// After the request succeeds this no longer tests alive, since the page may rightly be gone by
// then. What remains is done through the root navigator, followed by a watch.
Task<void> SignedInDevicesScreen::signOutEverywhere() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  ConfirmationOptions options{.destructive = true, .icon = &icons::leaveDoor};
  Future<bool> asked = showConfirmationSheet(
      *this, "Sign out everywhere?",
      "Every device, this one included, is signed out immediately. Your phones keep running; sign in again to reach "
      "them.",
      "Sign out everywhere", std::move(options));
  const bool confirmed = co_await asked;
  if (!confirmed || !alive) co_return;
  // Taken before anything is sent: once signed out this page is no longer where it was.
  WidgetWatch root(Navigator::rootOf(*this));
  bool continued = false;
  try {
    continued = co_await state->account().signOutEverywhere();
  } catch (const api::ApiException& error) {
    // A refused request leaves the page and its list as they were.
    if (alive) toastRefusal(*this, error);
    co_return;
  }
  // Takes down a toast still showing from the signed-in pages, before the new page comes up.
  Toast::dismiss();
  // Gives null when the root is gone or is not a Navigator, and the step then ends without moving
  // to another page.
  auto* navigator = dynamic_cast<Navigator*>(root.shown());
  // When the call reports true, the navigation is left alone and no toast is shown from here.
  if (continued || !navigator) co_return;
  // Replaces the whole stack, so going back cannot lead to a page of the account just signed out.
  navigator->replaceAll(std::make_unique<PageRoute>(Pages::build(PageKey::entry, {.onboardingSeen = true})));
  // The idle callback runs after this coroutine has ended, so it shares ownership of the watch
  // instead of referring to a local.
  auto watch = std::make_shared<WidgetWatch>(navigator);
  Glib::signal_idle().connect_once([watch] {
    auto* shown = dynamic_cast<Navigator*>(watch->shown());
    // The toast needs a widget that is still on screen, so it is shown on the route now on top and
    // not on this page. If the navigator or its route is gone by then, it is left out.
    Route* top = shown ? shown->current() : nullptr;
    if (top) toastDone(top->widget(), "Signed out everywhere");
  });
}

}  // namespace zelvo::ui
