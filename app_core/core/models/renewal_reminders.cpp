#include "core/models/renewal_reminders.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/models/billing_facts.h"
#include "core/models/cloud_phone.h"

namespace zelvo::models {

std::int64_t _shortCents(const CloudPhone& phone, const BillingFacts& facts) {
  const std::optional<std::int64_t> balance = facts.balanceCents();
  if (phone.sharedFrom || !facts.walletOffered() || !balance) return 0;
  const std::int64_t price = std::llround(phone.termPrice() * 100);
  return std::max<std::int64_t>(price - *balance, 0);
}

std::vector<CloudPhone> renewalsOf(const BillingFacts& facts, Instant now) {
  std::vector<CloudPhone> expired;
  std::vector<CloudPhone> closing;
  for (const CloudPhone& phone : facts.phones()) {
    if (facts.hiddenRenewals().contains(phone.id) || !facts.phoneSettled(phone)) continue;
    const bool isExpired = phone.status == DeviceStatus::expired;
    if (!isExpired && phone.autoRenew && _shortCents(phone, facts) <= 0) continue;
    if (isExpired) {
      expired.push_back(phone);
    } else if (phone.expiringSoon(now)) {
      closing.push_back(phone);
    }
  }
  std::stable_sort(closing.begin(), closing.end(), [](const CloudPhone& a, const CloudPhone& b) {
    if (a.daysLeft != b.daysLeft) return a.daysLeft < b.daysLeft;
    return a.renews < b.renews;
  });
  expired.insert(expired.end(), std::make_move_iterator(closing.begin()), std::make_move_iterator(closing.end()));
  return expired;
}

}  // namespace zelvo::models
