#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::fakecloud {

// One request as the service received it. Header names are lower-cased; the path is kept percent-encoded as sent,
// and `params` holds the decoded segments that a route template named.
struct Request {
  std::string method;
  std::string path;
  std::string query;  // without "?", empty when none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::map<std::string, std::string> params;

  std::optional<std::string> header(std::string_view name) const;
  // The JSON body, or null when the body is empty or not JSON.
  nlohmann::json json() const;
  // The decoded value of one query parameter.
  std::optional<std::string> queryValue(std::string_view name) const;
  // The token of an "authorization: Bearer …" header.
  std::optional<std::string> bearer() const;
};

enum class BodyEncoding { identity, gzip, brotli };

// What the service answers to one request; routes build it and tests script it.
struct Answer {
  int status = 200;
  std::string body;                // sent as it is, then encoded as `encoding` says
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};
  std::optional<std::string> etag;  // sent as "etag"; a matching "if-none-match" turns the answer into a 304
  BodyEncoding encoding = BodyEncoding::identity;
  bool drop = false;  // close the connection instead of answering (after the delay)
  // Announce the whole body's length, send only this many bytes of it and then nothing more: a stalled transfer.
  std::optional<std::size_t> stallAfter;

  static Answer json(const nlohmann::json& body, int status = 200);
  // The service's error form {"error": {"code", "message", "retryable", "details"}}.
  static Answer error(int status, std::string_view code, std::string_view message, bool retryable = false,
                      const nlohmann::json& details = nullptr);
  static Answer empty(int status);  // no body at all, e.g. a 404 of a route the service does not have
  static Answer dropped();

  Answer& withHeader(std::string name, std::string value);
  Answer& withDelay(std::chrono::milliseconds value);
  Answer& withEtag(std::string value);
  Answer& withEncoding(BodyEncoding value);
  Answer& stalledAfter(std::size_t bytes);
};

// Encoders for scripted answer bodies.
std::string gzipCompress(std::string_view data);
std::string brotliCompress(std::string_view data);

// Percent-decoding of one path segment or query value ("+" is a space only in queries).
std::string percentDecode(std::string_view text, bool plusIsSpace = false);

}  // namespace zelvo::fakecloud
