/*
 * Sends requests to the service and turns the answers into JSON or an ApiException. request()
 * picks either the repairing path or a single requestOnce(), which builds the address, decides
 * whether credentials may travel, consults the kept answers and runs exchange() under a time
 * limit. exchange() follows redirects and reads the body through textOf(), and decodeBody() shapes
 * the result. The session generation, noted before the send, keeps a late answer out of an ended
 * session's store. CloudPhoneApi joins this core with the area clients.
 */
#include "core/api/cloud_phone_api.h"

#include <brotli/decode.h>
#include <glib.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <utility>

#include "core/api/api_config.h"
#include "core/api/client_identity.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/platform/web_address.h"
#include "core/util/async/with_timeout.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/form_encoding.h"
#include "core/util/trim.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;

// Folds ASCII letters only and ignores the locale, so header values compare the same on every
// system.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

// Puts each remainder in front of the earlier ones: 36 gives "0", then "10". The do-while makes
// zero come out as "0", not as an empty text.
std::string base36(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value > 0);
  return out;
}

// The whole input is handed over at the start, so a decoder that asks for more has met a truncated
// body, and that counts as an error.
Bytes brotliDecoded(const Bytes& input, std::size_t limit) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) throw std::runtime_error("no brotli decoder");
  Bytes output;
  size_t availableIn = input.size();
  const uint8_t* nextIn = input.data();
  for (;;) {
    uint8_t buffer[16384];
    size_t availableOut = sizeof buffer;
    uint8_t* nextOut = buffer;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    // nextOut points just past the last byte written, so only the filled part of the buffer is
    // added. Passing the limit with each chunk bounds a small body that expands enormously.
    appendWithin(output, Bytes(buffer, nextOut), limit);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return output;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    throw std::runtime_error("malformed brotli body");  // an error, or the input ended early
  }
}

}  // namespace

// The transport and the streaming memory are built from clock_ and localStore_, so those two must
// be declared before them: members are initialised in declaration order, whatever the order of
// this list.
ApiCore::ApiCore(Options options)
    : localStore_(options.localStore ? std::move(*options.localStore) : LocalStore::forHost()),
      clock_(options.clock ? *options.clock : appClock()),
      tokenStore_(options.tokens ? std::move(options.tokens) : std::make_unique<InMemoryTokenStore>()),
      transport_(options.transport ? std::move(options.transport) : createTransport(clock_)),
      baseUrl_(options.baseUrl ? ApiConfig::_strip(*options.baseUrl) : ApiConfig::baseUrl()),
      streaming_(std::make_unique<StreamingMemory>(localStore_, clock_)) {
  // A client pointed at another service (a local double) must not reach the configured realtime address.
  if (options.realtimeUrl) {
    realtimeUrl_ = ApiConfig::_strip(*options.realtimeUrl);
  } else if (baseUrl_ == ApiConfig::baseUrl()) {
    realtimeUrl_ = ApiConfig::realtimeUrl();
  } else {
    realtimeUrl_ = ApiConfig::realtimeOf(baseUrl_);
  }
  // The identity has not been loaded from the store yet; loadIdentity sets the user agent again
  // afterwards.
  transport_->setUserAgent(identity_.userAgent());
}

// Defined here, where StreamingMemory is a complete type, as its unique_ptr needs for deletion.
ApiCore::~ApiCore() = default;

// An address that cannot be parsed, on either side, gets no credentials.
bool ApiCore::sendsCredentialsTo(std::string_view address) const {
  auto target = WebAddress::parse(address);
  auto base = WebAddress::parse(baseUrl_);
  return target && base && target->mayCarryCredentialsOf(*base);
}

// Joins the time in microseconds with four random 32-bit numbers. The parts are not padded (each
// number takes one to seven digits), so the length of a key varies.
std::string ApiCore::newIdempotencyKey() {
  static std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::uint64_t> draw(0, 0xFFFFFFFFull);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string key = "idem_" + base36(static_cast<std::uint64_t>(micros));
  for (int i = 0; i < 4; ++i) key += base36(draw(random));
  return key;
}

// The map iterates in key order, so equal queries give equal text. requestOnce relies on this,
// because the query is part of its cache key.
std::string ApiCore::encodeQuery(const std::map<std::string, std::string>& query) {
  return formEncode(std::vector<std::pair<std::string, std::string>>(query.begin(), query.end()));
}

Task<std::string> ApiCore::textOf(ApiResponse& response) {
  try {
    // The size limit applies twice: here to the bytes received, and again to what brotli expands
    // them to.
    Bytes bytes = co_await response.readAll(kMaxJsonAnswerBytes);
    auto encoding = response.header("content-encoding");
    if (encoding && lowered(trimWhitespace(*encoding)) == "br") bytes = brotliDecoded(bytes, kMaxJsonAnswerBytes);
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // g_utf8_validate_len also rejects zero bytes. An empty body skips the check, since its data
    // pointer may be null.
    if (!bytes.empty() && !g_utf8_validate_len(data, bytes.size(), nullptr))
      throw std::runtime_error("the body is not UTF-8");
    co_return std::string(data, bytes.size());
  } catch (const ApiException&) {
    // Must stay ahead of the general handler, which would turn a precise error into a network one.
    throw;
  } catch (const AnswerTooLarge&) {
    throw ApiException::answerTooLarge(response.statusCode());
  } catch (const std::exception&) {
    throw ApiException::network();
  }
}

