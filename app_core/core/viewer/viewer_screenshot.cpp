/*
 * Runs one screenshot request at a time and turns its result or API refusal into a toast text.
 * take() claims the busy flag before the task is spawned, and run() releases it and reports the
 * outcome.
 */
#include "core/viewer/viewer_screenshot.h"

#include "core/api/api_exception.h"
#include "core/util/async/spawn.h"
#include "core/viewer/viewer_controls.h"

namespace zelvo::viewer {

bool ViewerScreenshot::take(std::string phoneId, std::function<void(const Outcome&)> done,
                            std::function<void()> changed) {
  if (busy_ || !take_) return false;
  busy_ = true;
  if (changed) changed();
  // Not cancelled with this object: the phone takes the picture anyway, only the answer is dropped.
  spawn("viewer", "screenshot", run(std::move(phoneId), std::move(done), std::move(changed)));
  return true;
}

Task<void> ViewerScreenshot::run(std::string phoneId, std::function<void(const Outcome&)> done,
                                 std::function<void()> changed) {
  const AliveWatch alive = alive_.watch();
  Outcome outcome;
  try {
    const api::ApiScreenshot shot = co_await take_(std::move(phoneId));
    outcome.saved = true;
    outcome.text = "Screenshot saved to Pictures";
    outcome.folder = screenshotFolder(shot.path());
  } catch (const api::ApiException& error) {
    outcome.text = screenshotFailure(error.code(), error.message());
  } catch (...) {
    if (alive) {
      // An unexpected failure must free the flag too, or each later take() would be refused;
      // `done` is not called for it.
      busy_ = false;
      if (changed) changed();
    }
    throw;
  }
  if (!alive) co_return;
  // Cleared before the callbacks run, so `done` can already start the next screenshot.
  busy_ = false;
  if (changed) changed();
  if (done) done(outcome);
}

}  // namespace zelvo::viewer
