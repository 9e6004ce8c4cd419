/*
 * Runs the page of one support conversation, from loading to rating, and decides where such a page
 * opens. The first map finds the app state, starts the timer and the change listener and loads.
 * User actions spawn coroutine flows that set flags, await the service, check that the page still
 * lives and is shown, store the outcome in the ticket, messages and flags, and call rebuild().
 * That method lays the page out again from those fields alone, so a change to them becomes visible
 * through it. The transcript, footer and rating card live as long as the page and are moved
 * between containers, while the toolbar, spinner, error panel and side panel are made anew.
 */
#include "ui/screens/support/support_thread_screen.h"

#include <gtkmm/label.h>

#include <chrono>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/support/conversation_rules.h"
#include "core/support/new_ticket_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/pane_scope.h"
#include "ui/runtime/route.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/support/attachment_views.h"
#include "ui/screens/support/conversation_details.h"
#include "ui/screens/support/conversation_views.h"
#include "ui/screens/support/new_ticket_sheet.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/status_label.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using models::SupportStatus;
using theme::AppColors;
using theme::AppText;

namespace {

constexpr auto kThreadRefreshEvery = std::chrono::seconds(30);
constexpr int kThreadSideWidth = 320;

// Decides whether "Mark solved" is offered: solved and closed conversations have nothing left to
// solve.
bool threadAnswerable(SupportStatus status) {
  return status == SupportStatus::open || status == SupportStatus::waitingUser ||
         status == SupportStatus::waitingAdmin;
}

// The side panel's ground: the first surface with a hairline on its left edge.
class ThreadSidePanel : public Gtk::ScrolledWindow {
 public:
  ThreadSidePanel() {
    set_app_paintable(true);
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_shadow_type(Gtk::SHADOW_NONE);
    set_hexpand(false);  // the rows inside want to grow: the panel keeps its width
  }

 protected:
  // Equal minimum and natural widths pin the panel at 320, so its content cannot change the split
  // with the transcript.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = kThreadSideWidth; }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    setSourceColor(cr, AppColors::surface1());
    cairo_paint(cr);
    // The content is drawn between the ground and the hairline, which keeps the hairline visible
    // on top of it.
    const bool drawn = Gtk::ScrolledWindow::on_draw(canvas);
    setSourceColor(cr, AppColors::divider());
    cairo_rectangle(cr, 0, 0, 1, get_allocated_height());
    cairo_fill(cr);
    return drawn;
  }
};

}  // namespace

SupportThreadScreen::SupportThreadScreen(std::string ticketId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), ticketId_(std::move(ticketId)) {
  set_name("support-thread");
  set_app_paintable(true);
  pack_start(toolbarSlot_, false, false);
  column_.pack_start(bodySlot_, true, true);
  column_.set_hexpand(true);
  column_.set_halign(Gtk::ALIGN_FILL);
  main_.pack_start(column_, true, true);
  pack_start(main_, true, true);
  // These three parts are created once and reused by rebuild(). The reply text lives in reply_,
  // which belongs to the page, so a rebuild does not lose what was typed.
  transcript_ = std::make_unique<SupportTranscript>();
  footer_ = std::make_unique<SupportFooter>(
      reply_, SupportFooterActions{
                  .pick = [this](Gtk::Widget& anchor) { pickAttachment(anchor); },
                  .clearAttachment = [this] { clearAttachment(); },
                  .send = [this] { send(); },
                  .reopen = [this] { postToMain(alive_.watch(), [this] { reopen(); }); },
                  .newTicket = [this] { postToMain(alive_.watch(), [this] { newTicket(); }); },
              });
  // Posted to the main loop because rating rebuilds the page and takes this card out of its
  // parent, which should not happen inside the card's own handler.
  rating_ = std::make_unique<SupportCsatRow>([this](int score) { postToMain(alive_.watch(), [this, score] { rate(score); }); },
                                             std::nullopt);
  show_all();
  // loading_ starts as true, so this first build shows the spinner before any app state is known.
  rebuild();
}

