// The share sheet with several phones: one person invited to all of them, through the bulk call in parts of 50
// while the service has it, else phone by phone; what was not shared stays in the sheet to send again.
#include "core/devices/share_many.h"

#include <algorithm>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/api_exception.h"
#include "core/devices/batch_runs.h"
#include "core/devices/batch_split.h"
#include "core/devices/share_form.h"
#include "core/state/app_state.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/timer.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/sharing/share_device_sheet.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

namespace {

using std::chrono::seconds;

// The one-by-one way's wait after a throttled answer, and how often it waits for one phone.
constexpr seconds kEachThrottleWait{6};
// The loop in shareEach waits while `attempt` is below this, so attempts 0 to 3 may each wait: at
// most five tries and 4 × 6 = 24 seconds of waiting for one phone.
constexpr int kEachRetries = 4;

}  // namespace

// Tries the bulk way first and falls back on one by one when sendBulk returns false. True from
// sendBulk means that the send is dealt with, whether it went through, stopped, was dismissed or
// lost its sheet, so nothing may be sent a second time after it. The recipient is copied for the
// first way because the second may still need it.
Task<void> ShareDeviceSheet::sendMany(std::string recipient) {
  const AliveWatch alive = alive_.watch();
  if (state_.sharing().usesBulkShare()) {
    const bool handled = co_await sendBulk(recipient);
    if (handled || !alive) co_return;
  }
  co_await sendEach(std::move(recipient));
}

// ---- The bulk way

Task<bool> ShareDeviceSheet::sendBulk(std::string recipient) {
  // The guard is taken before the first suspension and asked after each one: the sheet may be
  // destroyed while the coroutine waits, and no member may be touched after that.
  const AliveWatch alive = alive_.watch();
  std::set<std::string> sent;
  Failures failures;
  std::optional<std::string> stopped;
  progress_ = 0;
  refresh();
  // A copy in the coroutine's own frame, so the run and the sum at its end work on the same phones
  // even if the member changes or goes away meanwhile.
  const std::vector<std::string> ids = ids_;
  std::optional<bool> ran;
  try {
    // `sent` and `failures` live in this frame, which stays until the awaited task ends, so the
    // pointers hold. They are kept out here so that the results of finished calls survive an
    // exception from a later one.
    std::function<Task<bool>()> action = [this, recipient, ids, &sent, &failures]() {
      return bulkCalls(recipient, ids, &sent, &failures);
    };
    Task<std::optional<bool>> sharing = requireVerifiedEmail(*this, alive, std::move(action), "share");
    ran = co_await std::move(sharing);
    // No value means that the e-mail check was dismissed. The sheet is made ready for another
    // send, with its phones untouched and no error shown.
    if (!ran) {
      if (!alive || !stillOpen()) co_return true;
      busy_ = false;
      throttled_ = false;
      refresh();
      co_return true;
    }
  } catch (const api::ApiException& error) {
    // True and not false for a closed sheet: sendMany looks only at whether the object is alive,
    // so false would start the one-by-one way behind a sheet that is closed but not yet destroyed.
    if (!alive || !stillOpen()) co_return true;
    // The service has no bulk call: the send goes on phone by phone, as every later one does.
    if (error.isBulkUnavailable() && sent.empty() && failures.empty()) co_return false;
    // Once some phones have an answer, even a missing bulk call ends up here, as going over to one
    // by one would send to the phones already done again.
    stopped = devices::shareStoppedText(error, recipient);
  }
  if (!alive || !stillOpen()) co_return true;
  // What is left is worked out from `sent`, not from `failures`, so it also takes in phones whose
  // call failed or was not reached.
  std::vector<std::string> left;
  for (const std::string& id : ids)
    if (!sent.contains(id)) left.push_back(id);
  manyEnded(recipient, sent.size(), std::move(left), failures, std::move(stopped));
  co_return true;
}

Task<bool> ShareDeviceSheet::bulkCalls(std::string recipient, std::vector<std::string> ids, std::set<std::string>* sent,
                                       Failures* failures) {
  const AliveWatch alive = alive_.watch();
  for (const devices::ShareCall& call : devices::shareCalls(ids, {recipient})) {
    // Names the call by its phones, its people and the chosen length, so a changed choice does not
    // pick up the key kept for another call.
    const std::string key = devices::shareCallKey(call.phoneIds, call.people, selection_);
    std::string idempotencyKey;
    std::optional<Instant> end;
    if (const auto kept = pending_.find(key); kept != pending_.end()) {
      // The same call as one whose answer was lost: the service must know it for the same.
      idempotencyKey = kept->second.idempotencyKey;
      // The end is reused along with the key. A two-hour share first tried at 10:00 still ends at
      // 12:00 when sent again at 10:05; a fresh end of 12:05 would make it a different request
      // under the same key.
      end = kept->second.end;
    } else {
      idempotencyKey = api::ApiCore::newIdempotencyKey();
      // Only an hour length or a fixed end becomes an instant here. A length in days goes
      // separately in `days`, and `end` stays empty.
      if (selection_.hours || selection_.fixedEnd) end = selection_.endFrom(state_.clock().now());
    }
    const std::optional<std::int64_t> days = selection_.days;
    // Everything the call needs is captured by value, so a repeat after throttling sends the same
    // end and the same idempotency key.
    std::function<Task<std::vector<api::ApiBulkShareLine>>()> once = [this, call, end, days, idempotencyKey]() {
      return state_.sharing().bulkShare(call.phoneIds, call.people, end, days, idempotencyKey);
    };
    std::function<void()> onThrottled = [this, alive] {
      if (!alive || !stillOpen()) return;
      throttled_ = true;
      refresh();
    };
    std::vector<api::ApiBulkShareLine> lines;
    try {
      Task<std::vector<api::ApiBulkShareLine>> sharing =
          devices::retryOnceWhenThrottled(std::move(once), std::move(onThrottled), state_.clock());
      lines = co_await std::move(sharing);
    } catch (const api::ApiException& error) {
      // `pending_` belongs to the sheet, so it is touched only while the sheet is alive. A lost
      // answer leaves open whether the service shared the phones, hence the key is kept; any other
      // error is an answer, and the next try gets a new key.
      if (alive) {
        if (error.isAnswerLost()) {
          pending_[key] = {idempotencyKey, end};
        } else {
          pending_.erase(key);
        }
      }
      // Ends the remaining calls too. sendBulk catches it and still has the results of the calls
      // before this one.
      throw;
    }
    if (!alive || !stillOpen()) co_return false;
    pending_.erase(key);
    for (const std::string& phoneId : call.phoneIds) {
      // The lines are looked up by phone and person rather than by position. A phone without a
      // line counts as failed, so it stays in the sheet instead of passing for shared.
      const api::ApiBulkShareLine* line = devices::shareLineFor(lines, phoneId, recipient);
      if (!line) {
        failures->emplace_back(phoneId, devices::kNoShareAnswer);
      } else if (line->ok()) {
        sent->insert(phoneId);
      } else {
        failures->emplace_back(phoneId, devices::shareRefusedText(line->error(), recipient, true));
      }
    }
    throttled_ = false;
    progress_ = sent->size() + failures->size();
    refresh();
  }
  co_return true;
}

