#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/proxy_records.h"
#include "core/viewer/viewer_proxy_switch.h"

namespace zelvo::proxies {

// What the saved proxies page shows under its title.
enum class ProxiesBody {
  notOffered,  // the not-offered card alone
  spinner,     // the first read is out
  errorAlone,  // the first read failed
  list,        // the buttons and the list
  empty,       // the buttons and the empty card
  error,       // the buttons and the error card
};
// `kept`: whether the service keeps saved proxies (none until the first read answers).
ProxiesBody proxiesBody(std::optional<bool> kept, bool listEmpty, bool loadFailed);
bool showsButtons(ProxiesBody body);

// "1 proxy", "3 proxies".
std::string proxiesCount(std::size_t count);

// The name of a phone of the list, none when the list no longer holds it.
using PhoneNameOf = std::function<std::optional<std::string>(const std::string& phoneId)>;
// "Not in use", "Used by Work", "Used by Work and a phone", "Used by 3 phones".
std::string usedByLine(const std::vector<std::string>& phoneIds, const PhoneNameOf& nameOf);

// "socks5://host:1080".
std::string savedProxyAddress(const models::SavedProxy& proxy);
// A row's second line: the address (only under a name, which then stands as the title) or the scheme alone, then
// who uses it.
std::string savedProxyDetail(const models::SavedProxy& proxy, const std::string& usedBy);
bool isPurchased(const models::SavedProxy& proxy);

// The toast once a saved proxy was changed, by the answers of the phones that use it.
viewer::ProxyToast savedProxyChangedToast(const std::vector<models::ProxyDeviceApply>& phones);

struct DeleteQuestion {
  std::string title;
  std::string message;
};
DeleteQuestion deleteQuestion(const models::SavedProxy& proxy, const std::string& usedBy);

inline constexpr const char* kProxyInUseRetry =
    "Phones started using this proxy just now. Try again to take it off them too.";

}  // namespace zelvo::proxies