SupportThreadScreen::~SupportThreadScreen() {
  timer_.cancel();
  // The rating card and the details are held by whichever box shows them now.
  if (Gtk::Container* parent = rating_->get_parent()) parent->remove(*rating_);
  // rebuild() sets and clears side_, sideBox_ and details_ together, so this one test covers all
  // three.
  if (side_) {
    sideBox_->remove(*details_);
    // A ScrolledWindow wraps a plain box in a viewport of its own, so the box has to be removed
    // from the viewport and not from side_.
    if (auto* viewport = dynamic_cast<Gtk::Bin*>(side_->get_child())) viewport->remove();
  }
}

bool SupportThreadScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

bool SupportThreadScreen::shown() const {
  // Inside a route the navigator decides; a page placed without one counts as shown while it is
  // realized.
  if (Navigator::routeOf(*this)) return Navigator::inActiveRoute(*this);
  return get_realized();
}

void SupportThreadScreen::on_map() {
  Gtk::Box::on_map();
  // Later maps do not start it twice. If no app state was found, started_ is still false and the
  // next map tries again.
  if (!started_) start();
}

void SupportThreadScreen::start() {
  // The lookup goes through the widget's surroundings, which is why it waits for the first map and
  // is not done in the constructor.
  state_ = AppScope::read(*this);
  if (!state_) return;
  started_ = true;
  // Recorded before listening, so that list versions already present do not count as a change.
  seenRevision_ = state_->support().supportListVersion();
  supportWatch_ = state_->support().changes().listen([this](const SupportChanged& change) {
    if (change.topic == SupportChanged::Topic::tickets) onSupportChanged();
  });
  armTimer();
  load();
}

void SupportThreadScreen::armTimer() {
  if (!state_) return;
  timer_ = state_->clock().startTimer(kThreadRefreshEvery, [this, alive = alive_.watch()] {
    if (!alive) return;
    // The timer is armed again from its own callback, before the refresh, so the rhythm does not
    // depend on how that read ends.
    armTimer();
    refresh();
  });
}

void SupportThreadScreen::onSupportChanged() {
  if (!state_) return;
  const std::uint64_t revision = state_->support().supportListVersion();
  // A ticket event that brings no new list version costs no read. With 4 seen and 5 now, the page
  // stores 5 and refreshes; a second event at 5 returns here.
  if (revision == seenRevision_) return;
  seenRevision_ = revision;
  refresh();
}

void SupportThreadScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const bool wide = allocation.get_width() >= kWide;
  if (wide == wide_) return;
  // Set before the posted rebuild, so further allocations on the same side of the limit queue
  // nothing more. A width of 959 is narrow and 960 is wide.
  wide_ = wide;
  // Not inside the layout pass.
  postToMain(alive_.watch(), [this] { rebuild(); });
}

bool SupportThreadScreen::showRating() const { return supportShowRating(ticket_, picked_); }

std::string SupportThreadScreen::notes() const { return supportNotes(messages_); }

// ---- What it shows

