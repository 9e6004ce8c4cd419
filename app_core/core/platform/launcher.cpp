#include "core/platform/launcher.h"

#include <glib.h>

#include <array>
#include <memory>
#include <utility>

#include "core/platform/desktop_opener.h"
#include "core/platform/host.h"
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

void answer(const Launcher::Done& done, bool opened) {
  if (done) done(opened);
}

void logLine(const std::string& line) { g_printerr("%s\n", line.c_str()); }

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

void Launcher::open(std::string_view address, Done done) {
  if (Host::underTest() || trimWhitespace(address).empty()) {
    answer(done, false);
    return;
  }
  auto target = launchable(address);
  if (!target) {
    logLine("launcher: refused " + forLog(trimWhitespace(address)));
    answer(done, false);
    return;
  }
  openOnDesktop(*target, [done = std::move(done), shown = forLog(*target)](OpenOutcome outcome) {
    if (!outcome.opened) {
      logLine("launcher: could not open " + shown + " (" + outcome.error + ")");
    }
    answer(done, outcome.opened);
  });
}

void Launcher::openInApp(std::string_view address, Done done) { open(address, std::move(done)); }

void Launcher::openToReturn(std::string_view address, Done done) { open(address, std::move(done)); }

}  // namespace zelvo
