/*
 * Runs a scriptable HTTP and WebSocket service on a loopback port, on top of a libsoup server. A
 * request is copied into a plain record and logged, then answered from the newest matching script
 * or, failing that, from the routes. Upgrade requests skip both and are left to the realtime hub
 * or refused. The chosen answer goes out at once or waits paused in a list until its timer or a
 * manual release sends it; both ways end in the same finishing step, which settles status, headers
 * and body. Scripts, routes, the request log and the held answers are plain members without
 * locking, so everything is expected to run on one main context.
 */
#include "cloud/fake_cloud.h"

#include "cloud/api_routes.h"
#include "cloud/seed.h"

#include <algorithm>
#include <stdexcept>

namespace zelvo::fakecloud {
namespace {

// Bounds the request log: once it is exceeded, the oldest entry goes for each new one.
constexpr size_t kKeptRequests = 1000;

// Splits at every slash and keeps empty parts: "/v1/" gives "", "v1" and "", so a trailing slash
// changes the count and matters to matchPath. The views point into the argument, which must
// outlive them.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // Using <= lets a path that ends in a slash yield its last, empty segment, and an empty path
  // yield one empty segment.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    out.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// Walks the comma-separated list of an If-None-Match header, trimming blanks around each entry.
// Tags are compared byte for byte with their quotes, so the list "a", "b" matches the etag "b",
// and a lone * matches any etag.
bool etagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  size_t start = 0;
  while (start <= ifNoneMatch.size()) {
    const size_t comma = ifNoneMatch.find(',', start);
    std::string_view one = ifNoneMatch.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                      : comma - start);
    while (!one.empty() && g_ascii_isspace(one.front())) one.remove_prefix(1);
    while (!one.empty() && g_ascii_isspace(one.back())) one.remove_suffix(1);
    if (one == "*" || one == etag) return true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

bool isUpgrade(const Request& request) {
  const auto upgrade = request.header("upgrade");
  return upgrade && g_ascii_strcasecmp(upgrade->c_str(), "websocket") == 0;
}

}  // namespace

// Compares segment by segment. Literal parts must equal the raw, still encoded text; a braced part
// takes any non-empty segment and decodes it, so "/v1/devices/{phone}" against "/v1/devices/a%2Fb"
// gives phone = "a/b".
bool matchPath(std::string_view pathTemplate, std::string_view path, std::map<std::string, std::string>* params) {
  const auto wanted = segments(pathTemplate);
  const auto given = segments(path);
  if (wanted.size() != given.size()) return false;
  // Collected apart so that a mismatch halfway leaves the caller's map as it was; answerFor and
  // routedAnswer try one template after another on the same map. A match replaces the whole map,
  // old entries included.
  std::map<std::string, std::string> found;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const std::string_view part = wanted[i];
    if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
      if (given[i].empty()) return false;
      found[std::string(part.substr(1, part.size() - 2))] = percentDecode(given[i]);
    } else if (part != given[i]) {
      return false;
    }
  }
  if (params) *params = std::move(found);
  return true;
}

// An answer waiting out its scripted delay, with the paused message it belongs to.
struct FakeCloud::Pending {
  // Holds a reference of its own, so the message outlives the libsoup handler that received it.
  GPtr<SoupServerMessage> message;
  Request request;
  Answer answer;
  Timer timer;
  gulong finishedHandler = 0;
  bool finished = false;  // the client went away meanwhile

  ~Pending() {
    // The handler carries a raw pointer to this object, so it must be gone before the memory is.
    // The message is still referenced here, as members are destroyed after this body.
    if (finishedHandler) g_signal_handler_disconnect(message.get(), finishedHandler);
  }
};

FakeCloud::FakeCloud() : FakeCloud(Options{}) {}