void SupportThreadScreen::rebuild() {
  // Takes the page apart first and then builds it from the fields. The order matters because a
  // widget can have one parent at a time and the reused parts must be free before they are packed
  // again.
  rebuildToolbar();
  for (Gtk::Widget* child : bodySlot_.get_children()) bodySlot_.remove(*child);
  // The card may sit in the transcript or in the side panel, depending on the last layout, so its
  // current parent is asked.
  if (rating_->get_parent()) rating_->get_parent()->remove(*rating_);
  spinner_.reset();
  failed_.reset();
  if (side_) {
    main_.remove(*side_);
    // The details and then the box are detached before their owners are reset, so no container
    // still holds a widget that is being destroyed.
    sideBox_->remove(*details_);
    details_.reset();
    if (auto* viewport = dynamic_cast<Gtk::Bin*>(side_->get_child())) viewport->remove();
    sideBox_.reset();
    side_.reset();
  }
  if (loading_) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner_ = std::move(spinner);
    bodySlot_.pack_start(*spinner_, true, true);
  } else if (loadError_ && !ticket_) {
    // The retry is posted so that a rebuild, which destroys this panel, cannot run inside the
    // handler of the panel's own button.
    failed_ = std::make_unique<LoadFailed>(*loadError_, [this] { postToMain(alive_.watch(), [this] { load(); }); });
    failed_->set_valign(Gtk::ALIGN_CENTER);
    bodySlot_.pack_start(*failed_, true, true);
  } else {
    rating_->setPicked(picked_);
    // There is one rating card: the narrow layout puts it into the transcript, the wide one into
    // the side panel further down.
    const bool ratingInTranscript = !wide_ && showRating();
    transcript_->show(ticketId_, messages_, ratingInTranscript ? rating_.get() : nullptr,
                      state_ ? state_->clock().now() : clockOf(this).now());
    bodySlot_.pack_start(*transcript_, true, true);
  }
  // ready() implies a ticket, which is what makes the reads through ticket_ in this block valid.
  if (ready()) {
    bodySlot_.pack_start(*footer_, false, false);
    // The footer receives a pointer into attachment_, so the code that changes the attachment
    // calls rebuild() afterwards to pass a current pointer or null.
    footer_->set({.status = ticket_->status,
                  .ended = ended_,
                  .attachment = attachment_ ? &*attachment_ : nullptr,
                  .busy = busy_,
                  .error = actionError_});
    if (wide_) {
      auto side = std::make_unique<ThreadSidePanel>();
      sideBox_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      sideBox_->set_margin_start(20);
      sideBox_->set_margin_end(20);
      sideBox_->set_margin_top(18);
      sideBox_->set_margin_bottom(20);
      // Built from the ticket and notes of this moment; a later change reaches the panel by
      // building it again.
      details_ = std::make_unique<SupportDetails>(*ticket_, notes(), this, false);
      sideBox_->pack_start(*details_, false, false);
      if (showRating()) {
        rating_->set_margin_top(20);
        sideBox_->pack_start(*rating_, false, false);
      }
      side->add(*sideBox_);
      side_ = std::move(side);
      main_.pack_start(*side_, false, false);
    }
  }
  show_all();
}

void SupportThreadScreen::rebuildToolbar() {
  // The old toolbar leaves the slot here and is destroyed when toolbar_ is assigned below.
  if (toolbar_) toolbarSlot_.remove(*toolbar_);
  std::vector<std::unique_ptr<Gtk::Widget>> leading;
  std::vector<std::unique_ptr<Gtk::Widget>> trailing;
  // Inside a pane that reports a width the page offers no "Back" button.
  if (!PaneScope::widthOf(*this)) {
    leading.push_back(std::make_unique<ToolbarButton>(ToolbarButton::Options{
        .icon = &icons::chevronLeft,
        .label = "Back",
        .onTap = [this] {
          if (Navigator* navigator = Navigator::of(*this); navigator && navigator->canPop()) navigator->maybePop();
        }}));
  }
  if (ticket_) {
    auto title = std::make_unique<Gtk::Label>();
    title->set_text(ticket_->title());
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_single_line_mode(true);
    title->set_xalign(0);
    applyTextStyle(*title, AppText::bodyFace(600, 14, 20).withColor(AppColors::textPrimary()));
    // Gives the title about half the page, counting 8 px a character: 1200 wide gives 600 / 8 = 75
    // characters. Before the first allocation GTK reports a width of 1, so 360 is used, which
    // gives 45. The result never drops below 8.
    const int half = get_allocated_width() > 1 ? get_allocated_width() / 2 : 360;
    title->set_max_width_chars(std::max(8, half / 8));
    title->set_margin_start(8);
    title->set_valign(Gtk::ALIGN_CENTER);
    leading.push_back(std::move(title));
    auto tag = makeSupportStatusTag(ticket_->status);
    tag->set_margin_start(10);
    tag->set_valign(Gtk::ALIGN_CENTER);
    leading.push_back(std::move(tag));
  }
  if (ready() && !wide_) {
    trailing.push_back(std::make_unique<ToolbarButton>(ToolbarButton::Options{
        .icon = &icons::document, .label = "Details", .onTap = [this] { showDetails(); }}));
  }
  // An ended conversation loses the button even if its status would still allow an answer.
  if (ready() && threadAnswerable(ticket_->status) && !ended_) {
    // While the request runs the button stays in place, disabled and with another label. Its tap
    // is posted because solveFlow() rebuilds the toolbar and thereby destroys this button.
    trailing.push_back(std::make_unique<ToolbarButton>(ToolbarButton::Options{
        .icon = &icons::checkMark,
        .label = solving_ ? "Marking..." : "Mark solved",
        .onTap = [this] { postToMain(alive_.watch(), [this] { solve(); }); },
        .enabled = !solving_}));
  }
  toolbar_ = std::make_unique<PaneToolbar>(std::move(leading), std::move(trailing));
  toolbarSlot_.pack_start(*toolbar_, false, false);
  toolbar_->show_all();
}

