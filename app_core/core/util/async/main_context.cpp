#include "core/util/async/main_context.h"

#include <glib.h>

#include <memory>
#include <thread>

namespace zelvo {
namespace {

// Static initialisation runs on the thread that loads the program, before any library thread exists.
const std::thread::id kMainThread = std::this_thread::get_id();

using Work = std::function<void()>;

gboolean runWork(gpointer data) {
  (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void dropWork(gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); }

}  // namespace

bool isMainThread() { return std::this_thread::get_id() == kMainThread; }

void postToMain(std::function<void()> work) {
  GSource* source = g_idle_source_new();
  // Default priority: a resumption must not wait behind redraws and other idle work.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runWork, std::make_unique<Work>(std::move(work)).release(), dropWork);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void postToMain(AliveWatch watch, std::function<void()> work) {
  postToMain([watch = std::move(watch), work = std::move(work)] {
    if (watch.alive()) work();
  });
}

}  // namespace zelvo
