#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/proxy_records.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/listenable.h"
#include "core/viewer/viewer_panel.h"

namespace zelvo {
class ProxiesStore;
}

namespace zelvo::viewer {

// The toast that ends a change of a phone's proxy.
struct ProxyToast {
  std::string text;
  bool warning = false;  // the alert icon and warning accent; else the check and success accent
  bool operator==(const ProxyToast&) const = default;
};
ProxyToast proxySavedToast(const models::ProxySaveResult& result);
ProxyToast proxyOffToast(const models::ProxySaveResult& result, std::string_view verb = "Removed");

// The question before a proxy is removed to turn it off (the service has no enable switch).
struct ProxyOffQuestion {
  std::string message;
  bool destructive = false;
};
ProxyOffQuestion proxyOffQuestion(const models::DeviceProxy& proxy);

// The viewer's switch for the phone's proxy: reads it, turns it off (by the service's switch, or by removing it
// after remembering it on this computer) and back on (by the switch, from the remembered entry, from a saved proxy
// picked in a sheet, or through the phone's proxy page). What needs a window comes through `Asks`.
class ViewerProxySwitch : public Listenable {
 public:
  static constexpr std::string_view kSetUp = "set_up";
  struct Asks {
    std::function<Task<bool>(ProxyOffQuestion question)> confirmOff;
    // A saved proxy's id, `kSetUp`, or none when the sheet closed.
    std::function<Task<std::optional<std::string>>(std::vector<models::SavedProxy> saved)> pick;
    // Opens the phone's proxy page and finishes when it closed.
    std::function<Task<void>(std::optional<models::RememberedProxy> restore)> openPage;
    std::function<void(const ProxyToast& toast)> toast;
  };

  ViewerProxySwitch(ProxiesStore& store, std::string deviceId, Asks asks);
  ~ViewerProxySwitch();

  // Reads the phone's proxy unless a read or a switch is under way.
  [[nodiscard]] Task<void> refresh();
  // The panel's proxy control.
  [[nodiscard]] Task<void> toggle();
  void dispose();

  const std::optional<models::DeviceProxy>& proxy() const { return proxy_; }
  bool loaded() const { return loaded_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  bool unsupported() const { return unsupported_; }
  bool hasRemembered() const { return hasRemembered_; }
  // Nothing to turn on: no proxy, none remembered and no saved proxies.
  bool notSetUp() const;
  ProxySwitchLook look() const;

 private:
  void changed();
  Task<void> read();
  Task<void> resume();
  Task<void> turnOff(models::DeviceProxy proxy);
  Task<void> turnOn();
  Task<void> applySaved(std::string id, std::vector<std::string> bypass);
  Task<void> openPage(std::optional<models::RememberedProxy> restore);

  ProxiesStore& store_;
  std::string deviceId_;
  Asks asks_;
  std::optional<models::DeviceProxy> proxy_;
  bool loaded_ = false;
  bool loading_ = false;
  bool busy_ = false;
  bool unsupported_ = false;
  bool hasRemembered_ = false;
  bool disposed_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
