#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/proxy_records.h"
#include "core/models/sharing.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
class PhoneWarmups;
}  // namespace zelvo

namespace zelvo::ui {

// What the phone page reads of areas that live in other stores. Each answers "none" until its area is wired here.

// The wallet balance in whole cents as last read; none before the wallet was loaded.
std::optional<std::int64_t> walletBalanceCents(const AppState& state);
// The shares of an own phone as last loaded; null when not loaded.
const std::vector<models::DeviceShare>* loadedShares(const AppState& state, const std::string& phoneId);
// Whether this account may share phones at all.
bool sharingOffered(const AppState& state);
// The proxy set on a phone; none when it has none.
[[nodiscard]] Task<std::optional<models::DeviceProxy>> loadPhoneProxy(AppState& state, std::string phoneId);
// Whether this account offered the phone to another account.
bool transferOffered(const AppState& state, const std::string& phoneId);
// The warm-ups that hear a phone is about to open; null when the app state holds none.
PhoneWarmups* phoneWarmups(AppState& state);

}  // namespace zelvo::ui