// Callers get an object or nothing: [1,2] becomes {"items":[1,2]}, while 7 or broken text gives
// nothing.
std::optional<nlohmann::json> ApiCore::decodeBody(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Json value = parseBoundedJson(text);
  if (value.is_object()) return value;
  if (value.is_array()) return Json{{"items", std::move(value)}};
  return std::nullopt;  // a syntax error (discarded) or a scalar
}

// Returns the error for the caller to throw, after telling the callbacks about the two conditions
// that concern the whole app.
ApiException ApiCore::typed(int status, const nlohmann::json& body) {
  ApiException error = ApiException::fromBody(status, body);
  if (callbacks_ && error.isEmailNotVerified()) callbacks_->onEmailNotVerified();
  if (callbacks_ && error.isUpdateRequired()) callbacks_->onUpdateRequired(error);
  return error;
}

void ApiCore::identify(ApiRequest& request) const {
  const std::string& deviceId = identity_.deviceId();
  if (!deviceId.empty()) request.header("X-Device-Id", deviceId);
}

Task<nlohmann::json> ApiCore::request(std::string method, std::string path, RequestOptions options) {
  // A call with its own bearer skips the repair, which would renew the current session and not the
  // token given.
  if (options.auth && options.retryOnUnauthorized && !options.bearer)
    co_return co_await withAuthRepair(std::move(method), std::move(path), std::move(options));
  co_return co_await requestOnce(std::move(method), std::move(path), std::move(options));
}

Task<nlohmann::json> ApiCore::requestOnce(std::string method, std::string path, RequestOptions options) {
  std::string address = baseUrl_ + path;
  if (!options.query.empty()) {
    // Query options replace a query already in the path: "/a?x=1" with y=2 becomes "/a?y=2".
    if (auto mark = address.find('?'); mark != std::string::npos) address.resize(mark);
    address += "?" + encodeQuery(options.query);
  }
  const std::string cacheKey = address.substr(baseUrl_.size());
  // Noted before the first suspension, so a sign-out during the request can be recognised
  // afterwards.
  const std::uint64_t generation = generation_;
  std::optional<std::string> bearer = options.bearer;
  if (!bearer && options.auth && currentTokens_) bearer = currentTokens_->accessToken;
  // The bearer and the device id travel only to the API origin, and never in the clear beyond this machine.
  bool credentials = sendsCredentialsTo(address);
  if (!credentials) bearer.reset();

  // Kept answers belong to no account (the empty text) or to the signed-in account; without an id, nothing is kept.
  std::optional<std::string> account;
  if (options.revalidate && method == "GET") {
    if (!options.auth) {
      account = "";
    } else if (bearer && currentTokens_ && currentTokens_->accountId) {
      account = *currentTokens_->accountId;
    }
  }
  std::optional<KeptAnswer> kept;
  if (account) {
    // Only answers without an account wait for the disk load; restoreSession may have started it
    // already.
    if (account->empty() && !keptAnswers_.loaded()) {
      Future<void> loading = keptAnswers_.loadDisk();
      co_await loading;
    }
    kept = keptAnswers_.read(*account, cacheKey);
    // A fresh kept answer ends the call here without touching the network.
    if (kept && kept->freshAt(clock().now())) co_return decodeBody(kept->body).value_or(Json::object());
  }

  Exchange answer;
  try {
    std::optional<std::string> ifNoneMatch = kept ? std::optional<std::string>(kept->etag) : std::nullopt;
    // One limit covers the redirects and the reading of the body too, because exchange does all of
    // it.
    answer = co_await withTimeout(options.limit, exchange(method, address, credentials, bearer, ifNoneMatch, options),
                                  clock());
  } catch (const ApiException&) {
    throw;
  } catch (const Cancelled& cancelled) {
    // Cancellation by the caller must pass through unchanged; only the time limit's own becomes a
    // network error.
    if (!cancelled.timedOut()) throw;
    debugLog("api", method + " " + path + " no answer in time");
    throw ApiException::network();
  } catch (const std::exception& failure) {
    debugLog("api", method + " " + path + " could not be sent: " + failure.what());
    throw ApiException::network();
  }

  if (account) {
    const Instant now = clock().now();
    // The kept body stands in for the empty 304, and the status becomes 200 so that the check
    // below accepts it. A 304 with nothing kept stays outside 2xx and is thrown.
    if (answer.status == 304 && kept) {
      auto maxAge = answer.cacheControl ? KeptAnswers::maxAgeOf(*answer.cacheControl) : kept->maxAge;
      keptAnswers_.confirmed(*account, cacheKey, now, maxAge);
      answer.status = 200;
      answer.text = kept->body;
    } else if (answer.status >= 200 && answer.status <= 299) {
      std::string etag(trimWhitespace(answer.etag.value_or("")));
      // Without an ETag the answer could not be revalidated later, so an older kept one is dropped
      // too.
      if (etag.empty() || KeptAnswers::noStore(answer.cacheControl)) {
        keptAnswers_.drop(*account, cacheKey);
      } else if (account->empty() || generation_ == generation) {
        // An account's answer that arrives after its session ended is returned but not kept.
        keptAnswers_.keep(*account, cacheKey,
                          KeptAnswer{std::move(etag), answer.text, now, KeptAnswers::maxAgeOf(answer.cacheControl)});
      }
    }
  }

  std::optional<Json> decoded = decodeBody(answer.text);
  // The body is decoded before this check so that the error can carry what the service said; a
  // missing body is passed as null.
  if (answer.status < 200 || answer.status > 299) throw typed(answer.status, decoded ? *decoded : Json());
  co_return decoded ? std::move(*decoded) : Json::object();
}