FakeCloud::FakeCloud(Options options) : options_(options) {
  // Raw paths keep an encoded "/" inside a segment ("a%2Fb") from splitting it.
  server_ = GPtr<SoupServer>(static_cast<SoupServer*>(
      g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, "server-header", "fakecloud", nullptr)));
  realtime_.attach(server_.get());
  // One handler for everything; "/v1" is registered again so that plain requests under it reach it rather than
  // the realtime socket's upgrade handling.
  soup_server_add_handler(server_.get(), "/", &FakeCloud::onRequest, this, nullptr);
  soup_server_add_handler(server_.get(), "/v1", &FakeCloud::onRequest, this, nullptr);

  GError* error = nullptr;
  if (!soup_server_listen_local(server_.get(), options_.port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    // The text belongs to the error, so it is copied before the error is freed.
    const std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("fakecloud: cannot listen on 127.0.0.1: " + text);
  }
  // With port 0 the system chooses, so the real port is known only after listening; origin() and
  // the websocket addresses depend on it.
  GSList* uris = soup_server_get_uris(server_.get());
  if (uris) port_ = static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  installApiRoutes(*this);
  if (options_.seedDemo) seedDemo(accounts_, phones_);
}

FakeCloud::~FakeCloud() {
  // Answers still held are discarded unsent.
  pending_.clear();
  // Others may hold the server a little longer; none of its handlers may reach this object then.
  soup_server_remove_handler(server_.get(), "/v1");
  soup_server_remove_handler(server_.get(), "/");
  soup_server_disconnect(server_.get());
}

std::string FakeCloud::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string FakeCloud::realtimeUrl() const { return websocketBase() + "/v1"; }
std::string FakeCloud::websocketBase() const { return "ws://127.0.0.1:" + std::to_string(port_); }

void FakeCloud::route(std::string method, std::string pathTemplate, Responder responder) {
  routes_.push_back({std::move(method), std::move(pathTemplate), std::move(responder), 0});
}

void FakeCloud::script(std::string method, std::string pathTemplate, Answer answer, int times) {
  // Wraps the fixed answer in a responder, so both kinds of script share one list; each use
  // returns a fresh copy.
  script(std::move(method), std::move(pathTemplate), [answer = std::move(answer)](const Request&) { return answer; },
         times);
}

void FakeCloud::script(std::string method, std::string pathTemplate, Responder responder, int times) {
  scripts_.push_back({std::move(method), std::move(pathTemplate), std::move(responder), times});
}

void FakeCloud::clearScripts() { scripts_.clear(); }

// Matches on the path alone, as the query is stored apart. The result holds copies, which stay
// valid when the log drops its oldest entries.
std::vector<Request> FakeCloud::requestsTo(std::string_view method, std::string_view pathTemplate) const {
  std::vector<Request> out;
  for (const Request& request : requests_)
    if (request.method == method && matchPath(pathTemplate, request.path, nullptr)) out.push_back(request);
  return out;
}

// Yields the account for a valid token and a 401 otherwise. A missing token and an unknown one get
// the same message; only an expired one is told apart.
std::variant<std::string, Answer> FakeCloud::authorize(const Request& request) const {
  const auto token = request.bearer();
  if (!token) return Answer::error(401, "unauthorized", "Sign in to continue.");
  switch (accounts_.check(*token)) {
    case TokenState::valid:
      return *accounts_.accountOf(*token);
    case TokenState::expired:
      return Answer::error(401, "unauthorized", "Your session expired. Sign in again.");
    case TokenState::unknown:
      break;
  }
  return Answer::error(401, "unauthorized", "Sign in to continue.");
}

// The path and query arguments are ignored because handle reads them from the message's URI.
void FakeCloud::onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
  static_cast<FakeCloud*>(self)->handle(message);
}

void FakeCloud::handle(SoupServerMessage* message) {
  Request request;
  request.method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  request.path = g_uri_get_path(uri);
  // The query is null when the URL has none, and a std::string cannot be built from null.
  request.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    // Header names arrive in any case; the lookups here ask for lower-case names such as
    // "if-none-match". A repeated header stays as separate entries.
    std::string lowered(name);
    std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    request.headers.emplace_back(std::move(lowered), value);
  }
  if (GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message))) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    request.body.assign(data ? data : "", size);
    g_bytes_unref(body);
  }
  // Logged before any answer is chosen, so refused upgrades, dropped connections and held answers
  // show up too. Path parameters are filled in later, on the local request only, so the logged
  // copy lacks them.
  requests_.push_back(request);
  if (requests_.size() > kKeptRequests) requests_.pop_front();

  if (isUpgrade(request)) {
    // Leaving the status unset lets the realtime socket take the upgrade; a scripted refusal answers instead.
    if (request.path != "/v1")
      deliver(message, request, Answer::empty(404));
    else if (const auto refused = realtime_.refusedStatus())
      deliver(message, request, Answer::error(*refused, "refused", "The realtime socket is not available."));
    return;
  }
  Answer answer = answerFor(request);
  deliver(message, request, std::move(answer));
}

