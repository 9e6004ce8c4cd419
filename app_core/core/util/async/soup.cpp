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
        GPtr<GInputStream> stream(soup_session_send_finish(session.get(), result, error));
        // libsoup 3.2 can crash closing the body stream a cancelled send still holds once the message is torn
        // down; that stream is closed only when the send's result is released, so a cancelled result is kept.
        if (*error && g_error_matches(*error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) g_object_ref(result);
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
