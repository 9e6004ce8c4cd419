#pragma once

// Small RAII holders for GObject references and a hop from library threads to the main context.

#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

namespace zelvo::fakecloud {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

// Owns one reference of a GObject (GstElement, SoupWebsocketConnection, …).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes an extra reference, for objects we are only lent.
template <typename T>
GObjectPtr<T> refObject(T* object) {
    return GObjectPtr<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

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
