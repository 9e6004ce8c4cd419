/*
 * Runs one action over several chosen phones. The ids are split against the phone list into those
 * that can take the action and those left out with a reason; if none can, a toast says so. Power
 * actions then run through batchPower, which ends in a toast or an outcome sheet, while share and
 * transfer pass the included ids to their own sheets. The menu labels its entries from the same
 * kind of split and hands the choice to runBatchAction. Because the context widget may go during a
 * wait, the coroutines look it up again through a WidgetWatch.
 */
#include "ui/screens/devices/batch_actions.h"

#include <algorithm>
#include <cctype>

#include "core/devices/batch_runs.h"
#include "core/devices/list_toolbar.h"
#include "core/state/app_state.h"
#include "core/state/renewals_store.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/group_menus.h"
#include "ui/screens/devices/phone_list_seams.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/hover_ring.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using devices::BatchAction;
using theme::AppColors;
using devices::BatchSplit;
using models::CloudPhone;

namespace {

constexpr double kMenuWidth = 276;

// The words of one power action.
struct PowerWords {
  // action decides which phones fit and what is asked, while wire is the command sent for them, so
  // the two must name the same power action.
  BatchAction action;
  api::PowerAction wire;
  // Shown when the split is empty. progress opens the toast of a run without failures; heading and
  // done appear only on the outcome sheet, once at least one phone has failed.
  const char* nothing;
  const char* progress;
  const char* heading;
  const char* done;
};
constexpr PowerWords kStart{BatchAction::powerOn, api::PowerAction::start, "Nothing to start.", "Starting",
                            "Not started", "Started"};
constexpr PowerWords kPowerOff{BatchAction::powerOff, api::PowerAction::stop, "Nothing to power off.", "Powering off",
                               "Not powered off", "Powered off"};
constexpr PowerWords kRestart{BatchAction::restart, api::PowerAction::restart, "Nothing to restart.", "Restarting",
                              "Not restarted", "Restarted"};

std::string withNote(std::string sentence, const std::optional<std::string>& note) {
  // The note is added as a sentence of its own, so the first one must bring its full stop.
  return note ? sentence + " " + *note : sentence;
}

void sayInfo(Gtk::Widget& context, std::string message) {
  Toast::show(context, std::move(message), {.accent = AppColors::accent(), .icon = &icons::infoCircle});
}

// The toast when no phone can take the action; true when it was shown.
bool nothingToDo(Gtk::Widget& context, const BatchSplit& split, const char* sentence) {
  if (!split.isEmpty()) return false;
  sayInfo(context, withNote(sentence, split.note()));
  return true;
}

std::string capitalised(std::string text) {
  // The cast matters because toupper is undefined for negative values, which a byte of non-ASCII
  // text can be where char is signed.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// How many of the ids the phone list at or above `context` does not show now; none without a list.
std::size_t hiddenIn(Gtk::Widget& context, const std::vector<std::string>& ids) {
  // The walk starts at the context itself, so it works from the list as well as from a widget
  // inside it.
  for (Gtk::Widget* at = &context; at; at = at->get_parent()) {
    if (auto* list = dynamic_cast<DevicesScreen*>(at)) {
      const std::vector<std::string>& shown = list->visibleIds();
      // With ids a, b and c and a list showing a and d, the result is 2. An id the list does not
      // have at all counts as hidden too.
      return static_cast<std::size_t>(std::count_if(ids.begin(), ids.end(), [&](const std::string& id) {
        return std::find(shown.begin(), shown.end(), id) == shown.end();
      }));
    }
  }
  return 0;
}

// Power off and restart ask first, and say how many of the phones the list hides.
Future<bool> askFirst(Gtk::Widget& context, const PowerWords& words, const BatchSplit& split) {
  const std::size_t n = split.included().size();
  // One phone is asked about by name, several by their count. front() needs an included phone,
  // which the caller's nothingToDo check ensures.
  const std::string subject = n == 1 ? split.included().front().name : devices::phonesLabel(n);
  ConfirmationOptions options{.noteColor = AppColors::textSecondary()};
  options.note = split.note();
  std::string message =
      words.action == BatchAction::powerOff
          ? (n == 1 ? "The phone stops running until you start it again. Your apps and data stay exactly where they "
                      "are."
                    : "They stop running until you start them again. Apps and data stay where they are.")
          : (n == 1 ? "Your phone will be unavailable for about a minute. Nothing is erased."
                    : "Each one is unavailable for about a minute. Nothing is erased.");
  // Counts hidden phones among the included ones only, as a left-out phone is not touched by the
  // action.
  if (auto hidden = devices::hiddenSentence(hiddenIn(context, split.ids()), n)) message += " " + *hidden;
  if (words.action == BatchAction::powerOff) {
    options.icon = &icons::power;
    return showConfirmationSheet(context, "Power off " + subject + "?", std::move(message), "Power off",
                                 std::move(options));
  }
  options.icon = &icons::restartArrow;
  return showConfirmationSheet(context, "Restart " + subject + "?", std::move(message), "Restart", std::move(options));
}

// False means that no run was made: no app state, nothing to do, a declined question, or a widget
// no longer shown when the answer came. True means the run was made, even if some phones failed or
// the widget was gone by its end.
Task<bool> batchPower(Gtk::Widget& context, PowerWords words, std::vector<std::string> ids) {
  AppState* state = AppScope::read(context);
  if (!state) co_return false;
  const BatchSplit split = batchSplit(*state, words.action, ids);
  if (nothingToDo(context, split, words.nothing)) co_return false;
  // From the first wait on, the context reference may no longer be valid, so the widget is reached
  // through this watch. It is shared because the busy callback below keeps a copy.
  auto watch = std::make_shared<WidgetWatch>(&context);
  if (words.action != BatchAction::powerOn) {
    Future<bool> asked = askFirst(context, words, split);
    const bool confirmed = co_await asked;
    if (!confirmed || !watch->shown()) co_return false;
  }
  std::function<void()> busy = [watch] {
    if (Gtk::Widget* still = watch->shown()) sayInfo(*still, "Busy for a moment. Trying again in 10 seconds.");
  };
  // The run uses the split made before the question, so it acts on the phones the user agreed to
  // even if the list has changed since.
  Task<devices::BatchFailures> running = devices::powerRun(state->phones(), words.wire, split.ids(), busy);
  const devices::BatchFailures failures = co_await std::move(running);
  Gtk::Widget* still = watch->shown();
  if (!still) co_return true;
  const std::size_t n = split.included().size();
  if (failures.empty()) {
    Toast::show(*still, withNote(std::string(words.progress) + " " + devices::phonesLabel(n) + ".", split.note()));
    co_return true;
  }
  // Keyed by phone id, named from the list as it is now: two phones of one name keep a row each.
  std::vector<OutcomeLine> failed;
  for (const auto& [id, message] : failures) {
    const CloudPhone* phone = state->phones().deviceOrNull(id);
    failed.push_back({id, phone ? phone->name : std::string("A phone"), message});
  }
  std::vector<OutcomeLine> leftOut;
  for (const auto& [phone, reason] : split.leftOut()) leftOut.push_back({phone.id, phone.name, capitalised(reason)});
  // For example, 5 included phones with 2 failures give "Started 3 of 5". Left-out phones are not
  // part of the total; they get their own section.
  const std::string title =
      std::string(words.done) + " " + std::to_string(n - failures.size()) + " of " + std::to_string(n);
  Task<void> showing = showBatchOutcome(*still, std::move(failed), words.heading, std::move(leftOut), title);
  co_await std::move(showing);
  co_return true;
}

}  // namespace

devices::BatchFacts batchFacts(AppState& state) {
  // Both callbacks hold the state by reference and ask it when called, so the facts must not
  // outlive it.
  return {.settled = [&state](const CloudPhone& phone) { return state.phones().phoneSettled(phone); },
          .changingTerm = [&state](const std::string& id) { return state.renewals().changingTerm(id); }};
}

BatchSplit batchSplit(AppState& state, BatchAction action, const std::vector<std::string>& ids) {
  // The menu, the runs and the sheets all split through here, so they judge a phone by the same
  // facts.
  return devices::batchSplit(state.phones().devices(), action, ids, batchFacts(state));
}

bool isBatchSelectable(AppState& state, const CloudPhone& phone) {
  return devices::isBatchSelectable(phone, batchFacts(state));
}

Task<bool> batchPowerOn(Gtk::Widget& context, std::vector<std::string> ids) {
  return batchPower(context, kStart, std::move(ids));
}
Task<bool> batchPowerOff(Gtk::Widget& context, std::vector<std::string> ids) {
  return batchPower(context, kPowerOff, std::move(ids));
}
Task<bool> batchRestart(Gtk::Widget& context, std::vector<std::string> ids) {
  return batchPower(context, kRestart, std::move(ids));
}

void batchShare(Gtk::Widget& context, const std::vector<std::string>& ids) {
  AppState* state = AppScope::read(context);
  if (!state) return;
  const BatchSplit split = batchSplit(*state, BatchAction::share, ids);
  if (nothingToDo(context, split, "Nothing to share.")) return;
  // Only the phones that can be shared go on, and the note goes along to account for the rest.
  Pages::run(ActionKey::showShareDevicesSheet, {.from = &context, .phoneIds = split.ids(), .note = split.note()});
}

// onDone reaches the sheet as its onOpen argument. Without an app state, or with nothing to
// transfer, it is dropped without being called.
void batchTransfer(Gtk::Widget& context, const std::vector<std::string>& ids, std::function<void()> onDone) {
  AppState* state = AppScope::read(context);
  if (!state) return;
  const BatchSplit split = batchSplit(*state, BatchAction::transfer, ids);
  if (nothingToDo(context, split, "Nothing to transfer.")) return;
  Pages::run(ActionKey::showTransferDevicesSheet,
             {.from = &context, .onOpen = std::move(onDone), .phoneIds = split.ids(), .note = split.note()});
}

// ---- The outcome sheet

BatchOutcomeSheet::BatchOutcomeSheet(const std::vector<OutcomeLine>& failures, const std::string& heading,
                                     const std::vector<OutcomeLine>& leftOut, const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("batch-outcome");
  setSheetTitle(title_, title);
  pack_start(title_, false, false);
  if (!failures.empty()) section(heading, failures, true);
  if (!leftOut.empty()) section("Left out", leftOut, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  // A short list keeps its natural height, and one taller than 420 pixels scrolls, so the title
  // and the Done button stay in view.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(420);
  scroller_.set_margin_top(16);
  scroller_.add(list_);
  pack_start(scroller_, true, true);
  auto done = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "Done", .onPressed = [this] { popModal(*this); }, .expand = true});
  done->set_margin_top(20);
  pack_start(*done, false, false);
  // parts_ owns the button, while the box only holds it. Moving the unique_ptr does not move the
  // widget, so it can be packed first.
  parts_.push_back(std::move(done));
  show_all_children();
}

