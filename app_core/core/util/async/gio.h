#pragma once

#include <gio/gio.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/util/async/suspension.h"
#include "core/util/gptr.h"

namespace zelvo {

// A failed GLib/GIO call. The message is already redacted.
class GioError : public std::runtime_error {
 public:
  GioError(GQuark domain, int code, const std::string& message);
  GQuark domain() const { return domain_; }
  int code() const { return code_; }
  bool matches(GQuark domain, int code) const { return domain_ == domain && code_ == code; }

 private:
  GQuark domain_;
  int code_;
};

// The one place a GError becomes an exception: takes ownership of `error` (null: returns). G_IO_ERROR_CANCELLED
// throws `Cancelled` (timed out when `token` is), anything else GioError.
void throwIfGError(GError* error, const CancellationToken& token = CancellationToken::none());

namespace detail {

// Survives the awaiter: GIO always calls back, even after the awaiting frame is gone.
struct GioOperation {
  GPtr<GCancellable> cancellable{g_cancellable_new()};
  GPtr<GAsyncResult> result;
  Suspension* waiter = nullptr;

  // The callback and its data for the start function; the data owns a reference to the operation.
  static GAsyncReadyCallback callback();
  static gpointer callbackData(const std::shared_ptr<GioOperation>& operation);
};

}  // namespace detail

// Awaits a GIO-style asynchronous call:
//
//   auto contents = co_await gioAsync(
//       [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
//         g_file_load_bytes_async(file, cancellable, callback, data);
//       },
//       [&](GAsyncResult* result, GError** error) {
//         return GPtr<GBytes>(g_file_load_bytes_finish(file, result, nullptr, error));
//       });
//
// `start` receives a cancellable tied to the awaiting task's cancellation; `finish` runs on resumption, on the main
// loop, and its GError is thrown through throwIfGError. Cancellation waits for GIO to report the call ended (so a
// stream is never left with an operation pending) and then throws `Cancelled`. If the awaiting frame is destroyed
// first, the call is cancelled and its late result dropped.
template <typename Start, typename Finish>
class [[nodiscard]] GioCall {
 public:
  using Result = std::invoke_result_t<Finish&, GAsyncResult*, GError**>;

  GioCall(Start start, Finish finish) : start_(std::move(start)), finish_(std::move(finish)) {}
  ~GioCall() {
    if (!operation_) return;
    operation_->waiter = nullptr;
    g_cancellable_cancel(operation_->cancellable.get());
  }

  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> awaiting) {
    operation_ = std::make_shared<detail::GioOperation>();
    operation_->waiter = &suspension_;
    suspension_.begin(awaiting, [cancellable = operation_->cancellable.get()] { g_cancellable_cancel(cancellable); });
    start_(operation_->cancellable.get(), detail::GioOperation::callback(),
           detail::GioOperation::callbackData(operation_));
  }
  Result await_resume() {
    GError* error = nullptr;
    if constexpr (std::is_void_v<Result>) {
      finish_(operation_->result.get(), &error);
      throwIfGError(error, suspension_.token());
      if (suspension_.cancelled()) suspension_.throwCancelled();
    } else {
      Result value = finish_(operation_->result.get(), &error);
      throwIfGError(error, suspension_.token());
      if (suspension_.cancelled()) suspension_.throwCancelled();  // finished anyway: the value is dropped
      return value;
    }
  }

 private:
  Start start_;
  Finish finish_;
  detail::Suspension suspension_;
  std::shared_ptr<detail::GioOperation> operation_;
};

template <typename Start, typename Finish>
GioCall<Start, Finish> gioAsync(Start start, Finish finish) {
  return GioCall<Start, Finish>(std::move(start), std::move(finish));
}

}  // namespace zelvo
