/*
 * Decides what the saved proxies page shows and words its rows, toast and delete question.
 * usedByLine makes the line that tells who uses a proxy, asking the caller's lookup for the names.
 * savedProxyDetail and deleteQuestion take such a line as ready text and build around it.
 */
#include "core/proxies/saved_proxy_words.h"

#include <algorithm>

namespace zelvo::proxies {

ProxiesBody proxiesBody(std::optional<bool> kept, bool listEmpty, bool loadFailed) {
  // True only for a known false. An unset value must get past this line, since it means that no
  // read has answered yet.
  if (kept == false) return ProxiesBody::notOffered;
  // A failed read with proxies listed keeps the list.
  if (!listEmpty) return ProxiesBody::list;
  // The list is empty from here on, so an unset `kept` leaves only the two faces without buttons.
  if (!kept) return loadFailed ? ProxiesBody::errorAlone : ProxiesBody::spinner;
  return loadFailed ? ProxiesBody::error : ProxiesBody::empty;
}

bool showsButtons(ProxiesBody body) {
  return body == ProxiesBody::list || body == ProxiesBody::empty || body == ProxiesBody::error;
}

std::string proxiesCount(std::size_t count) {
  return count == 1 ? "1 proxy" : std::to_string(count) + " proxies";
}

// The lookup runs for one or two phones only; from three on the line gives just the number. An id
// the lookup has no name for reads "a phone".
std::string usedByLine(const std::vector<std::string>& phoneIds, const PhoneNameOf& nameOf) {
  auto name = [&nameOf](const std::string& id) { return nameOf(id).value_or("a phone"); };
  switch (phoneIds.size()) {
    case 0: return "Not in use";
    case 1: return "Used by " + name(phoneIds[0]);
    case 2: return "Used by " + name(phoneIds[0]) + " and " + name(phoneIds[1]);
    default: return "Used by " + std::to_string(phoneIds.size()) + " phones";
  }
}

std::string savedProxyDetail(const models::SavedProxy& proxy, const std::string& usedBy) {
  return (proxy.name.empty() ? proxy.scheme : savedProxyAddress(proxy)) + " · " + usedBy;
}

std::string savedProxyAddress(const models::SavedProxy& proxy) {
  return proxy.scheme + "://" + proxy.host + ":" + std::to_string(proxy.port);
}

bool isPurchased(const models::SavedProxy& proxy) { return proxy.source == "purchased"; }

viewer::ProxyToast savedProxyChangedToast(const std::vector<models::ProxyDeviceApply>& phones) {
  const auto refused = std::count_if(phones.begin(), phones.end(),
                                     [](const models::ProxyDeviceApply& phone) { return phone.applyError.has_value(); });
  // One refusal outweighs any number of phones that took the change, so this is tested before the
  // plain counts.
  if (refused > 0) {
    return {"Saved, but " + std::to_string(refused) + " of the phones using it rejected the change", true};
  }
  switch (phones.size()) {
    case 0: return {"Proxy saved"};
    case 1: return {"Saved, and the phone using it follows"};
    default: return {"Saved, and the " + std::to_string(phones.size()) + " phones using it follow"};
  }
}

DeleteQuestion deleteQuestion(const models::SavedProxy& proxy, const std::string& usedBy) {
  const std::size_t users = proxy.deviceIds.size();
  std::string message = "It is removed from your saved proxies.";
  if (users > 0) {
    // With one user and `usedBy` as "Used by Work" this reads "Used by Work. That phone goes back
    // to a direct connection." The number comes from deviceIds, so `usedBy` has to describe those
    // same phones.
    message = usedBy + ". " + (users == 1 ? "That phone goes" : "Those phones go") + " back to a direct connection.";
  }
  return {"Delete " + proxy.label() + "?", std::move(message)};
}

}  // namespace zelvo::proxies