BatchOutcomeSheet::~BatchOutcomeSheet() = default;

void BatchOutcomeSheet::section(const std::string& label, const std::vector<OutcomeLine>& lines, bool failures) {
  // The gap depends on what is already in the list, so this must be worked out before the heading
  // is packed: 0 for the first section, 16 for one that follows.
  auto heading = std::make_unique<SectionLabel>(label, SectionLabel::Padding{.top = list_.get_children().empty() ? 0 : 16});
  list_.pack_start(*heading, false, false);
  parts_.push_back(std::move(heading));
  SettingsGroup::Options group;
  for (const OutcomeLine& line : lines) {
    SettingsRow::Options row{.title = line.name, .subtitle = line.text};
    if (failures) row.subtitleColor = AppColors::error();
    auto made = std::make_unique<SettingsRow>(std::move(row));
    // The group is given plain pointers. The rows themselves go to parts_, which keeps them alive
    // for as long as the sheet.
    group.children.push_back(made.get());
    rowNames_.push_back(line.name);
    parts_.push_back(std::move(made));
  }
  auto box = std::make_unique<SettingsGroup>(std::move(group));
  list_.pack_start(*box, false, false);
  parts_.push_back(std::move(box));
}

Task<void> showBatchOutcome(Gtk::Widget& context, std::vector<OutcomeLine> failures, std::string heading,
                            std::vector<OutcomeLine> leftOut, std::string title) {
  // The builder refers to the parameters, which stay in this coroutine's frame until the sheet has
  // closed.
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<BatchOutcomeSheet>(failures, heading, leftOut, title));
  });
  (void)co_await std::move(closed);
}

