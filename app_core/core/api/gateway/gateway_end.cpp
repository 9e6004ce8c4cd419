/*
 * Sorts out why a link ended and picks the sentence the user reads for it. The evidence comes from
 * the socket's close and from an error message received earlier, and either one can be enough.
 * message() asks the predicates in a fixed order, so an end that fits several gets the sentence of
 * the first match.
 */
#include "core/api/gateway/gateway_end.h"

#include <glib.h>

#include <algorithm>

namespace zelvo::api {
namespace {

std::string trimmed(const std::optional<std::string>& text) {
  if (!text) return {};
  auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text->begin(), text->end(), isBlank);
  auto end = std::find_if_not(text->rbegin(), text->rend(), isBlank).base();
  // For an all-blank text, begin stops at the end and end falls back to the start, so the range
  // would be reversed; the comparison gives an empty string instead.
  return begin < end ? std::string(begin, end) : std::string();
}

std::string withCapital(const std::string& text) {
  // The GLib calls below need valid UTF-8, so other text comes back unchanged. An embedded NUL
  // fails this check too, so appending rest as a C string cannot shorten the text.
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gunichar first = g_utf8_get_char(text.c_str());
  char buffer[6];
  int length = g_unichar_to_utf8(g_unichar_toupper(first), buffer);
  const char* rest = g_utf8_next_char(text.c_str());
  return std::string(buffer, static_cast<std::size_t>(length)) + rest;
}

std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool GatewayEnd::replaced() const { return closeCode == 4409 || errorCode == "session_replaced"; }
bool GatewayEnd::inUse() const { return closeCode == 4429 || errorCode == "device_in_use"; }
bool GatewayEnd::maintenance() const {
  return errorCode == "device_maintenance" || closeReason == "device_maintenance";
}
bool GatewayEnd::signedOut() const {
  // Code 4401 alone is not enough: the reason must mention the control plane, in any letter case,
  // and maintenance takes precedence.
  return !maintenance() && closeCode == 4401 && lowered(closeReason).find("control plane") != std::string::npos;
}

std::string GatewayEnd::message() const {
  if (replaced()) return "This phone was opened on another device";
  if (inUse()) {
    std::string text = withCapital(trimmed(errorMessage));
    return text.empty() ? "Someone else is watching this phone right now" : text;
  }
  if (maintenance()) {
    std::string text = trimmed(errorMessage);
    return text.empty() ? "This phone is in maintenance" : text;
  }
  if (signedOut()) return "This stream ended because you were signed out";
  if (closeCode == 1008) return "The connection was sending too much. Try again";
  return "The stream closed";
}

std::string GatewayEnd::toString() const {
  return "GatewayEnd(" + (closeCode ? std::to_string(*closeCode) : std::string("none")) + " \"" + closeReason +
         "\" " + errorCode.value_or("") + (silent ? " silent" : "") + ")";
}

}  // namespace zelvo::api
