/*
 * Turns facts the caller already holds into the wording and small decisions of the developer,
 * diagnostics, update and codec rows. Apart from tapDeveloperChain, which advances the chain its
 * caller owns, the functions keep no state and work from their arguments alone. Missing data is a
 * normal input: an absent release, latency, check or codec choice selects a fallback text or an
 * empty optional.
 */
#include "core/settings/developer_rules.h"

#include "core/platform/site.h"
#include "core/platform/web_address.h"
#include "core/util/trim.h"

namespace zelvo::settings {

namespace {

// The limit applies between two neighbouring taps, not to the whole chain, so a slow run of seven
// still counts. A gap of exactly 2 s keeps the chain.
constexpr std::chrono::microseconds kDeveloperTapGap{2'000'000};

}  // namespace

// On an unbroken chain taps 1 and 2 leave 6 and 5 to go and stay silent, taps 3 to 5 report 4, 3
// and 2, tap 6 says one more, and tap 7 unlocks.
DeveloperTapStep tapDeveloperChain(DeveloperTapChain& chain, MonotonicTime now) {
  // The gap must be tested before `last` is overwritten below, or it would come out as zero and
  // the chain would never restart.
  if (!chain.last || now - *chain.last > kDeveloperTapGap) chain.count = 0;
  chain.last = now;
  ++chain.count;
  const int remaining = DeveloperTapChain::kTapsToUnlock - chain.count;
  if (remaining <= 0) {
    // Clearing the count makes a further tap the first of a new chain instead of unlocking again.
    chain.count = 0;
    return {.unlock = true};
  }
  if (remaining == 1) return {.toast = std::string("One more tap")};
  if (remaining <= 4) return {.toast = std::to_string(remaining) + " taps from developer settings"};
  return {};
}

std::string addressHost(std::string_view text) {
  const std::optional<WebAddress> address = WebAddress::parse(text);
  // Text that does not parse is shown as it stands, so a mistyped address stays visible instead of
  // turning blank.
  return address ? address->hostAsWritten() : std::string(text);
}

std::string withoutTrailingSlash(std::string_view text) {
  if (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

std::string latencyValue(const std::optional<models::RegionLatency>& latency) {
  if (!latency) return "not yet";
  // A known number wins over `measuring`, so a region being measured again keeps showing its last
  // value; the flag only matters while there is no number.
  if (latency->ms) return std::to_string(*latency->ms) + " ms";
  return latency->measuring ? "…" : "no answer";
}

// Lines are gathered first and joined at the end, so an optional line such as the release one can
// be left out without disturbing the line breaks.
std::string diagnosticsText(const DiagnosticsFacts& facts) {
  std::vector<std::string> lines;
  lines.push_back("Zelvo Cloud " + facts.appVersion);
  lines.push_back("ua=" + facts.userAgent);
  lines.push_back("api=" + withoutTrailingSlash(facts.apiBase));
  lines.push_back("realtime=" + withoutTrailingSlash(facts.realtimeUrl) + " " +
                  (facts.realtimeConnected ? "connected" : "not connected"));
  if (facts.release) {
    lines.push_back("server_min=" + facts.release->minimum + " latest=" + facts.release->latest);
  }
  lines.push_back("push_token=-");
  // The region list decides which lines appear and in what order; a latency stored under a code
  // outside that list is not printed.
  for (const models::Region& region : facts.regions) {
    const auto measured = facts.latency.find(region.code);
    // A region without an entry and an entry without a number both print "-". The end check must
    // come first, since the iterator may not be dereferenced otherwise.
    const bool known = measured != facts.latency.end() && measured->second.ms;
    lines.push_back("latency " + region.code + "=" + (known ? std::to_string(*measured->second.ms) : "-"));
  }
  lines.push_back(std::string("signed_in=") + (facts.signedIn ? "true" : "false") +
                  " live=true devices=" + std::to_string(facts.devices));
  std::string text;
  for (const std::string& line : lines) {
    // The break goes before every line but the first, so the text has no trailing newline.
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::optional<std::string> updateCheckSubtitle(bool checking, const std::optional<models::UpdateCheck>& last,
                                               const std::string& latestVersion) {
  // A running check hides the previous outcome until it finishes.
  if (checking) return "Asking the server…";
  if (!last) return std::nullopt;
  switch (*last) {
    case models::UpdateCheck::available: return "Version " + latestVersion + " is out";
    case models::UpdateCheck::current: return "This is the newest version";
    case models::UpdateCheck::unpublished: return "Nothing published for this platform yet";
    case models::UpdateCheck::unreachable: return "Couldn't reach the server";
  }
  return std::nullopt;
}

std::optional<UpdateOutcomeToast> updateOutcomeToast(models::UpdateCheck outcome) {
  switch (outcome) {
    case models::UpdateCheck::current: return UpdateOutcomeToast{"You are on the newest version", UpdateToastMark::check};
    // No toast here: the outcome means there is a newer version, which updateOffer words instead.
    case models::UpdateCheck::available: return std::nullopt;
    case models::UpdateCheck::unpublished:
      return UpdateOutcomeToast{"No version has been published for this platform yet", UpdateToastMark::clock};
    case models::UpdateCheck::unreachable:
      return UpdateOutcomeToast{"Could not reach the server. Try again in a moment", UpdateToastMark::warning};
  }
  return std::nullopt;
}

UpdateOffer updateOffer(const std::optional<models::AppRelease>& release, std::string_view appVersion) {
  UpdateOffer offer;
  offer.title = "Version " + (release ? release->latest : std::string()) + " is out";
  const std::string message = release ? release->message.value_or("") : "";
  // The trim only serves the test: a message of nothing but blanks counts as missing, while a real
  // one is shown with its own spacing.
  if (!trimWhitespace(message).empty()) {
    offer.message = message;
  } else {
    offer.message = "You have " + std::string(appVersion) +
                    ". Updating takes a moment and everything is exactly where you left it.";
  }
  return offer;
}

std::string updateAddress(const std::optional<models::AppRelease>& release) {
  // No release, a release without an address and a blank address all end up as the empty string,
  // so one test below covers the three.
  const std::string address(trimWhitespace(release ? release->url.value_or("") : ""));
  return address.empty() ? std::string(Site::kOrigin) + "/download" : address;
}

std::string codecRowSubtitle(const std::optional<api::StoredCodecChoice>& stored) {
  if (!stored) return "Chosen the first time a phone opens";
  return "Chosen once for this device, on " + stored->app;
}

std::string codecRecheckToast(const std::optional<api::VideoCodec>& codec) {
  if (!codec) return "Decided the next time a phone opens";
  return "This device asks for " + std::string(api::codecLabel(*codec));
}

}  // namespace zelvo::settings
