// Bytes through the service client: pictures with ETag revalidation and manual redirects, streamed multipart
// uploads, downloads into memory or a file, and invoice PDFs.
#include <glib.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/bytes_client.h"
#include "core/api/path_segment.h"
#include "core/platform/web_address.h"
#include "core/util/async/with_timeout.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;

// A body that stops arriving for this long is a dead connection, not a slow one.
constexpr auto kTransferIdleLimit = std::chrono::seconds(30);

// The next chunk of a body; the network error after the idle limit passed without a byte.
Task<Bytes> nextChunk(ApiResponse* response, Clock& clock) {
  // Two cancellations arrive as the same type: the idle limit's own becomes the network error,
  // while one of the awaiting task passes on unchanged.
  try {
    co_return co_await withTimeout(kTransferIdleLimit, response->read(), clock);
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  }
  throw ApiException::network();
}

// The whole body; `AnswerTooLarge` as soon as it is known to pass `limit`.
Task<Bytes> readAllIdle(ApiResponse* response, Clock& clock, std::size_t limit = SIZE_MAX) {
  response->expectWithin(limit);
  Bytes all;
  // The idle limit starts anew with each chunk, so a long body may take far more than 30 seconds
  // as long as bytes keep coming.
  for (;;) {
    Bytes chunk = co_await nextChunk(response, clock);
    if (chunk.empty()) co_return all;
    appendWithin(all, chunk, limit);
  }
}

// Reads a body to its end and drops it chunk by chunk, so nothing gathers in memory.
Task<void> drainIdle(ApiResponse* response, Clock& clock) {
  for (;;) {
    Bytes chunk = co_await nextChunk(response, clock);
    if (chunk.empty()) co_return;
  }
}

// The decoded JSON object of an answer body (null when there is none), read within the idle limit.
Task<Json> bodyObject(ApiResponse* response, Clock& clock) {
  std::string text;
  try {
    // The limit spans the whole text here, not each chunk, since textOf is awaited as one step.
    text = co_await withTimeout(kTransferIdleLimit, ApiCore::textOf(*response), clock);
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
    throw ApiException::network();
  }
  std::optional<Json> decoded = ApiCore::decodeBody(text);
  co_return decoded ? std::move(*decoded) : Json();
}

// A relative location is completed from `base`, the address that sent it. The result is none when
// either one does not parse.
std::optional<std::string> resolved(const std::string& base, const std::string& location) {
  std::optional<WebAddress> from = WebAddress::parse(base);
  std::optional<WebAddress> next = from ? from->resolve(location) : std::nullopt;
  return next ? std::optional<std::string>(next->text()) : std::nullopt;
}

// Lets the transfer's control abort the request for as long as this lives (declared after the request).
class InFlight {
 public:
  InFlight(std::shared_ptr<TransferControl> control, ApiRequest* request) : control_(std::move(control)) {
    // The hook holds a raw pointer. Locals are destroyed in reverse order, so an InFlight declared
    // after its request clears the hook before the request is gone.
    if (control_) control_->abortInFlight = [request] { request->abort(); };
  }
  ~InFlight() {
    if (control_) control_->abortInFlight = nullptr;
  }
  // A copy would clear the hook when it ended, while the original still relied on it.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::shared_ptr<TransferControl> control_;
};

bool isCancelled(const std::shared_ptr<TransferControl>& control) { return control && control->cancelled(); }

// The one translation of a failed transfer, called from a catch-all: the service's errors and the awaiting task's
// cancellation pass unchanged, a transfer its control cancelled becomes "cancelled", every other failure the
// network error.
[[noreturn]] void rethrowTransferFailure(const std::shared_ptr<TransferControl>& control = nullptr) {
  try {
    // Rethrows the exception being handled, so this function must be called from inside a catch
    // block; elsewhere the program would terminate. Something thrown that is not a std::exception
    // matches neither handler and goes on as it is.
    throw;
  } catch (const ApiException&) {
    throw;
  } catch (const std::exception&) {
    if (isCancelled(control)) throw ApiException::cancelled();
    throw ApiException::network();
  }
}

