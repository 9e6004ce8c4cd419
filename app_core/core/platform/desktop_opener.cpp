#include "core/platform/desktop_opener.h"

#include <gio/gio.h>

#include <utility>

#include "core/util/async/gio.h"
#include "core/util/async/with_timeout.h"
#include "core/util/gptr.h"
#include "core/util/redact.h"

namespace zelvo {
namespace {

Task<void> waitForExit(GSubprocess* process) {
  co_await gioAsync(
      [process](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_subprocess_wait_check_async(process, cancellable, callback, data);
      },
      [process](GAsyncResult* result, GError** error) { g_subprocess_wait_check_finish(process, result, error); });
}

Task<OpenOutcome> runXdgOpen(Clock& clock, std::chrono::milliseconds settle, std::string target) {
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  GError* error = nullptr;
  // stdin stays /dev/null and stdout is silenced: in a viewer window both carry the link to the main window.
  GPtr<GSubprocess> process(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error));
  if (!process) {
    GPtr<GError> failed(error);
    co_return OpenOutcome{false, redactSecrets(failed->message)};
  }
  CancellationToken caller = co_await currentCancellation();
  try {
    co_await withTimeout(settle, waitForExit(process.get()), clock);
  } catch (const Cancelled&) {
    if (caller.isCancelled()) throw;
    co_return OpenOutcome{true, {}};  // still running after the settle time: the desktop took it
  } catch (const GioError& failed) {
    co_return OpenOutcome{false, failed.what()};
  }
  co_return OpenOutcome{true, {}};
}

DesktopOpener& processOpener() {
  static DesktopOpener current = xdgOpener(appClock());  // the process's, on the system clock
  return current;
}

}  // namespace

DesktopOpener xdgOpener(Clock& clock, std::chrono::milliseconds settle) {
  return [&clock, settle](std::string target) { return runXdgOpen(clock, settle, std::move(target)); };
}

Task<OpenOutcome> openOnDesktop(std::string target) { return processOpener()(std::move(target)); }

DesktopOpener useDesktopOpener(DesktopOpener opener) { return std::exchange(processOpener(), std::move(opener)); }

}  // namespace zelvo
