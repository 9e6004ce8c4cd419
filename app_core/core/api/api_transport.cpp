#include "core/api/api_transport.h"

namespace zelvo::api {

Task<Bytes> ApiResponse::readAll() {
  Bytes all;
  for (;;) {
    Bytes chunk = co_await read();
    if (chunk.empty()) co_return all;
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
}

Task<void> ApiResponse::drain() {
  // Not `while (!(co_await read()).empty())`: GCC 12 miscompiles an awaited temporary in a loop condition.
  for (;;) {
    Bytes chunk = co_await read();
    if (chunk.empty()) co_return;
  }
}

Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace zelvo::api