std::vector<std::string> SupportThreadScreen::toolbarLabels() const {
  std::vector<std::string> labels;
  // A std::function, since the lambda has to call itself. It stops at a button so that the
  // button's inner label is not listed as well, and it knows the title by its ellipsis at the end.
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
    if (auto* button = dynamic_cast<ToolbarButton*>(&widget)) {
      labels.push_back(button->buttonOptions().label);
      return;
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_ellipsize() == Pango::ELLIPSIZE_END) {
      labels.push_back(label->get_text());
      return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
      for (Gtk::Widget* child : container->get_children()) walk(*child);
  };
  if (toolbar_) walk(*toolbar_);
  return labels;
}

void SupportThreadScreen::toBottom() {
  // After the next frame, when the transcript is laid out.
  Glib::signal_idle().connect_once(
      [this, alive = alive_.watch()] {
        // Checked when the idle call runs, since the page may have gone by then or the transcript
        // may be out of the window. The alive test comes first because the others touch the page.
        if (!alive || !shown() || !transcript_->get_mapped()) return;
        transcript_->jumpToEnd();
      },
      Glib::PRIORITY_LOW);
}

// ---- Loading and refreshing

void SupportThreadScreen::load() {
  if (state_) spawn("support", "conversation", loadFlow(), alive_.token());
}

Task<void> SupportThreadScreen::loadFlow() {
  // Taken before the wait: after it, the page may be destroyed and its members may be touched only
  // if this still holds.
  auto alive = alive_.watch();
  AppState* state = state_;
  std::optional<SupportThread> thread;
  std::optional<std::string> failure;
  ++passes_;
  try {
    thread = co_await state->support().supportThread(ticketId_);
  } catch (const api::ApiException& error) {
    // A cancelled read is passed on and not shown as a failure.
    if (error.isCancelled()) throw;
    failure = error.message();
  }
  if (!alive || !shown()) co_return;
  loading_ = false;
  if (thread) {
    ticket_ = std::move(thread->ticket);
    messages_ = std::move(thread->messages);
    loadError_.reset();
    rebuild();
    toBottom();
  } else {
    // With no ticket held, this makes rebuild() show the error panel, whose button calls load()
    // again.
    loadError_ = failure;
    rebuild();
  }
  // Serves a refresh that was asked for while loading_ was still set.
  if (refreshPending_) refresh();
}

void SupportThreadScreen::refresh() {
  if (!state_ || !alive_.watch()) return;
  // Requests during a running read are remembered as one flag: three of them lead to one further
  // pass, not three.
  if (loading_ || refreshing_) {
    refreshPending_ = true;
    return;
  }
  spawn("support", "conversation refresh", refreshFlow(), alive_.token());
}

