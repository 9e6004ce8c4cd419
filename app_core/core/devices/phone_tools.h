#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/devices/phone_words.h"
#include "core/models/plan.h"
#include "core/models/proxy_records.h"

namespace zelvo::devices {

// The phone page's tool rows: which a phone gets, their values, and why a row cannot be used.

enum class ToolKey { installApk, files, proxy, renew, upgrade, sharing, transfer, settings };

// What a tap on a row that cannot be used does.
enum class UnusableTap { offerStart, toastReason };

struct ToolRow {
  ToolKey key = ToolKey::settings;
  std::string label;
  std::optional<std::string> value;
  std::optional<PhoneTone> valueTone;  // none: the row's plain value style
  std::optional<std::string> reason;   // set when the row cannot be used
  bool busy = false;                   // the page already says what is going on: no reason text
  UnusableTap unusable = UnusableTap::offerStart;
  std::string offerWhat;               // "Seeing its files", for the start offer
  std::optional<models::Plan> targetPlan;

  bool usable() const { return !reason; }
  // The reason as the row's subtitle: hidden while the page is busy.
  std::optional<std::string> shownReason() const { return busy ? std::nullopt : reason; }
};

struct ToolGroups {
  std::vector<ToolRow> onPhone;
  std::vector<ToolRow> manage;
};

// What the rows read beyond the phone record.
struct ToolFacts {
  WalletCents wallet;
  std::optional<models::Plan> nextPlan;
  bool sharingOffered = false;
  bool transferOffered = false;  // this account offered the phone to another
  const std::vector<models::DeviceShare>* shares = nullptr;
};

// The Proxy row's own load: loading at first, then loaded, failed or hidden (the service has no proxy route).
struct ProxyRowState {
  bool loading = true;
  bool hidden = false;
  bool failed = false;
  std::optional<models::DeviceProxy> proxy;
};
// "Not loaded" (warning), "Direct", or the proxy's host (accent); none while loading.
std::optional<std::pair<std::string, std::optional<PhoneTone>>> proxyRowValue(const ProxyRowState& state);

std::optional<std::string> whyOutOfUse(const models::CloudPhone& phone, Instant now);
std::optional<std::string> whyNotRunning(const models::CloudPhone& phone, Instant now);
// Busy, or the page shows a banner.
bool toolsBusy(const models::CloudPhone& phone, WalletCents wallet, Instant now);

// The rows in order; the Proxy row's value comes from its own load.
ToolGroups toolRows(const models::CloudPhone& phone, const ToolFacts& facts, Instant now,
                    const TimeZone& zone = TimeZone::local());

// What a tap on an unusable row offers, the first step that applies.
enum class OfferStep { holdMaintenance, explainNotPaid, holdBusy, sayHeld, askStart, renew };
OfferStep offerStartStep(const models::CloudPhone& phone, Instant now);

}  // namespace zelvo::devices
