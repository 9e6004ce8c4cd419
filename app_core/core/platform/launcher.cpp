#include "core/platform/launcher.h"

#include <glib.h>

#include <array>
#include <memory>
#include <utility>

#include "core/platform/desktop_opener.h"
#include "core/platform/host.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"

namespace zelvo {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = g_ascii_tolower(c);
  return out;
}

// The host of a hierarchical address, lower-cased; none when it does not parse.
std::optional<std::string> hostOf(const std::string& address) {
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                    &g_uri_unref);
  if (!uri || g_uri_get_host(uri.get()) == nullptr) {
    return std::nullopt;
  }
  return lowered(g_uri_get_host(uri.get()));
}

bool isLoopbackHost(std::string_view host) {
  constexpr std::array<std::string_view, 3> kLoopback{"127.0.0.1", "localhost", "::1"};
  for (auto name : kLoopback) {
    if (host == name) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> Launcher::launchable(std::string_view address) {
  std::string candidate(trimWhitespace(address));
  if (candidate.empty() || candidate.front() == '-') {
    return std::nullopt;
  }
  auto colon = candidate.find(':');
  if (colon == std::string::npos) {
    return std::nullopt;
  }
  auto scheme = lowered(std::string_view(candidate).substr(0, colon));
  if (scheme == "mailto") {
    return colon + 1 < candidate.size() ? std::optional(candidate) : std::nullopt;
  }
  if (scheme != "https" && scheme != "http") {
    return std::nullopt;
  }
  auto host = hostOf(candidate);
  if (!host || host->empty() || (scheme == "http" && !isLoopbackHost(*host))) {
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
  } catch (const Cancelled&) {
    throw;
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