// ---- The menu over several phones

Task<void> showDevicesMenu(Gtk::Widget& context, std::vector<std::string> ids, std::pair<double, double> at,
                           std::function<void()> onDone) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  std::vector<std::string> found;
  for (const std::string& id : ids) {
    // Phones that have left the list since they were chosen drop out here, so the count and the
    // splits below cover existing ones. If none is left, no menu opens.
    if (state->phones().deviceOrNull(id)) found.push_back(id);
  }
  if (found.empty()) co_return;
  auto entry = [&](BatchAction action, const char* verb, const IconSpec& icon, bool allowed) {
    // Each entry has its own split, so the same phones can leave Start disabled with a reason
    // while Restart stays open.
    const BatchSplit split = batchSplit(*state, action, found);
    return AppMenuEntry<BatchAction>{.label = split.label(verb),
                                     .value = action,
                                     .icon = &icon,
                                     .enabled = allowed && !split.isEmpty(),
                                     .reason = split.why()};
  };
  std::vector<AppMenuEntry<BatchAction>> quick{entry(BatchAction::powerOn, "Start", icons::power, true),
                                               entry(BatchAction::restart, "Restart", icons::restartArrow, true),
                                               entry(BatchAction::powerOff, "Power off", icons::power, true)};
  std::vector<AppMenuEntry<BatchAction>> rows;
  // A disabled row serves as the menu's heading: how many phones are chosen and how many of them
  // the list hides.
  rows.push_back({.label = devices::chosenCountText({found.size(), hiddenIn(context, found)}, true), .enabled = false});
  rows.push_back(entry(BatchAction::renew, "Renew", icons::card, true));
  rows.push_back({.label = "Groups", .icon = &icons::folder, .submenu = GroupsSubmenu(found, context)});
  // Sharing must be available as a whole besides fitting at least one phone; otherwise the entry
  // is shown disabled.
  rows.push_back(entry(BatchAction::share, "Share", icons::people, sharingAvailable(*state)));
  rows.push_back(entry(BatchAction::transfer, "Transfer", icons::send, true));
  HoverRing::closeOpen();
  const WidgetWatch watch(&context);
  AppMenuOptions<BatchAction> options{.quick = std::move(quick), .width = kMenuWidth};
  auto asked = askAppMenu<BatchAction>(context, at.first, at.second, std::move(rows), std::move(options));
  const std::optional<BatchAction> chosen = co_await asked;
  Gtk::Widget* still = watch.shown();
  if (!chosen || !still) co_return;
  // Passes on the phones found, not the split behind the entry. Power, share and transfer split
  // again, by the list as it is after the menu closed.
  Task<void> running = runBatchAction(*still, *chosen, std::move(found), std::move(onDone));
  co_await std::move(running);
}

Task<void> runBatchAction(Gtk::Widget& context, BatchAction action, std::vector<std::string> ids,
                          std::function<void()> onDone) {
  // The power cases wait for the whole run, including its outcome sheet, while the others return
  // once their sheet has been asked for. Only transfer uses onDone.
  switch (action) {
    case BatchAction::renew:
      // Renew gets the ids as they came, without a split or a "nothing to do" toast here.
      Pages::run(ActionKey::showBatchRenewSheet, {.from = &context, .phoneIds = std::move(ids)});
      co_return;
    case BatchAction::powerOn: {
      Task<bool> run = batchPowerOn(context, std::move(ids));
      (void)co_await std::move(run);
      co_return;
    }
    case BatchAction::restart: {
      Task<bool> run = batchRestart(context, std::move(ids));
      (void)co_await std::move(run);
      co_return;
    }
    case BatchAction::powerOff: {
      Task<bool> run = batchPowerOff(context, std::move(ids));
      (void)co_await std::move(run);
      co_return;
    }
    case BatchAction::transfer:
      batchTransfer(context, ids, std::move(onDone));
      co_return;
    case BatchAction::share:
      batchShare(context, ids);
      co_return;
  }
}

}  // namespace zelvo::ui