// ---- One by one

Task<void> ShareDeviceSheet::sendEach(std::string recipient) {
  const AliveWatch alive = alive_.watch();
  std::size_t shared = 0;
  Failures failures;
  progress_ = 0;
  throttled_ = false;
  refresh();
  const std::vector<std::string> ids = ids_;
  std::optional<bool> ran;
  std::optional<std::string> escaped;
  try {
    std::function<Task<bool>()> action = [this, recipient, ids, &shared, &failures]() {
      return shareEach(recipient, ids, &shared, &failures);
    };
    Task<std::optional<bool>> sharing = requireVerifiedEmail(*this, alive, std::move(action), "share");
    ran = co_await std::move(sharing);
  } catch (const api::ApiException& error) {
    escaped = error.message();
  }
  if (!alive || !stillOpen() || (ran && !*ran)) co_return;
  if (escaped || !ran) {
    // Refused before any phone, or the e-mail check was dismissed.
    busy_ = false;
    showError(std::move(escaped));
    refresh();
    co_return;
  }
  // A run that ended with true gave each phone either a share or a failure, so the failures alone
  // are what is left.
  std::vector<std::string> left;
  for (const auto& [id, why] : failures) left.push_back(id);
  manyEnded(recipient, shared, std::move(left), failures, std::nullopt);
}

Task<bool> ShareDeviceSheet::shareEach(std::string recipient, std::vector<std::string> ids, std::size_t* shared,
                                       Failures* failures) {
  const AliveWatch alive = alive_.watch();
  for (const std::string& phoneId : ids) {
    for (int attempt = 0;; ++attempt) {
      // Declared inside the loop so that each attempt starts without a refusal. The error is
      // carried out of the handler because C++ does not allow `co_await` inside a catch block, and
      // the throttle wait below needs it.
      std::optional<api::ApiException> refused;
      try {
        // Worked out anew for each attempt, from the time after any wait.
        const devices::ShareRequestEnd end = devices::shareRequestEnd(selection_, state_.clock().now());
        Task<models::DeviceShare> sharing = state_.sharing().shareDevice(phoneId, recipient, end.end, end.days);
        co_await std::move(sharing);
      } catch (const api::ApiException& error) {
        // The e-mail check is the whole send's, not this phone's.
        if (error.isEmailNotVerified()) throw;
        refused = error;
      }
      if (!alive || !stillOpen()) co_return false;
      if (!refused) {
        progress_ = ++*shared;
        refresh();
        break;
      }
      // Only throttling is tried again. Any other refusal, or throttling on the fifth attempt, is
      // noted for this phone and the loop moves on to the next.
      if (refused->isRateLimited() && attempt < kEachRetries) {
        co_await sleepFor(kEachThrottleWait, state_.clock());
        if (!alive || !stillOpen()) co_return false;
        continue;
      }
      failures->emplace_back(phoneId, devices::shareRefusedText(*refused, recipient, true));
      break;
    }
  }
  co_return true;
}

// ---- The outcome

void ShareDeviceSheet::manyEnded(const std::string& recipient, std::size_t shared, std::vector<std::string> left,
                                 const Failures& failures, std::optional<std::string> stopped) {
  busy_ = false;
  throttled_ = false;
  // Nothing of the sheet is used after popModal, which may take the sheet away.
  if (left.empty()) {
    // The toast goes to the window's layer, which stays when the sheet closes.
    Toast::show(*this, devices::sharedManyText(recipient, shared), {.icon = &icons::people});
    popModal(*this);
    return;
  }
  // `left` can be longer than this list. With A shared, B refused and the call for C stopped,
  // `left` holds B and C, only B has a reason of its own, and `stopped` speaks for C.
  std::vector<std::pair<std::string, std::string>> named;
  for (const auto& [id, why] : failures) named.emplace_back(nameOf(id).value_or("A phone"), why);
  ids_ = std::move(left);
  showError(devices::shareLeftLines(shared, named, stopped));
  refresh();
}

}  // namespace zelvo::ui
