/*
 * Rethrows the held exception, since an exception_ptr gives access to its message only by
 * catching.
 */
#include "core/util/failure_text.h"

namespace zelvo {

std::string failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace zelvo