// options is a reference, so it must outlive this coroutine; requestOnce keeps it in its own frame
// while it waits.
Task<ApiCore::Exchange> ApiCore::exchange(std::string method, std::string address, bool credentials,
                                          std::optional<std::string> bearer, std::optional<std::string> ifNoneMatch,
                                          const RequestOptions& options) {
  // Redirects are followed here, and only within the origin asked: another origin never gets the device id or the
  // bearer, and its answer is never taken for the service's (the redirect answer itself stands).
  const std::optional<WebAddress> origin = WebAddress::parse(address);
  std::string target = address;
  std::unique_ptr<ApiResponse> response;
  for (int hop = 0;; ++hop) {
    std::unique_ptr<ApiRequest> request = co_await transport_->open(method, target);
    // If the transport followed redirects itself, the headers set below could leave the origin
    // before the check in this loop.
    request->setFollowRedirects(false);
    if (credentials) identify(*request);
    request->header("accept", "application/json");
    request->header("accept-encoding", "gzip");
    if (bearer) request->header("authorization", "Bearer " + *bearer);
    if (options.idempotencyKey) request->header("Idempotency-Key", *options.idempotencyKey);
    if (ifNoneMatch) request->header("if-none-match", *ifNoneMatch);
    if (options.body) {
      request->header("content-type", "application/json; charset=utf-8");
      // Runs on each hop: a redirected POST is sent again as a POST with the same body and
      // idempotency key.
      co_await request->add(toBytes(options.body->dump()));
    }
    response = co_await request->close();
    const std::optional<std::string> location = response->header("location");
    if (!isRedirectStatus(response->statusCode()) || !location || hop == kMaxRedirects || !origin) break;
    // Resolved against the current hop, so "c" from /a/b leads to /a/c. The origin check still
    // compares with the first address.
    const std::optional<WebAddress> next = WebAddress::parse(target).value_or(*origin).resolve(*location);
    if (!next || !next->isSameOrigin(*origin)) {
      debugLog("api", method + " " + origin->path() + " was redirected to another origin; not followed");
      break;
    }
    co_await response->drain();
    target = next->text();
  }
  Exchange result;
  result.status = response->statusCode();
  result.etag = response->header("etag");
  result.cacheControl = response->header("cache-control");
  result.text = co_await textOf(*response);
  co_return result;
}

// Sends no bearer and ignores the status. There is no handler here, so a failure reaches the
// caller.
Task<void> ApiCore::openConnection() {
  std::unique_ptr<ApiRequest> request = co_await transport_->open("GET", baseUrl_ + "/healthz");
  if (sendsCredentialsTo(baseUrl_)) identify(*request);
  std::unique_ptr<ApiResponse> response = co_await request->close();
  co_await response->drain();
}

CloudPhoneApi::CloudPhoneApi() : CloudPhoneApi(Options{}) {}

// Every area reaches the road through the core, constructed first; those that send bytes also through BytesClient.
// The casts pick the base the reference binds to (else the deleted copy constructors compete).
CloudPhoneApi::CloudPhoneApi(Options options)
    : ApiCore(std::move(options)),
      BytesClient(static_cast<ApiCore&>(*this)),
      SignInClient(static_cast<ApiCore&>(*this)),
      StreamSessionsClient(static_cast<ApiCore&>(*this)),
      PhonesClient(*this, static_cast<BytesClient&>(*this)),
      FilesClient(*this, static_cast<BytesClient&>(*this)),
      AccountClient(*this, static_cast<BytesClient&>(*this)),
      BillingClient(static_cast<ApiCore&>(*this)),
      SharingClient(static_cast<ApiCore&>(*this)),
      ProxiesClient(static_cast<ApiCore&>(*this)),
      SupportClient(*this, static_cast<BytesClient&>(*this)),
      NoticesClient(static_cast<ApiCore&>(*this)) {}

// Bases are destroyed in reverse order, so the core that the area clients refer to goes last.
CloudPhoneApi::~CloudPhoneApi() = default;

}  // namespace zelvo::api
