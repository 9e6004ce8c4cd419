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

namespace {

enum class Due { no, expired, closing };

Due dueOf(const CloudPhone& phone, const BillingFacts& facts, Instant now) {
  if (facts.hiddenRenewals().contains(phone.id) || !facts.phoneSettled(phone)) return Due::no;
  if (phone.status == DeviceStatus::expired) return Due::expired;
  if (phone.autoRenew && _shortCents(phone, facts) <= 0) return Due::no;
  return phone.expiringSoon(now) ? Due::closing : Due::no;
}

}  // namespace

bool anyRenewalDue(const BillingFacts& facts, Instant now) {
  const auto& phones = facts.phones();
  return std::any_of(phones.begin(), phones.end(),
                     [&](const CloudPhone& phone) { return dueOf(phone, facts, now) != Due::no; });
}

std::vector<CloudPhone> renewalsOf(const BillingFacts& facts, Instant now) {
  std::vector<CloudPhone> expired;
  std::vector<CloudPhone> closing;
  for (const CloudPhone& phone : facts.phones()) {
    switch (dueOf(phone, facts, now)) {
      case Due::expired: expired.push_back(phone); break;
      case Due::closing: closing.push_back(phone); break;
      case Due::no: break;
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