Task<void> SupportThreadScreen::refreshFlow() {
  auto alive = alive_.watch();
  AppState* state = state_;
  refreshing_ = true;
  do {
    // Cleared before the read, so a request that arrives during the wait is kept for another
    // round.
    refreshPending_ = false;
    std::optional<SupportThread> thread;
    ++passes_;
    try {
      thread = co_await state->support().supportThread(ticketId_);
    } catch (const api::ApiException& error) {
      if (error.isCancelled()) {
        // Each way out has to clear refreshing_ while the page lives; left set, it would make
        // later refreshes wait for a pass that never comes.
        if (alive) refreshing_ = false;
        throw;
      }
      // The last good data stays.
    }
    if (!alive || !shown()) {
      if (alive) refreshing_ = false;
      co_return;
    }
    // In a do-while, continue goes to the condition: after a failed read the loop runs again if a
    // refresh is pending and otherwise ends.
    if (!thread) continue;
    // Both values are read before the merge and the rebuild change them.
    const bool follow = transcript_->atEnd();
    const std::size_t before = messages_.size();
    ticket_ = std::move(thread->ticket);
    messages_ = supportMergeMessages(messages_, thread->messages);
    // A set error means the first load had failed, so the conversation appears now for the first
    // time and starts at its end.
    const bool firstShown = loadError_.has_value();
    loadError_.reset();
    rebuild();
    // Growth from 10 to 12 messages scrolls down if the reader was at the end; a reader who had
    // scrolled up is not moved to the end.
    if (firstShown || (messages_.size() > before && follow)) toBottom();
  } while (refreshPending_ && alive && shown());
  if (alive) refreshing_ = false;
}

// ---- Replying

void SupportThreadScreen::send() {
  // The flow sets busy_, which blocks a second send and also a reopen.
  if (busy_ || !state_ || !supportCanSend(reply_.text(), attachment_.has_value())) return;
  spawn("support", "reply", sendFlow(), alive_.token());
}

Task<void> SupportThreadScreen::sendFlow() {
  auto alive = alive_.watch();
  AppState* state = state_;
  // Text, file and serial are copied before the wait because the user can go on editing meanwhile.
  // The trimmed body is sent, while the untrimmed text is kept for comparison with the field
  // afterwards.
  const std::string typed = reply_.text();
  const std::string body = trimmedText(typed);
  const std::optional<SupportFile> file = attachment_;
  const std::uint64_t sentSerial = attachmentSerial_;
  busy_ = true;
  actionError_.reset();
  rebuild();
  std::optional<models::SupportMessage> sent;
  std::optional<api::ApiException> failure;
  try {
    sent = co_await state->support().replyToSupportTicket(ticketId_, body, file);
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
    failure = error;
  }
  if (!alive || !shown()) co_return;
  busy_ = false;
  if (sent) {
    messages_ = supportWithSent(messages_, std::move(*sent));
    // Works from the field's present value and the text as it was sent, since the two can differ
    // by now.
    reply_.set(supportAfterSent(reply_.value(), typed));
    // The serial tells whether the attachment was touched: sent at 3 and still 3, it is removed; a
    // new pick makes it 4.
    if (attachment_ && attachmentSerial_ == sentSerial) attachment_.reset();  // one picked meanwhile stays
    rebuild();
    toBottom();
    co_return;
  }
  // Reaching this line without a sent message means the catch stored the failure, so it has a
  // value. The reply text and the attachment stay for another try.
  actionError_ = failure->message();
  // The refusal shows that the held status is out of date, so it is corrected here and passed to
  // the store below without another read.
  if (ticket_ && failure->isTicketSolved()) ticket_->status = SupportStatus::solved;
  if (failure->isTicketClosed()) {
    if (ticket_) ticket_->status = SupportStatus::closed;
    ended_ = true;
  }
  if (ticket_ && (failure->isTicketSolved() || failure->isTicketClosed())) state->support().updateSupportTicket(*ticket_);
  rebuild();
}

