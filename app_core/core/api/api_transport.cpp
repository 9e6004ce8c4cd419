/*
 * Reads an answer's body chunk by chunk until an empty chunk, and refuses one past the caller's
 * limit, first by its announced length and then by the bytes that arrived.
 */
#include "core/api/api_transport.h"

namespace zelvo::api {

Task<Bytes> ApiResponse::readAll(std::size_t limit) {
  expectWithin(limit);
  Bytes all;
  for (;;) {
    Bytes chunk = co_await read();
    if (chunk.empty()) co_return all;
    appendWithin(all, chunk, limit);
  }
}

void ApiResponse::expectWithin(std::size_t limit) const {
  const std::int64_t announced = contentLength();
  // An unknown length is -1 and must be ruled out before the cast, which would make it huge.
  if (announced > 0 && static_cast<std::uint64_t>(announced) > limit) throw AnswerTooLarge();
}

Task<void> ApiResponse::drain() {
  // Not `while (!(co_await read()).empty())`: GCC 12 miscompiles an awaited temporary in a loop condition.
  for (;;) {
    Bytes chunk = co_await read();
    if (chunk.empty()) co_return;
  }
}

Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void appendWithin(Bytes& all, const Bytes& chunk, std::size_t limit) {
  // Needs `all` to be within the limit already. With a limit of 10 and 8 bytes held, a chunk of 3
  // exceeds the 2 left and throws before `all` changes.
  if (chunk.size() > limit - all.size()) throw AnswerTooLarge();
  all.insert(all.end(), chunk.begin(), chunk.end());
}

}  // namespace zelvo::api
