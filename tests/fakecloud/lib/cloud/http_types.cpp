/*
 * Reads requests and builds answers for the routes. The request methods work on the raw text at
 * each call and report absent or unusable input as nullopt or null instead of throwing. Answers
 * start from a static factory and are then adjusted through chained setters, which only record
 * what is to be sent. The compressors stand apart from this and throw when encoding fails.
 */
#include "cloud/http_types.h"

#include <brotli/encode.h>
#include <gio/gio.h>

#include <algorithm>
#include <stdexcept>

namespace zelvo::fakecloud {
namespace {

// Changes ASCII letters only, whatever the locale, so other bytes of a header stay as they are.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return out;
}

}  // namespace

// Only the wanted name is lower-cased here, so the stored names must already be lower case. The
// first of several equal headers wins.
std::optional<std::string> Request::header(std::string_view name) const {
  const std::string wanted = lowered(name);
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return std::nullopt;
}

nlohmann::json Request::json() const {
  if (body.empty()) return nullptr;
  // With exceptions turned off, a broken body yields a discarded value, which is turned into null
  // so that callers have one case to test.
  nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
  return value.is_discarded() ? nlohmann::json(nullptr) : value;
}

std::optional<std::string> Request::queryValue(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // Without a further "&" the rest becomes empty and ends the loop; substr(0, npos) has already
    // taken the whole remainder as the pair.
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    const auto eq = pair.find('=');
    const std::string key = percentDecode(pair.substr(0, eq), true);
    // The first match wins. For "a=1&b", asking for "b" gives an empty string, while "c" gives
    // nullopt.
    if (key == name) return eq == std::string_view::npos ? std::string{} : percentDecode(pair.substr(eq + 1), true);
  }
  return std::nullopt;
}

std::optional<std::string> Request::bearer() const {
  const auto value = header("authorization");
  constexpr std::string_view prefix = "Bearer ";
  // The scheme is compared without regard to case, so "bearer abc" gives "abc". A value of just
  // "Bearer " has no token and counts as absent.
  if (!value || value->size() <= prefix.size() || lowered(value->substr(0, prefix.size())) != "bearer ")
    return std::nullopt;
  return value->substr(prefix.size());
}

Answer Answer::json(const nlohmann::json& body, int status) {
  Answer answer;
  answer.status = status;
  answer.body = body.dump();
  return answer;
}

Answer Answer::error(int status, std::string_view code, std::string_view message, bool retryable,
                     const nlohmann::json& details) {
  nlohmann::json error = {{"code", code}, {"message", message}, {"retryable", retryable}};
  // The default null leaves "details" out of the error altogether.
  if (details.is_object()) error["details"] = details;
  return json({{"error", error}}, status);
}

Answer Answer::empty(int status) {
  Answer answer;
  answer.status = status;
  // Clears the JSON content type that a new answer starts with, since there is no body to
  // describe.
  answer.contentType.clear();
  return answer;
}

Answer Answer::dropped() {
  Answer answer;
  answer.drop = true;
  return answer;
}

Answer& Answer::withHeader(std::string name, std::string value) {
  // Adds without looking for the same name, so calling this twice keeps both headers.
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Answer& Answer::withDelay(std::chrono::milliseconds value) {
  delay = value;
  return *this;
}

Answer& Answer::withEtag(std::string value) {
  etag = std::move(value);
  return *this;
}

Answer& Answer::withEncoding(BodyEncoding value) {
  encoding = value;
  return *this;
}

Answer& Answer::stalledAfter(std::size_t bytes) {
  stallAfter = bytes;
  return *this;
}

std::string gzipCompress(std::string_view data) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
  std::string out;
  std::string chunk(64 * 1024, '\0');
  const char* in = data.data();
  gsize left = data.size();
  for (;;) {
    gsize read = 0;
    gsize written = 0;
    GError* error = nullptr;
    // The whole remaining input is offered in each round and marked as the end, so the converter
    // goes on to write the gzip trailer. Output larger than the 64 KiB chunk comes out over
    // several rounds, each moving `in` and `left` on by what was consumed.
    const GConverterResult result =
        g_converter_convert(G_CONVERTER(compressor), in, left, chunk.data(), chunk.size(), G_CONVERTER_INPUT_AT_END,
                            &read, &written, &error);
    if (result == G_CONVERTER_ERROR) {
      // The message is copied before the error that owns it is freed, and the compressor is
      // released before the throw, as nothing else would do it.
      const std::string text = error->message;
      g_error_free(error);
      g_object_unref(compressor);
      throw std::runtime_error("gzip: " + text);
    }
    in += read;
    left -= read;
    out.append(chunk.data(), written);
    if (result == G_CONVERTER_FINISHED) break;
  }
  g_object_unref(compressor);
  return out;
}

std::string brotliCompress(std::string_view data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  // Goes in as the room available and comes back as the bytes written, to which the buffer is then
  // cut.
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli: the body could not be compressed");
  out.resize(size);
  return out;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both hex digits must be present, otherwise the "%" is kept as it is: "%41" gives 4 * 16 + 1
    // = 65, "A", while "%4" and "%zz" stay unchanged. The text is decoded once, so "%2541" ends as
    // "%41".
    if (c == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
      out.push_back(static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace zelvo::fakecloud