void SupportThreadScreen::pickAttachment(Gtk::Widget& anchor) {
  // No picking while a reply or a reopen is under way.
  if (!busy_) spawn("support", "attach", pickFlow(&anchor), alive_.token());
}

Task<void> SupportThreadScreen::pickFlow(Gtk::Widget* anchor) {
  auto alive = alive_.watch();
  std::optional<PickedImage> picked;
  std::optional<std::string> refusal;
  try {
    picked = co_await pickSupportAttachment(anchor);
  } catch (const PickImageException& error) {
    refusal = error.sentence();
  }
  // When the picker returns neither a picture nor a refusal, the page stays as it is.
  if (!alive || !shown()) co_return;
  if (refusal) {
    actionError_ = refusal;
    rebuild();
  } else if (picked) {
    setAttachment(SupportFile{std::move(picked->bytes), std::move(picked->name)});
  }
}

void SupportThreadScreen::setAttachment(std::optional<SupportFile> file) {
  attachment_ = std::move(file);
  // Counts each change of the attachment, removal included, so sendFlow() can notice one made
  // during its wait.
  ++attachmentSerial_;
  // A new file clears the last error, such as a refused pick; setting no file leaves the error in
  // place.
  if (attachment_) actionError_.reset();
  rebuild();
}

void SupportThreadScreen::clearAttachment() {
  attachment_.reset();
  ++attachmentSerial_;
  rebuild();
}

// ---- Solving and reopening

void SupportThreadScreen::solve() {
  if (!solving_ && state_) spawn("support", "mark solved", solveFlow(), alive_.token());
}

Task<void> SupportThreadScreen::solveFlow() {
  auto alive = alive_.watch();
  AppState* state = state_;
  // Set before the rebuild, which reads it for the disabled "Marking..." button.
  solving_ = true;
  rebuild();
  std::optional<models::SupportTicket> solved;
  std::optional<std::string> failure;
  try {
    solved = co_await state->support().solveSupportTicket(ticketId_);
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
    failure = error.message();
  }
  if (!alive || !shown()) co_return;
  solving_ = false;
  if (solved) ticket_ = std::move(*solved);
  // Shown as a toast and not in actionError_, so the footer's error line is left alone.
  if (failure) Toast::show(*this, *failure, Toast::warning());
  rebuild();
}

void SupportThreadScreen::reopen() {
  if (!busy_ && state_) spawn("support", "reopen", reopenFlow(), alive_.token());
}

Task<void> SupportThreadScreen::reopenFlow() {
  auto alive = alive_.watch();
  AppState* state = state_;
  // Shares busy_ with sending, so a reply and a reopen cannot run at the same time.
  busy_ = true;
  actionError_.reset();
  rebuild();
  std::optional<models::SupportTicket> reopened;
  std::optional<api::ApiException> failure;
  try {
    reopened = co_await state->support().reopenSupportTicket(ticketId_);
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
    failure = error;
  }
  if (!alive || !shown()) co_return;
  busy_ = false;
  if (reopened) {
    ticket_ = std::move(*reopened);
  } else {
    actionError_ = failure->message();
    // These two refusals are final for the page: ended_ is not set back afterwards, and the
    // toolbar no longer offers "Mark solved".
    if (failure->isReopenWindow() || failure->isTicketClosed()) ended_ = true;
  }
  rebuild();
}

// ---- Following up

void SupportThreadScreen::newTicket() {
  if (ticket_ && state_) spawn("support", "follow-up", newTicketFlow(), alive_.token());
}

