/*
 * Turns GLib errors into exceptions and carries a finished GIO call back to its awaiter: onReady
 * stores the result in the shared operation, then wakes the waiter if one is left.
 */
#include "core/util/async/gio.h"

#include "core/util/redact.h"

namespace zelvo {

GioError::GioError(GQuark domain, int code, const std::string& message)
    : std::runtime_error(redactSecrets(message)), domain_(domain), code_(code) {}

void throwIfGError(GError* error, const CancellationToken& token) {
  if (!error) return;
  // Owned before either throw, so the error is freed as the exception unwinds; GioError has copied
  // the message by then.
  GPtr<GError> owned(error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) throw Cancelled(token.isTimedOut());
  throw GioError(error->domain, error->code, error->message ? error->message : "");
}

namespace detail {
namespace {

using Box = std::shared_ptr<GioOperation>;

void onReady(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Box> box(static_cast<Box*>(data));
  GioOperation& operation = **box;
  operation.result = gRef(result);
  if (operation.waiter) operation.waiter->wake();
}

}  // namespace

GAsyncReadyCallback GioOperation::callback() { return &onReady; }

gpointer GioOperation::callbackData(const std::shared_ptr<GioOperation>& operation) {
  return std::make_unique<Box>(operation).release();
}

}  // namespace detail
}  // namespace zelvo
