#pragma once

// A hop from library threads to the main context; GObject references are held in GPtr (core/util/gptr.h).

#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

#include "core/util/gptr.h"

namespace zelvo::fakecloud {

// Moves work from a library thread onto the default main context. Work posted after the owner died is dropped:
// every hop carries a weak guard that the owner's destruction expires. FIFO order is kept.
class MainContextHop {
 public:
  void post(std::function<void()> work) const {
    struct Job {
      std::weak_ptr<int> guard;
      std::function<void()> work;
    };
    auto job = std::make_unique<Job>(Job{guard_, std::move(work)});
    g_main_context_invoke_full(
        g_main_context_default(), G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<Job*>(data);
          if (job->guard.lock()) {
            job->work();
          }
          return G_SOURCE_REMOVE;
        },
        job.release(), [](gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)).reset(); });
  }

  // Drops every hop still queued. Call only once the library threads that post are stopped.
  void expire() { guard_.reset(); }

 private:
  std::shared_ptr<int> guard_ = std::make_shared<int>(0);
};

}  // namespace zelvo::fakecloud
