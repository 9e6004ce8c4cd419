#include "core/util/async/soup.h"

#include <libsoup/soup.h>

#include "core/util/async/gio.h"

namespace zelvo {
namespace {

Task<GPtr<GInputStream>> send(GPtr<SoupSession> session, GPtr<SoupMessage> message, int ioPriority) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        soup_session_send_async(session.get(), message.get(), ioPriority, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        // A send whose answer head arrived just before its cancellation holds the body stream in its result. GTask
        // would report "cancelled" for it, libsoup would then end the message's I/O, and the stream, still inside the
        // result, would be closed over that ended I/O when the result is released (a crash in libsoup 3.2). Taking
        // the stream out instead lets it be closed while the message is whole; the awaiter still sees `Cancelled`.
        g_task_set_check_cancellable(G_TASK(result), FALSE);
        GPtr<GInputStream> stream(soup_session_send_finish(session.get(), result, error));
        GCancellable* cancellable = g_task_get_cancellable(G_TASK(result));
        if (stream && cancellable && g_cancellable_is_cancelled(cancellable)) {
          // A close under a cancelled cancellable drops the connection instead of reading the rest of the body.
          g_input_stream_close(stream.get(), cancellable, nullptr);
        }
        return stream;
      });
}

Task<GPtr<GBytes>> sendAndRead(GPtr<SoupSession> session, GPtr<SoupMessage> message, int ioPriority) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        soup_session_send_and_read_async(session.get(), message.get(), ioPriority, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GBytes>(soup_session_send_and_read_finish(session.get(), result, error));
      });
}

}  // namespace

// Not coroutines themselves: the references are taken now, before the caller's pointers can go stale.
Task<GPtr<GInputStream>> soupSend(SoupSession* session, SoupMessage* message, int ioPriority) {
  return send(gRef(session), gRef(message), ioPriority);
}

Task<GPtr<GBytes>> soupSendAndRead(SoupSession* session, SoupMessage* message, int ioPriority) {
  return sendAndRead(gRef(session), gRef(message), ioPriority);
}

}  // namespace zelvo
