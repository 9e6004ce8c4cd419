#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/devices/phone_words.h"
#include "core/models/plan.h"

namespace zelvo::devices {

// The phone's primary action as its button shows it.
struct PhonePrimary {
  std::string label;
  const IconSpec* icon = nullptr;
  PhoneTone tone = PhoneTone::accent;
  bool acts = false;  // a real button; otherwise a pill that only says what is going on
  bool busy = false;  // a busy mark in place of the icon

  bool operator==(const PhonePrimary&) const = default;
};

PhonePrimary primaryFor(const models::CloudPhone& phone, Instant now);

// What a tap on the primary button or the drawn phone does, after the setup, maintenance and busy holds.
enum class PrimaryStep {
  holdSetup,        // still being set up
  holdMaintenance,  // in maintenance
  holdBusy,         // starting, restarting, working
  saySuspended,     // suspended for no reason the user can act on
  sayExpired,       // expired without a renewal this user can make: `words` say so
  sayNotPaid,       // shared, and its owner has not paid: `words` say so
  topUp,            // the add-money sheet, with `shortfall` when the wallet is known below zero
  renew,            // the renew page
  open,             // the viewer
  start,            // startPhone
};
struct PrimaryRoute {
  PrimaryStep step = PrimaryStep::start;
  std::optional<std::int64_t> shortfall;
  std::optional<std::string> words;

  bool operator==(const PrimaryRoute&) const = default;
};
// A pill that cannot act only explains itself: no page or sheet opens from it.
PrimaryRoute primaryRoute(const models::CloudPhone& phone, WalletCents wallet, Instant now,
                          const TimeZone& zone = TimeZone::local());

// Plans whose monthly price is strictly above the phone's plan, in catalogue order; empty before the catalogue
// was loaded.
std::vector<models::Plan> biggerPlans(const std::vector<models::Plan>& catalogue, bool loaded,
                                      const models::Plan& current);
// The cheapest bigger plan, the earliest in catalogue order among equal prices; none when there is none.
std::optional<models::Plan> nextPlan(const std::vector<models::Plan>& catalogue, bool loaded,
                                     const models::Plan& current);

}  // namespace zelvo::devices
