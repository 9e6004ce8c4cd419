#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/inert_adapters.h"
#include "core/util/async/cancellation.h"
#include "core/util/async/task.h"

namespace zelvo {

// Runs an upload with a crash-report breadcrumb of its size, and records a failure (the service's status and code
// when it has them) before it reaches the caller.
template <typename T>
Task<T> reportedUpload(std::string label, std::int64_t size, Task<T> sending) {
  CrashReports::breadcrumb("upload " + label + ": " + std::to_string(size) + " bytes");
  std::map<std::string, std::string> keys{{"upload", label}, {"upload_bytes", std::to_string(size)}};
  std::exception_ptr failure;
  try {
    co_return co_await std::move(sending);
  } catch (const Cancelled&) {
    throw;
  } catch (const api::ApiException& error) {
    keys["upload_status"] = std::to_string(error.status());
    keys["upload_code"] = error.code();
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  CrashReports::record(failure, {}, keys, "upload " + label);
  std::rethrow_exception(failure);
}

}  // namespace zelvo