void progress(const std::shared_ptr<TransferControl>& control, std::int64_t done, std::int64_t total) {
  if (control) control->progress(done, total);
}

std::string newBoundary() {
  static std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::uint64_t> draw(0, 0xFFFFFFFFull);
  auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The multipart standard allows a boundary 70 characters. This one has 14 of prefix, 16 digits
  // of microseconds and at most 10 random digits, 40 in all.
  return "----cloudphone" + std::to_string(micros) + std::to_string(draw(random));
}

bool startsWith(const Bytes& bytes, std::string_view prefix, std::size_t at = 0) {
  // The length is checked first, so the loop stays inside the buffer: "WEBP" at offset 8 needs 12
  // bytes.
  if (bytes.size() < at + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (bytes[at + i] != static_cast<std::uint8_t>(prefix[i])) return false;
  return true;
}

}  // namespace

// Asked anew in each attempt, so a resend after a renewal carries the new token.
std::optional<std::string> BytesClient::bearerFor(std::string_view address) const {
  if (!core_.currentTokens() || !core_.sendsCredentialsTo(address)) return std::nullopt;
  return core_.currentTokens()->accessToken;
}

// Keeps a text from ending its quoted parameter or its header line: a quote becomes %22, and line
// breaks are dropped.
std::string BytesClient::headerSafe(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c != '\r' && c != '\n') {
      out += c;
    }
  }
  return out;
}

