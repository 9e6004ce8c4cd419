#include "core/platform/launcher.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/platform/desktop_opener.h"
#include "core/platform/host.h"
#include "core/platform/web_address.h"
#include "core/util/ascii_text.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"

namespace zelvo {
namespace {

// What a mail program shows the writer before anything is sent. "attach" (and the like) could put one of the
// writer's files into the mail without a word, so every other field is dropped.
constexpr std::array<std::string_view, 5> kMailFields{"to", "cc", "bcc", "subject", "body"};

bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<std::string> percentDecoded(std::string_view text) {
  const std::string encoded(text);
  std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(encoded.c_str(), nullptr), &g_free);
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

// Recipients only: a mail program that decodes "%3F", "&" or ";" in them before splitting off the fields would
// read what follows as one ("a@b.example%3Fattach=…"); a "%" left after decoding is such a mark encoded twice.
bool plainRecipients(std::string_view text) {
  const std::optional<std::string> decoded = percentDecoded(text);
  return decoded && decoded->find_first_of("?&;%") == std::string::npos;
}

bool keptMailField(std::string_view field) {
  const std::size_t equals = field.find('=');
  const std::optional<std::string> name = percentDecoded(field.substr(0, equals));
  if (!name) return false;
  const std::string key = asciiLower(*name);
  if (std::find(kMailFields.begin(), kMailFields.end(), key) == kMailFields.end()) return false;
  const bool recipients = key == "to" || key == "cc" || key == "bcc";
  return !recipients || equals == std::string_view::npos || plainRecipients(field.substr(equals + 1));
}

// The mail address with only the fields a writer sees; none when nothing is left to write to or about, or when the
// recipients hide a field.
std::optional<std::string> mailAddress(std::string_view address) {
  const std::size_t mark = address.find('?');
  std::string kept(address.substr(0, mark));
  if (!plainRecipients(std::string_view(kept).substr(std::string_view("mailto:").size()))) return std::nullopt;
  if (mark != std::string_view::npos) {
    std::string fields;
    std::string_view rest = address.substr(mark + 1);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string_view field = rest.substr(0, amp);
      if (!field.empty() && keptMailField(field)) fields += (fields.empty() ? "" : "&") + std::string(field);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    if (!fields.empty()) kept += "?" + fields;
  }
  if (kept.size() <= std::string_view("mailto:").size()) return std::nullopt;
  return kept;
}

}  // namespace

std::optional<std::string> Launcher::launchable(std::string_view address) {
  std::string candidate(trimWhitespace(address));
  if (candidate.empty() || candidate.front() == '-' || hasControl(candidate)) {
    return std::nullopt;
  }
  auto colon = candidate.find(':');
  if (colon == std::string::npos) {
    return std::nullopt;
  }
  const std::string scheme = asciiLower(std::string_view(candidate).substr(0, colon));
  if (scheme == "mailto") {
    return mailAddress("mailto:" + candidate.substr(colon + 1));
  }
  std::optional<WebAddress> web = WebAddress::parse(candidate);
  if (!web || !web->isWeb() || !web->isSecureOrThisMachine()) {
    return std::nullopt;
  }
  return candidate;
}

std::string Launcher::forLog(std::string_view address) {
  return std::string(address.substr(0, address.find_first_of("?#")));
}

Task<bool> Launcher::open(std::string address) {
  if (Host::underTest() || trimWhitespace(address).empty()) {
    co_return false;
  }
  auto target = launchable(address);
  if (!target) {
    debugLog("launcher", "refused " + forLog(trimWhitespace(address)));
    co_return false;
  }
  OpenOutcome outcome;
  try {
    outcome = co_await openOnDesktop(*target);
  } catch (const std::exception& failed) {
    outcome.error = failed.what();
  }
  if (!outcome.opened) {
    debugLog("launcher", "could not open " + forLog(*target) + " (" + outcome.error + ")");
  }
  co_return outcome.opened;
}

Task<bool> Launcher::openInApp(std::string address) { return open(std::move(address)); }

Task<bool> Launcher::openToReturn(std::string address) { return open(std::move(address)); }

}  // namespace zelvo
