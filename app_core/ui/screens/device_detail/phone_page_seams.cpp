/*
 * Forwards the phone page's questions to the wallet, sharing, proxy and warm-up stores behind
 * AppState, keeping no state of its own.
 */
#include "ui/screens/device_detail/phone_page_seams.h"

#include "core/state/app_state.h"

namespace zelvo::ui {

std::optional<std::int64_t> walletBalanceCents(const AppState& state) { return state.wallet().balanceCents(); }

const std::vector<models::DeviceShare>* loadedShares(const AppState& state, const std::string& phoneId) {
  return state.sharing().phoneShares(phoneId);
}

bool sharingOffered(const AppState& state) { return state.sharing().sharingOffered(); }

// The id is taken by value so it lives in the coroutine across the wait; `state` is a reference
// and must outlive the task.
Task<std::optional<models::DeviceProxy>> loadPhoneProxy(AppState& state, std::string phoneId) {
  co_return co_await state.proxies().loadProxy(std::move(phoneId));
}

bool transferOffered(const AppState& state, const std::string& phoneId) {
  return state.sharing().outgoingOffer(phoneId).has_value();
}

// The address of a reference, so this version of the answer is not null.
PhoneWarmups* phoneWarmups(AppState& state) { return &state.warmups(); }

}  // namespace zelvo::ui