Answer FakeCloud::answerFor(Request& request) {
  // Scripts are appended, so walking backwards tries the newest first.
  for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
    if (it->method != request.method || !matchPath(it->pathTemplate, request.path, &request.params)) continue;
    Responder responder = it->responder;  // the script may be forgotten below
    // A count of 2 drops to 1 on the first use and to 0 on the second, which erases the script; a
    // count that starts at 0 is never touched. A reverse iterator's base() is one element further
    // on, hence the std::next to hit the script itself.
    if (it->timesLeft > 0 && --it->timesLeft == 0) scripts_.erase(std::next(it).base());
    return responder(request);
  }
  return routedAnswer(request);
}

// Works on a copy, so a scripted responder can pass on its const request and get parameters named
// by the route's template. Routes are tried in the order they were added, and the first match
// wins.
Answer FakeCloud::routedAnswer(const Request& request) {
  Request matched = request;
  for (const Rule& rule : routes_)
    if (rule.method == matched.method && matchPath(rule.pathTemplate, matched.path, &matched.params))
      return rule.responder(matched);
  // A route the service does not have: 404 without an error body.
  return Answer::empty(404);
}

// The status set here is provisional: finish sets it again and may turn it into a 304.
void FakeCloud::deliver(SoupServerMessage* message, const Request& request, Answer answer) {
  // A status set now keeps libsoup from treating the request as a WebSocket handshake while it waits.
  soup_server_message_set_status(message, answer.status > 0 ? static_cast<guint>(answer.status) : 500, nullptr);
  if (answer.delay.count() <= 0) {
    finish(message, request, answer);
    return;
  }
  auto pending = std::make_unique<Pending>();
  pending->message = gRef(message);
  pending->request = request;
  pending->answer = std::move(answer);
  pending->finishedHandler = g_signal_connect_swapped(
      message, "finished", G_CALLBACK(+[](gpointer data) { static_cast<Pending*>(data)->finished = true; }),
      pending.get());
  // The unique_ptr moves into the list below, but the object stays at its address, so the timer
  // and the signal handler can keep this raw pointer.
  Pending* held = pending.get();
  pending->timer = clock_->startTimer(held->answer.delay, [this, held] { release(held); });
  // Without the pause libsoup would send the response as soon as the request handler returns.
  soup_server_message_pause(message);
  pending_.push_back(std::move(pending));
}

// An entry whose client has left stays in the list until its timer fires or it is released, but is
// not counted.
std::size_t FakeCloud::heldAnswers() const {
  return static_cast<std::size_t>(std::ranges::count_if(pending_, [](const auto& p) { return !p->finished; }));
}

void FakeCloud::releaseHeld() {
  while (!pending_.empty()) release(pending_.front().get());
}

// The pointer must still be in the list, as the search result is used unchecked. The entry is
// taken out before the answer is finished, so an observer called from there no longer sees it as
// held. If the client has left, nothing is sent or observed.
void FakeCloud::release(Pending* pending) {
  const auto it = std::ranges::find_if(pending_, [&](const auto& p) { return p.get() == pending; });
  std::unique_ptr<Pending> owned = std::move(*it);
  pending_.erase(it);
  if (!owned->finished) {
    SoupServerMessage* message = owned->message.get();
    finish(message, owned->request, owned->answer);
    // A dropped answer has had its connection taken away, so there is nothing left to resume.
    if (!owned->answer.drop) soup_server_message_unpause(message);
  }
}

namespace {

// Writes a generated body one piece at a time: the next piece is added only once the last one went out, and pieces
// written are dropped, so a body of gigabytes costs one piece of memory.
struct GeneratedBody {
  static constexpr std::size_t kPiece = 256 * 1024;
  // Bytes not yet appended. For 600 KiB the pieces are 256, 256 and 88 KiB; the next call finds 0
  // left and completes the body.
  std::size_t left = 0;
  std::string piece;