Task<void> SupportThreadScreen::newTicketFlow() {
  auto alive = alive_.watch();
  const models::SupportTicket ticket = *ticket_;
  // A named prefill: a temporary inside the awaited call is not kept safely across the wait by every compiler.
  NewTicketPrefill prefill{.category = ticket.category,
                           .deviceId = ticket.deviceId,
                           .invoiceId = ticket.invoiceId,
                           .subject = "Re: " + ticket.subject,
                           .firstLine = supportFollowUpFirstLine(ticket)};
  Task<std::optional<std::string>> sheet = showNewTicketSheet(this, std::move(prefill));
  const std::optional<std::string> id = co_await std::move(sheet);
  // No id means that the sheet gave no new conversation, and this page stays.
  if (!id || !alive || !shown()) co_return;
  // From the loop: the replacement ends this page, whose flow this is.
  postToMain(alive, [this, fresh = *id] {
    // The route is looked up when the posted call runs; a page without a route or navigator is not
    // replaced. Nothing may touch the page after the replacement.
    Route* own = Navigator::routeOf(*this);
    Navigator* navigator = own ? own->navigator() : nullptr;
    if (navigator) navigator->replace(*own, std::make_unique<PageRoute>(std::make_unique<SupportThreadScreen>(fresh)));
  });
}

// ---- Rating

void SupportThreadScreen::rate(int score) {
  // picked_ blocks a second score while the first is on its way and after it was accepted.
  if (!ticket_ || picked_ || !state_) return;
  spawn("support", "rate", rateFlow(score), alive_.token());
}

Task<void> SupportThreadScreen::rateFlow(int score) {
  auto alive = alive_.watch();
  AppState* state = state_;
  // The score is shown and stored before the service answers, so the card reacts at once; a
  // failure is undone below.
  ticket_->csatScore = score;
  picked_ = score;
  state->support().updateSupportTicket(*ticket_);
  rebuild();
  std::optional<models::SupportTicket> rated;
  std::optional<api::ApiException> failure;
  try {
    rated = co_await state->support().rateSupportTicket(ticketId_, score);
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
    failure = error;
  }
  if (!alive || !shown()) co_return;
  if (rated) {
    ticket_ = std::move(*rated);
    Toast::show(*this, "Thanks for rating. The team reads every one", {.accent = AppColors::online()});
  } else {
    // The pick is withdrawn on failure. After a score of 4 fails to go through, the ticket's score
    // is emptied here and in the store, but if the service says it was already rated, the ticket
    // keeps a score.
    picked_.reset();
    if (!failure->isAlreadyRated() && ticket_) {
      ticket_->csatScore.reset();
      state->support().updateSupportTicket(*ticket_);
    }
    Toast::show(*this, failure->message(), Toast::warning());
  }
  rebuild();
}

// ---- Details

void SupportThreadScreen::showDetails() {
  if (!ticket_ || !state_) return;
  // The narrow layout's way to the details, with the same ticket and notes that the side panel
  // gets.
  spawn("support", "details", showSupportDetails(*this, *ticket_, notes(), this), alive_.token());
}

// ---- Opening a conversation

void pushSupportThread(Gtk::Widget& from, const std::string& ticketId) {
  pushScreen(from, std::make_unique<SupportThreadScreen>(ticketId));
}

bool openSupportThreadInSettingsDialog(Gtk::Widget& from, const std::string& ticketId) {
  // Asked from inside the dialog: on its support section's own stack, never a second dialog.
  if (SettingsDialog* dialog = SettingsDialog::of(from)) {
    dialog->openPage(std::make_unique<SupportThreadScreen>(ticketId));
    return true;
  }
  // With the shell live: the dialog from the shell at support, the conversation over the support home.
  AppShell* shell = AppShell::current();
  // False tells the caller to open the conversation as a page of its own.
  if (!shell || !shell->get_mapped()) return false;
  Pages::run(ActionKey::openSettings, {.tab = "support", .from = shell, .code = ticketId});
  return true;
}

void openSupportThread(const PageArgs& args) {
  // Without a widget to start from or a conversation id there is nothing to open.
  if (!args.from || args.code.empty()) return;
  if (openSupportThreadInSettingsDialog(*args.from, args.code)) return;
  pushSupportThread(*args.from, args.code);
}

}  // namespace zelvo::ui
