#include "core/platform/desktop_opener.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace zelvo {
namespace {

// One run of the opener; answered by whichever comes first, its exit or the settle time.
struct OpenRun {
  std::function<void(OpenOutcome)> done;
  guint settleTimer = 0;

  void answer(OpenOutcome outcome) {
    if (!done) {
      return;
    }
    auto callback = std::exchange(done, nullptr);
    callback(std::move(outcome));
  }
};

void onExited(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<OpenRun>> holder(static_cast<std::shared_ptr<OpenRun>*>(data));
  auto& run = **holder;
  GError* error = nullptr;
  bool ok = g_subprocess_wait_check_finish(G_SUBPROCESS(source), result, &error);
  if (run.settleTimer != 0) {
    g_source_remove(run.settleTimer);
    run.settleTimer = 0;
  }
  OpenOutcome outcome{ok, ok ? std::string() : std::string(error->message)};
  g_clear_error(&error);
  run.answer(std::move(outcome));
  g_object_unref(source);
}

void runXdgOpen(std::chrono::milliseconds settle, std::string target, std::function<void(OpenOutcome)> done) {
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  GError* error = nullptr;
  // stdout stays ours: in a viewer window it carries the link to the main window.
  GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error);
  if (process == nullptr) {
    OpenOutcome outcome{false, error->message};
    g_clear_error(&error);
    // Answer from the loop, like every other outcome.
    auto* pending = new std::pair(std::move(done), std::move(outcome));  // NOLINT: owned by the idle source
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<decltype(pending)>(data);
          p->first(std::move(p->second));
          return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<decltype(pending)>(data); });
    return;
  }
  auto run = std::make_shared<OpenRun>();
  run->done = std::move(done);
  run->settleTimer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(settle.count()),
      [](gpointer data) -> gboolean {
        auto& r = **static_cast<std::shared_ptr<OpenRun>*>(data);
        r.settleTimer = 0;
        r.answer({true, {}});
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<OpenRun>(run),  // NOLINT: owned by the timer source
      [](gpointer data) { delete static_cast<std::shared_ptr<OpenRun>*>(data); });
  g_subprocess_wait_check_async(process, nullptr, onExited,
                                new std::shared_ptr<OpenRun>(std::move(run)));  // NOLINT: owned by onExited
}

DesktopOpener& processOpener() {
  static DesktopOpener current = xdgOpener();
  return current;
}

}  // namespace

void openOnDesktop(std::string target, std::function<void(OpenOutcome)> done) {
  processOpener()(std::move(target), std::move(done));
}

DesktopOpener useDesktopOpener(DesktopOpener opener) { return std::exchange(processOpener(), std::move(opener)); }

DesktopOpener xdgOpener(std::chrono::milliseconds settle) {
  return [settle](std::string target, std::function<void(OpenOutcome)> done) {
    runXdgOpen(settle, std::move(target), std::move(done));
  };
}

}  // namespace zelvo