  void add(SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    if (left == 0) {
      soup_message_body_complete(body);
      return;
    }
    const std::size_t size = std::min(left, kPiece);
    left -= size;
    soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), size);
  }
  // The last piece went out: the next one, and the writer goes on.
  static void next(SoupServerMessage* message, gpointer data) {
    static_cast<GeneratedBody*>(data)->add(message);
    soup_server_message_unpause(message);
  }
};

}  // namespace

void FakeCloud::streamGenerated(SoupServerMessage* message, const Answer& answer) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
  if (answer.withoutLength) {
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  } else {
    soup_message_headers_set_content_length(headers, static_cast<goffset>(answer.generatedBytes));
  }
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  // Without this libsoup would keep every written piece until the response ends.
  soup_message_body_set_accumulate(body, FALSE);
  // Owned by the message's signal handlers from here on: "finished" deletes it, whether the body
  // was fully written or the client left early.
  auto* generated = new GeneratedBody{answer.generatedBytes, std::string(GeneratedBody::kPiece, 'z')};
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(&GeneratedBody::next), generated);
  g_signal_connect_swapped(message, "finished", G_CALLBACK(+[](gpointer data) {
                             delete static_cast<GeneratedBody*>(data);
                           }),
                           generated);
  // The first piece has to be added by hand, since "wrote-chunk" fires only after something was
  // written.
  generated->add(message);
}

void FakeCloud::finish(SoupServerMessage* message, const Request& request, const Answer& answer) {
  // Headers and status are skipped altogether: the observer is told, then the connection is taken
  // from libsoup and closed, so the client gets no response.
  if (answer.drop) {
    if (observer_) observer_(request, answer);
    if (GIOStream* stream = soup_server_message_steal_connection(message)) {
      g_io_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
    }
    return;
  }
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());

  int status = answer.status;
  if (answer.etag) {
    soup_message_headers_replace(headers, "etag", answer.etag->c_str());
    const auto ifNoneMatch = request.header("if-none-match");
    // Only a success can become "not modified": a 200 with a listed etag turns into 304, while a
    // 404 with the same etag stays 404.
    if (status >= 200 && status < 300 && ifNoneMatch && etagMatches(*ifNoneMatch, *answer.etag)) status = 304;
  }
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  if (observer_) {
    // The observer gets the status really sent, such as the 304, rather than the scripted one.
    Answer sent = answer;
    sent.status = status;
    observer_(request, sent);
  }
  if (status == 304 || status == 204) return;
  // A generated body takes precedence over a literal one, and the encoding, content type and stall
  // settings do not apply to it.
  if (answer.generatedBytes > 0) {
    streamGenerated(message, answer);
    return;
  }
  if (answer.body.empty()) return;

  std::string body;
  switch (answer.encoding) {
    case BodyEncoding::identity:
      body = answer.body;
      break;
    case BodyEncoding::gzip:
      body = gzipCompress(answer.body);
      soup_message_headers_replace(headers, "content-encoding", "gzip");
      break;
    case BodyEncoding::brotli:
      body = brotliCompress(answer.body);
      soup_message_headers_replace(headers, "content-encoding", "br");
      break;
  }
  const char* type = answer.contentType.empty() ? "application/octet-stream" : answer.contentType.c_str();
  // Counted after compression: with 1000 encoded bytes and a stall after 100, the head announces
  // 1000 and 100 are sent. A stall point at or past the end has no effect.
  if (answer.stallAfter && *answer.stallAfter < body.size()) {
    // The head announces every byte, the body stops short and stays open: libsoup waits for more that never comes.
    soup_message_headers_set_content_type(headers, type, nullptr);
    soup_message_headers_set_content_length(headers, static_cast<goffset>(body.size()));
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, body.data(),
                             *answer.stallAfter);
    return;
  }
  if (answer.withoutLength) {
    soup_message_headers_set_content_type(headers, type, nullptr);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* sent = soup_server_message_get_response_body(message);
    soup_message_body_append(sent, SOUP_MEMORY_COPY, body.data(), body.size());
    // A chunked response has no announced length, so completing the body is what tells the client
    // that it ended.
    soup_message_body_complete(sent);
    return;
  }
  soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

}  // namespace zelvo::fakecloud
