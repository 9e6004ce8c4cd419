#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::api {

using Bytes = std::vector<std::uint8_t>;

// A failure of the exchange itself: no connection, refused, reset, aborted. It carries no address, header or body.
// The request pipeline turns it into the network error; cancellation of the awaiting task stays `Cancelled`.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most bytes of one answer read into memory whole, after inflating: far above any real answer of the service, and
// the most a picture (a thumbnail, an avatar, an attachment) may hold.
inline constexpr std::size_t kMaxJsonAnswerBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kMaxPictureBytes = 32 * 1024 * 1024;

// An answer body longer than its reader takes, told by its announced length or by the bytes that arrived.
class AnswerTooLarge : public std::runtime_error {
 public:
  AnswerTooLarge() : std::runtime_error("the answer is too large") {}
};

// An answer whose status and headers have arrived; the body is read on demand.
class ApiResponse {
 public:
  virtual ~ApiResponse() = default;

  virtual int statusCode() const = 0;
  // The header's value (repeated headers joined with ", "), none when absent. Names ignore letter case.
  virtual std::optional<std::string> header(std::string_view name) const = 0;
  // The announced length, -1 when not given (or when the transport inflated the body).
  virtual std::int64_t contentLength() const = 0;
  // The next chunk of the body; an empty chunk at the end.
  [[nodiscard]] virtual Task<Bytes> read() = 0;

  // The whole body, failing with `AnswerTooLarge` as soon as it is known to be longer than `limit`.
  [[nodiscard]] Task<Bytes> readAll(std::size_t limit);
  // Throws `AnswerTooLarge` when the announced length is past `limit`, before anything is read.
  void expectWithin(std::size_t limit) const;
  [[nodiscard]] Task<void> drain();
};

// One request being written. Headers are set before the first body bytes; without an announced length the body
// is gathered and sent by `close`, with one it streams as it is added.
class ApiRequest {
 public:
  virtual ~ApiRequest() = default;

  // Sets a header, replacing any earlier value of that name.
  virtual void header(std::string_view name, std::string_view value) = 0;
  virtual void setContentLength(std::int64_t length) = 0;
  // False returns redirect answers instead of following them.
  virtual void setFollowRedirects(bool follow) = 0;
  // Appends body bytes; with an announced length, resumes once the bytes were handed towards the connection.
  [[nodiscard]] virtual Task<void> add(Bytes bytes) = 0;
  // Ends the request at once; whatever waits on it (or on its answer's body) fails with TransportError.
  virtual void abort() = 0;
  // Finishes sending and gives the answer once its status and headers have arrived.
  [[nodiscard]] virtual Task<std::unique_ptr<ApiResponse>> close() = 0;
};

// The HTTP client under the service client; the only code that touches libsoup is its implementation.
class ApiTransport {
 public:
  virtual ~ApiTransport() = default;

  // Starts a request and gives it once a connection to the address is ready (at most 10 s).
  [[nodiscard]] virtual Task<std::unique_ptr<ApiRequest>> open(std::string method, std::string address) = 0;
  // The user agent every request carries.
  virtual void setUserAgent(const std::string& userAgent) = 0;
  virtual std::string userAgent() const = 0;
};

// Redirects a client follows by hand, at most this many in a row.
inline constexpr int kMaxRedirects = 3;
inline bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One HTTP client per service client: pooled keep-alive connections (idle ones closed after 60 s), gzip answers
// inflated here (brotli is left to the caller), redirects followed unless a request turns them off. No per-read
// time limit: overall limits are the caller's. Connecting is limited on `clock`.
std::unique_ptr<ApiTransport> createTransport(Clock& clock);

Bytes toBytes(std::string_view text);
// Appends `chunk` to `all`, or throws `AnswerTooLarge` when that would make `all` longer than `limit`.
void appendWithin(Bytes& all, const Bytes& chunk, std::size_t limit);

}  // namespace zelvo::api
