/*
 * Builds the short texts of the account page from plain facts and preferences. The functions share
 * no state and read nothing but their arguments, so the caller has to ask again when a fact
 * changes.
 */
#include "core/account/account_summaries.h"

#include <vector>

namespace zelvo::account {

std::string securitySummary(const SecurityFacts& facts) {
  if (facts.loading) return "Loading…";
  std::vector<std::string> parts;
  if (facts.authenticator) parts.emplace_back("Authenticator");
  if (facts.emailCodes) parts.emplace_back("Email codes");
  if (facts.passkeys > 0) parts.push_back(std::to_string(facts.passkeys) + (facts.passkeys == 1 ? " passkey" : " passkeys"));
  if (parts.empty()) return "Password only";
  std::string joined;
  // The separator goes in front of each part but the first: two passkeys and the authenticator
  // give "Authenticator · 2 passkeys".
  for (const std::string& part : parts) joined += (joined.empty() ? "" : " · ") + part;
  return joined;
}

std::string viewerSummary(const models::Preferences& preferences) {
  // A hidden control style decides alone: Back then opens the controls even if the back action is
  // exit.
  const bool backOpensControls = preferences.controlStyle == models::ControlStyle::hidden ||
                                 preferences.backAction != models::BackAction::exit;
  return std::string(models::kControlStyles.labelOf(preferences.controlStyle)) + " · " +
         (backOpensControls ? "Back opens controls" : "Back leaves");
}

std::optional<std::string> supportRepliesLine(int conversations) {
  if (conversations <= 0) return std::nullopt;
  if (conversations == 1) return "1 reply waiting for you";
  return std::to_string(conversations) + " replies waiting for you";
}

std::string rechargePageShown(std::string_view siteOrigin) {
  std::string_view host = siteOrigin;
  if (const auto scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  if (host.starts_with("www.")) host.remove_prefix(4);
  return std::string(host) + "/recharge";
}

}  // namespace zelvo::account