// Goes by the leading bytes of the content alone, not by a file name or a declared type. None
// means that no known signature matched.
std::optional<std::string> BytesClient::imageTypeOf(const Bytes& bytes) {
  const std::size_t n = bytes.size();
  if (n > 8 && startsWith(bytes, "\x89PNG")) return "image/png";
  if (n > 3 && startsWith(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (n > 5 && (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))) return "image/gif";
  // RIFF is a container that other formats use too, so the tag at offset 8 decides.
  if (n > 3 && startsWith(bytes, "RIFF") && n >= 12 && startsWith(bytes, "WEBP", 8)) return "image/webp";
  if (n > 1 && startsWith(bytes, "BM")) return "image/bmp";
  // The explicit length 4 is needed because these signatures contain a zero byte, at which a view
  // made from the bare literal would stop.
  if (n > 3 && (startsWith(bytes, std::string_view("II*\0", 4)) || startsWith(bytes, std::string_view("MM\0*", 4))))
    return "image/tiff";
  if (n > 7) {
    // In this family of formats the first four bytes are a box length, "ftyp" follows at offset 4
    // and the main brand at offset 8. A file too short to hold the brand gets no type.
    if (!startsWith(bytes, "ftyp", 4)) return std::nullopt;
    if (n > 11) {
      for (std::string_view brand : {"avif", "avis"})
        if (startsWith(bytes, brand, 8)) return "image/avif";
      for (std::string_view brand : {"heic", "heix", "hevc", "mif1", "msf1", "heif"})
        if (startsWith(bytes, brand, 8)) return "image/heic";
    }
  }
  return std::nullopt;
}

// ---- Pictures ------------------------------------------------------------------------------------------------------

namespace {

// A picture that may live on any host still comes over https, or plain http from this machine.
bool reachableSafely(const std::string& address) {
  const auto parsed = WebAddress::parse(address);
  return parsed && parsed->isWeb() && parsed->isSecureOrThisMachine();
}

}  // namespace

Task<std::optional<Bytes>> BytesClient::fetchImage(std::string key, std::string address, ImageFetch how) {
  if (how.secureHops && !reachableSafely(address)) throw ApiException::network();
  // Where our token never goes there is nothing to renew: a refusal from there is that host's alone.
  if (!core_.sendsCredentialsTo(address)) co_return co_await fetchImageOnce(std::move(key), std::move(address), how);
  // The outer optional tells whether an attempt delivered an outcome, the inner one whether that
  // outcome holds a picture.
  std::optional<std::optional<Bytes>> picture;
  // Key and address are copied into the lambda and again into each call, because the attempt may
  // run a second time.
  auto attempt = [this, &picture, key, address, how] {
    return ApiCore::keepInto(fetchImageOnce(key, address, how), &picture);
  };
  co_await core_.withRepair(std::move(attempt));
  co_return std::move(*picture);
}

Task<std::optional<Bytes>> BytesClient::fetchImageOnce(std::string key, std::string address, ImageFetch how) {
  try {
    std::unique_ptr<ApiRequest> request = co_await core_.transport().open("GET", address);
    // Redirects are followed by hand below, so that the token and identity headers set here do not
    // travel to another host.
    request->setFollowRedirects(false);
    if (core_.sendsCredentialsTo(address)) core_.identify(*request);
    request->header("accept", how.accept);
    if (auto bearer = bearerFor(address)) request->header("authorization", "Bearer " + *bearer);
    // With a kept copy the service may answer 304 instead of sending the picture again.
    if (const KeptImages::Entry* kept = images_.find(key)) request->header("if-none-match", kept->etag);
    std::unique_ptr<ApiResponse> response = co_await request->close();

    // Redirects carry nothing of ours but "accept": a picture may live on another host.
    std::string at = address;
    // A redirect without a location, or one left after the last permitted hop, drops out of the
    // loop and fails the status check below, as it lies outside 200 to 299.
    for (int hop = 0; hop < kMaxRedirects && isRedirectStatus(response->statusCode()); ++hop) {
      std::optional<std::string> location = response->header("location");
      if (!location) break;
      co_await drainIdle(response.get(), core_.clock());
      // Resolved against the current hop and not the first address, since a relative location
      // belongs to the host that sent it.
      std::optional<std::string> next = resolved(at, *location);
      if (!next) throw ApiException::network();
      at = std::move(*next);
      // Checked at each hop, because an https address can redirect to plain http.
      if (how.secureHops && !reachableSafely(at)) throw ApiException::network();
      // Dropped before `request` is replaced, so no response outlives the request it came from.
      response.reset();
      request = co_await core_.transport().open("GET", at);
      request->setFollowRedirects(false);
      request->header("accept", how.accept);
      response = co_await request->close();
    }

    const int status = response->statusCode();
    if (status == 304) {
      co_await drainIdle(response.get(), core_.clock());
      // Looked up again instead of reusing the earlier pointer: another call may have erased the
      // entry during the awaits.
      const KeptImages::Entry* kept = images_.find(key);
      co_return kept ? std::optional<Bytes>(kept->bytes) : std::nullopt;
    }
    // The service says there is no picture, so the kept copy goes too and the next fetch sends no
    // old ETag.
    if (status == 204) {
      co_await drainIdle(response.get(), core_.clock());
      images_.erase(key);
      co_return std::nullopt;
    }
    if (status < 200 || status > 299) {
      // Only the service's own answer is read as its error: another host's body, left unread, says nothing of
      // our account.
      if (!core_.sendsCredentialsTo(at)) throw ApiException::fromBody(status, Json());
      Json body = co_await bodyObject(response.get(), core_.clock());
      throw core_.typed(status, body);
    }
    Bytes bytes;
    try {
      bytes = co_await readAllIdle(response.get(), core_.clock(), how.maxBytes);
    } catch (const AnswerTooLarge&) {
      // The copy kept from before is dropped as well, so it is not offered for revalidation after
      // the picture has outgrown the limit.
      images_.erase(key);
      throw ApiException::pictureTooLarge(status);
    }
    // Without needsBytes an empty body is returned as empty bytes, which differs from the none
    // given for a 204.
    if (how.needsBytes && bytes.empty()) throw ApiException::emptyImage(status);
    // Without an ETag there would be nothing to send as "if-none-match" next time, so such a
    // picture is not kept.
    if (auto etag = response->header("etag")) images_.keep(key, *etag, bytes);
    co_return bytes;
  } catch (...) {
    rethrowTransferFailure();
  }
}

// ---- Uploads -------------------------------------------------------------------------------------------------------

Task<Json> BytesClient::upload(std::string path, std::string fileField, UploadSource source, UploadOptions options) {
  // Chosen once, outside the attempt, so a resend uses the same boundary and hence the same
  // framing.
  const std::string boundary = newBoundary();
  std::optional<Json> answer;
  auto attempt = [this, &answer, address = core_.baseUrl() + path, fileField, source, options, boundary] {
    return ApiCore::keepInto(uploadOnce(address, fileField, source, options, boundary), &answer);
  };
  co_await core_.withRepair(std::move(attempt));
  co_return std::move(*answer);
}

Task<Json> BytesClient::uploadOnce(std::string address, std::string fileField, UploadSource source,
                                   UploadOptions options, std::string boundary) {
  static constexpr std::string_view kLineEnd = "\r\n";
  const std::shared_ptr<TransferControl>& control = options.control;
  if (isCancelled(control)) throw ApiException::cancelled();

  // Each text field is a delimiter line, its header, an empty line and the value. The head ends
  // with the empty line after the file part's headers, so the file's bytes follow it directly.
  std::string head;
  for (const auto& [name, value] : options.fields) {
    head += "--" + boundary + std::string(kLineEnd);
    head += "Content-Disposition: form-data; name=\"" + headerSafe(name) + "\"" + std::string(kLineEnd);
    head += std::string(kLineEnd) + headerSafe(value) + std::string(kLineEnd);
  }
  head += "--" + boundary + std::string(kLineEnd);
  head += "Content-Disposition: form-data; name=\"" + headerSafe(fileField) + "\"; filename=\"" +
          headerSafe(source.name) + "\"" + std::string(kLineEnd);
  head += "Content-Type: " + headerSafe(options.contentType) + std::string(kLineEnd) + std::string(kLineEnd);
  // The leading line break belongs to the closing delimiter, not to the file; the two dashes after
  // the boundary mark the end of the form.
  const std::string tail = std::string(kLineEnd) + "--" + boundary + "--" + std::string(kLineEnd);

  try {
    std::unique_ptr<ApiRequest> request = co_await core_.transport().open("POST", address);
    InFlight inFlight(control, request.get());
    // A cancel that came while the request was being opened found no hook to call, so the flag is
    // looked at again once the hook is in place.
    if (isCancelled(control)) throw ApiException::cancelled();
    if (core_.sendsCredentialsTo(address)) core_.identify(*request);
    request->header("accept", "application/json");
    request->header("accept-encoding", "gzip");
    if (auto bearer = bearerFor(address)) request->header("authorization", "Bearer " + *bearer);
    request->header("content-type", "multipart/form-data; boundary=" + boundary);
    // The length is fixed before any byte is sent, so the reader must deliver exactly sizeBytes. A
    // head of 300 bytes, a file of 1000 and a tail of 48 give 1348.
    request->setContentLength(source.sizeBytes + static_cast<std::int64_t>(head.size() + tail.size()));

    co_await request->add(toBytes(head));
    // Progress counts the file's bytes alone, without head and tail, so it reaches the total with
    // the last chunk.
    progress(control, 0, source.sizeBytes);
    std::unique_ptr<ChunkReader> reader = source.open();
    std::int64_t sent = 0;
    for (;;) {
      Bytes chunk = co_await reader->next();
      if (chunk.empty()) break;
      // Looked at after the read, so a cancel during a slow read keeps this chunk from being sent.
      if (isCancelled(control)) throw ApiException::cancelled();
      sent += static_cast<std::int64_t>(chunk.size());
      co_await request->add(std::move(chunk));
      progress(control, sent, source.sizeBytes);
    }
    co_await request->add(toBytes(tail));
    std::unique_ptr<ApiResponse> response = co_await request->close();
    // Read before the status is judged, because the error is built from the body too.
    Json body = co_await bodyObject(response.get(), core_.clock());
    if (response->statusCode() < 200 || response->statusCode() > 299) throw core_.typed(response->statusCode(), body);
    // A successful answer without a JSON object becomes an empty object, so callers do not have to
    // handle null.
    co_return body.is_object() ? std::move(body) : Json::object();
  } catch (...) {
    rethrowTransferFailure(control);
  }
}

// ---- Downloads -----------------------------------------------------------------------------------------------------

Task<void> BytesClient::download(std::string path, std::map<std::string, std::string> query,
                                 std::shared_ptr<TransferControl> control, ByteSink& sink) {
  std::string address = core_.baseUrl() + path;
  if (!query.empty()) address += "?" + ApiCore::encodeQuery(query);
  // Every attempt writes to the same sink, which must outlive the whole download. The status check
  // in downloadOnce comes before the first write, so a refused attempt leaves it untouched.
  auto attempt = [this, address, control, sink = &sink] { return downloadOnce(address, control, sink); };
  co_await core_.withRepair(std::move(attempt));
}

Task<void> BytesClient::downloadOnce(std::string address, std::shared_ptr<TransferControl> control, ByteSink* sink) {
  if (isCancelled(control)) throw ApiException::cancelled();
  try {
    std::unique_ptr<ApiRequest> request = co_await core_.transport().open("GET", address);
    // Held until the body has ended: a cancel must also stop a body that is still arriving.
    InFlight inFlight(control, request.get());
    if (isCancelled(control)) throw ApiException::cancelled();
    if (core_.sendsCredentialsTo(address)) core_.identify(*request);
    if (auto bearer = bearerFor(address)) request->header("authorization", "Bearer " + *bearer);
    std::unique_ptr<ApiResponse> response = co_await request->close();
    const int status = response->statusCode();
    if (status < 200 || status > 299) {
      Json body = co_await bodyObject(response.get(), core_.clock());
      throw ApiException::fromBody(status, body);
    }
    const std::int64_t length = response->contentLength();
    progress(control, 0, length);
    std::int64_t received = 0;
    for (;;) {
      Bytes chunk = co_await nextChunk(response.get(), core_.clock());
      // Comes before the test for the end, so a cancel during the last read does not let the
      // download finish.
      if (isCancelled(control)) throw ApiException::cancelled();
      if (chunk.empty()) break;
      received += static_cast<std::int64_t>(chunk.size());
      // The next chunk is read after this one is written, so a slow disk holds the network back
      // instead of filling memory.
      co_await sink->write(std::move(chunk));
      progress(control, received, length);
    }
    // A connection that closes early looks like a normal end: 800 bytes of a declared 1000 fail
    // here, before finish() could put a short file in place. A length of -1 skips the test.
    if (length >= 0 && received < length) throw ApiException::network();
    co_await sink->finish();
  } catch (...) {
    rethrowTransferFailure(control);
  }
}

Task<Bytes> BytesClient::invoicePdfBytes(std::string invoiceId) {
  std::optional<Bytes> pdf;
  auto attempt = [this, &pdf, address = core_.baseUrl() + "/v1/billing/invoices/" + pathSegment(invoiceId) + "/pdf"] {
    return ApiCore::keepInto(invoicePdfOnce(address), &pdf);
  };
  co_await core_.withRepair(std::move(attempt));
  // Relies on withRepair returning normally only after an attempt has filled `pdf`.
  co_return std::move(*pdf);
}

Task<Bytes> BytesClient::invoicePdfOnce(std::string address) {
  try {
    std::unique_ptr<ApiRequest> request = co_await core_.transport().open("GET", address);
    if (core_.sendsCredentialsTo(address)) core_.identify(*request);
    request->header("accept", "application/pdf");
    if (auto bearer = bearerFor(address)) request->header("authorization", "Bearer " + *bearer);
    std::unique_ptr<ApiResponse> response = co_await request->close();
    if (response->statusCode() < 200 || response->statusCode() > 299) {
      Json body = co_await bodyObject(response.get(), core_.clock());
      throw core_.typed(response->statusCode(), body);
    }
    // No limit is passed, so the whole document is gathered in memory whatever its size; the idle
    // limit still applies to each chunk.
    co_return co_await readAllIdle(response.get(), core_.clock());
  } catch (...) {
    rethrowTransferFailure();
  }
}

}  // namespace zelvo::api
