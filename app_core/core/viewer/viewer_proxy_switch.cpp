/*
 * Runs the viewer's proxy control as a small state machine over the proxies store. read() loads
 * the state, and toggle() then picks one of three ways: turn off an enabled proxy, resume a
 * disabled one, or find one to turn on. The flags loading_ and busy_ keep reads and switches from
 * overlapping, and changed() tells listeners after each step. Since the object can be destroyed
 * while a call is waiting, the coroutines check an alive watch before they touch members again.
 */
#include "core/viewer/viewer_proxy_switch.h"

#include <exception>

#include "core/api/api_exception.h"
#include "core/state/proxies_store.h"

namespace zelvo::viewer {

ProxyToast proxySavedToast(const models::ProxySaveResult& result) {
  // The error is tested first because a result can carry one whatever `applied` says. An unset
  // `applied` counts as not applied yet.
  if (result.applyError) return {"Saved, but the phone rejected it: " + *result.applyError, true};
  if (result.applied == true) return {"Proxy in use", false};
  return {"Saved. It applies the next time this phone starts", false};
}

ProxyToast proxyOffToast(const models::ProxySaveResult& result, std::string_view verb) {
  const std::string said(verb);
  if (result.applied == true) return {"Direct connection", false};
  // `applied` has three states: true, false and unset. False with an error means the phone still
  // uses the proxy, false alone means it waits for the next start, and unset falls through to the
  // plain wording.
  if (result.applied == false && result.applyError) {
    return {said + " here, but the phone is still routing through it. Restart it to stop.", true};
  }
  if (result.applied == false) return {said + ". It applies the next time this phone starts", false};
  return {verb == "Removed" ? "Proxy removed" : "Proxy off", false};
}

ProxyOffQuestion proxyOffQuestion(const models::DeviceProxy& proxy) {
  // A proxy with a saved id can be applied again by that id; one typed in by hand with a password
  // cannot, so only that case is marked destructive.
  if (!proxy.proxyId && proxy.hasPassword) return {"Its password will need to be typed again to turn it back on.", true};
  return {"The phone connects directly. You can turn it back on from here.", false};
}

ViewerProxySwitch::ViewerProxySwitch(ProxiesStore& store, std::string deviceId, Asks asks)
    : store_(store), deviceId_(std::move(deviceId)), asks_(std::move(asks)) {}

ViewerProxySwitch::~ViewerProxySwitch() = default;

void ViewerProxySwitch::dispose() { disposed_ = true; }

void ViewerProxySwitch::changed() {
  if (!disposed_) notifyListeners();
}

bool ViewerProxySwitch::notSetUp() const {
  // The comparison with true matters: an unset answer from the store does not count as having
  // saved proxies.
  const bool savedOnes = store_.savedProxiesKept() == true && !store_.savedProxies().empty();
  return loaded_ && !proxy_ && !hasRemembered_ && !savedOnes;
}

ProxySwitchLook ViewerProxySwitch::look() const {
  return {.loaded = loaded_, .notSetUp = notSetUp(), .unsupported = unsupported_,
          .enabled = proxy_ && proxy_->enabled, .switching = busy_};
}

Task<void> ViewerProxySwitch::refresh() {
  // Doing nothing while busy_ is set keeps a read from overwriting the proxy that a running switch
  // is changing.
  if (loading_ || busy_) co_return;
  co_await read();
}

Task<void> ViewerProxySwitch::read() {
  auto alive = alive_.watch();
  loading_ = true;
  changed();
  std::exception_ptr other;
  try {
    std::optional<models::DeviceProxy> proxy = co_await store_.loadProxy(deviceId_);
    if (!alive) co_return;
    std::optional<models::RememberedProxy> remembered = co_await store_.rememberedProxy(deviceId_);
    if (!alive) co_return;
    // Both answers are in before any member changes, so a failure in the second call cannot leave
    // a new proxy_ beside an old hasRemembered_.
    proxy_ = std::move(proxy);
    hasRemembered_ = remembered.has_value();
    loaded_ = true;
  } catch (const api::ApiException& error) {
    // Only a missing route marks the switch as unsupported. Any other API refusal leaves loaded_
    // as it was, and toggle() gives up if that is still false.
    if (alive && error.isRouteMissing()) unsupported_ = true;
  } catch (...) {
    // Held back so that loading_ is cleared and listeners are told before the exception goes on;
    // otherwise refresh() would be blocked for good.
    other = std::current_exception();
  }
  if (!alive) co_return;
  loading_ = false;
  changed();
  if (other) std::rethrow_exception(other);
}

Task<void> ViewerProxySwitch::toggle() {
  auto alive = alive_.watch();
  if (busy_ || unsupported_) co_return;
  // A tap before the first read performs that read itself. busy_ is not set until afterwards, so
  // the state is known before a direction is chosen.
  if (!loaded_) {
    if (loading_) co_return;
    co_await read();
    if (!alive || !loaded_) co_return;
  }
  busy_ = true;
  changed();
  std::optional<std::string> failure;
  std::exception_ptr other;
  try {
    if (proxy_ && proxy_->enabled) {
      co_await turnOff(*proxy_);
    } else if (!proxy_) {
      co_await turnOn();
    } else {
      co_await resume();
    }
  } catch (const api::ApiException& error) {
    failure = error.message();
  } catch (...) {
    other = std::current_exception();
  }
  // Failures arrive here as values, so busy_ is released on the failure paths as well as on
  // success.
  if (!alive) co_return;
  if (failure && asks_.toast) asks_.toast(ProxyToast{*failure, true});
  busy_ = false;
  changed();
  if (other) std::rethrow_exception(other);
}

Task<void> ViewerProxySwitch::resume() {
  auto alive = alive_.watch();
  const models::ProxySaveResult result = co_await store_.setProxyEnabled(deviceId_, true);
  if (!alive) co_return;
  // When the service returns no proxy, the copy in hand is marked enabled instead, so the look
  // still changes.
  if (result.proxy) {
    proxy_ = result.proxy;
  } else if (proxy_) {
    proxy_->enabled = true;
  }
  if (asks_.toast) asks_.toast(proxySavedToast(result));
}

// Takes the proxy by value because proxy_ can be replaced during the waits, while the question and
// the remembered entry must describe the proxy as it was at the tap.
Task<void> ViewerProxySwitch::turnOff(models::DeviceProxy proxy) {
  auto alive = alive_.watch();
  // An unset answer means it is not yet known whether the service has the switch, so the switch is
  // tried; only a known false goes straight to removal.
  if (store_.proxySwitchKept() != false) {
    try {
      const models::ProxySaveResult result = co_await store_.setProxyEnabled(deviceId_, false);
      if (!alive) co_return;
      models::DeviceProxy off = proxy;
      off.enabled = false;
      proxy_ = result.proxy ? *result.proxy : off;
      if (asks_.toast) asks_.toast(proxyOffToast(result, "Turned off"));
      co_return;
    } catch (const api::ApiException&) {
      // Without the service's switch the proxy is removed instead; any other refusal is the caller's.
      if (!alive || store_.proxySwitchKept() != false) throw;
    }
    if (!alive) co_return;
  }
  if (!asks_.confirmOff) co_return;
  Task<bool> asking = asks_.confirmOff(proxyOffQuestion(proxy));
  const bool confirmed = co_await std::move(asking);
  if (!alive || !confirmed) co_return;
  // Remembered before it is removed, so a proxy that has been cleared can always be offered again.
  co_await store_.rememberProxy(deviceId_, models::RememberedProxy::of(proxy));
  if (!alive) co_return;
  hasRemembered_ = true;
  std::exception_ptr refused;
  models::ProxySaveResult result;
  try {
    result = co_await store_.clearProxy(deviceId_);
  } catch (const api::ApiException&) {
    // A catch block cannot contain co_await, so the refusal is kept and the entry is forgotten
    // further down, outside it.
    refused = std::current_exception();
  }
  if (refused) {
    // Nothing may stay remembered for a proxy that is still set.
    if (alive) {
      co_await store_.forgetProxy(deviceId_);
      if (alive) hasRemembered_ = false;
    }
    std::rethrow_exception(refused);
  }
  if (!alive) co_return;
  proxy_.reset();
  if (asks_.toast) asks_.toast(proxyOffToast(result, "Turned off"));
}

Task<void> ViewerProxySwitch::applySaved(std::string id, std::vector<std::string> bypass) {
  auto alive = alive_.watch();
  const models::ProxySaveResult result = co_await store_.useSavedProxy(deviceId_, std::move(id), std::move(bypass));
  if (!alive) co_return;
  proxy_ = result.proxy;
  hasRemembered_ = false;
  if (asks_.toast) asks_.toast(proxySavedToast(result));
}

// Tries the least demanding way first: the remembered entry, then the saved proxies in a sheet,
// then the proxy page.
Task<void> ViewerProxySwitch::turnOn() {
  auto alive = alive_.watch();
  const std::optional<models::RememberedProxy> remembered = co_await store_.rememberedProxy(deviceId_);
  if (!alive) co_return;
  if (remembered && !remembered->proxyId) {
    // The password was never kept: the page asks for it again.
    if (remembered->hasPassword) {
      co_await openPage(remembered);
      co_return;
    }
    api::ProxyFields fields{remembered->scheme, remembered->host, remembered->port,
                            remembered->username.empty() ? std::nullopt : std::optional(remembered->username),
                            std::nullopt};
    const models::ProxySaveResult result = co_await store_.saveProxy(deviceId_, remembered->bypass, std::move(fields));
    if (!alive) co_return;
    proxy_ = result.proxy;
    hasRemembered_ = false;
    if (asks_.toast) asks_.toast(proxySavedToast(result));
    co_return;
  }
  if (remembered && remembered->proxyId) {
    const bool listLoaded = store_.savedProxiesKept() == true && !store_.savedProxiesLoading();
    // The id is skipped only when a fully loaded list lacks it. While the list is unknown or
    // loading, the service is asked and its answer decides.
    if (!listLoaded || store_.savedProxyOrNull(*remembered->proxyId)) {
      try {
        co_await applySaved(*remembered->proxyId, remembered->bypass);
        co_return;
      } catch (const api::ApiException& error) {
        // A 404 that is not a missing route means the saved proxy is gone: the stale entry is
        // forgotten below and the user chooses again.
        if (error.status() != 404 || error.isRouteMissing()) throw;
      }
      if (!alive) co_return;
    }
  }
  if (remembered) {
    co_await store_.forgetProxy(deviceId_);
    if (!alive) co_return;
    hasRemembered_ = false;
  }
  if (store_.savedProxiesKept() == true && !store_.savedProxies().empty() && asks_.pick) {
    Task<std::optional<std::string>> picking = asks_.pick(store_.savedProxies());
    const std::optional<std::string> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (*picked == kSetUp) {
      co_await openPage(std::nullopt);
    } else {
      co_await applySaved(*picked, {});
    }
    co_return;
  }
  co_await openPage(std::nullopt);
}

Task<void> ViewerProxySwitch::openPage(std::optional<models::RememberedProxy> restore) {
  auto alive = alive_.watch();
  if (asks_.openPage) {
    Task<void> page = asks_.openPage(std::move(restore));
    co_await std::move(page);
  }
  if (!alive || disposed_) co_return;
  // Calls read() directly, since toggle() still holds busy_ here and refresh() would return
  // without reading what the page changed.
  co_await read();
}

}  // namespace zelvo::viewer
