/*
 * Models the handing over of a phone to another account: the offer itself and what goes along with
 * it. OwnershipTransfer::from reads the service's record and lets TransferCarry::fromJson read the
 * nested carry object, if there is one. A carry is edited through copyWith, which returns a new
 * value, and is written back by toJson. The time questions take the present moment as an argument,
 * so one `now` should be passed to calls whose answers are shown together.
 */
#include "core/models/transfer.h"

#include <chrono>

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"
#include "core/api/dto/wire_enum.h"
#include "core/models/sharing.h"
#include "core/util/account_number.h"

namespace zelvo::models {
namespace {

constexpr api::WireEnum<OwnershipStatus, 5> kOwnershipStatus{
    "OwnershipStatus",
    {{
        {OwnershipStatus::pending, "pending", "pending", "Waiting"},
        {OwnershipStatus::accepted, "accepted", "accepted", "Handed over"},
        {OwnershipStatus::declined, "declined", "declined", "Declined"},
        {OwnershipStatus::expired, "expired", "expired", "Expired"},
        {OwnershipStatus::cancelled, "cancelled", "cancelled", "Cancelled"},
    }}};

// Whole hours from `now` until `end`, rounded toward zero.
std::int64_t hoursUntil(Instant end, Instant now) {
  // 90 minutes ahead give 1, and 30 minutes past give 0, so a result of 0 does not tell whether
  // `end` has passed.
  return std::chrono::duration_cast<std::chrono::hours>(end - now).count();
}

}  // namespace

OwnershipStatus parseOwnershipStatus(std::string_view text) {
  // The table knows only the spelling with two l's; without this line "canceled" would fall back
  // to pending and show an ended transfer as "Waiting".
  if (text == "canceled") return OwnershipStatus::cancelled;
  return kOwnershipStatus.parse(text, OwnershipStatus::pending);
}
std::string_view wireName(OwnershipStatus status) { return kOwnershipStatus.wireOf(status); }
std::string_view label(OwnershipStatus status) { return kOwnershipStatus.labelOf(status); }

std::optional<TransferCarry> TransferCarry::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const api::JsonReader carry(value);
  std::optional<Instant> until;
  // The type is checked first because get_ref throws on a value that is not a text; such a value
  // leaves the end instant unset.
  if (const api::Json* text = carry.find("share_back_until"); text && text->is_string()) {
    until = api::parseInstant(text->get_ref<const std::string&>());
  }
  return TransferCarry{
      .proxy = carry.readTrueOnly("proxy"),
      .shares = carry.readTrueOnly("shares"),
      .shareBack = carry.readTrueOnly("share_back"),
      .restartSchedule = carry.readTrueOnly("restart_schedule"),
      .settings = carry.readTrueOnly("settings"),
      .shareBackDays = carry.readNumberOrNone("share_back_expires_in_days"),
      .shareBackUntil = until,
  };
}

nlohmann::ordered_json TransferCarry::toJson() const {
  nlohmann::ordered_json json{{"proxy", proxy},
                              {"shares", shares},
                              {"share_back", shareBack},
                              {"restart_schedule", restartSchedule},
                              {"settings", settings}};
  // When both limits are set, only the instant is written. Limits held while shareBack is false
  // are left out, though the object keeps them.
  if (shareBack && shareBackUntil) {
    json["share_back_until"] = api::formatInstant(*shareBackUntil);
  } else if (shareBack && shareBackDays) {
    json["share_back_expires_in_days"] = *shareBackDays;
  }
  return json;
}

TransferCarry TransferCarry::copyWith(const Changes& changes) const {
  TransferCarry next = *this;
  // value_or keeps a flag the caller left unset, while an explicit false switches it off.
  next.proxy = changes.proxy.value_or(proxy);
  next.shares = changes.shares.value_or(shares);
  next.shareBack = changes.shareBack.value_or(shareBack);
  next.restartSchedule = changes.restartSchedule.value_or(restartSchedule);
  next.settings = changes.settings.value_or(settings);
  const bool newDays = changes.shareBackDays.has_value();
  const bool newUntil = changes.shareBackUntil.has_value();
  // Changes that name no limit pass all three branches and keep the present one, even when
  // shareBack is switched off.
  if (changes.noEndDate || (newDays && newUntil)) {
    next.shareBackDays.reset();
    next.shareBackUntil.reset();
  } else if (newUntil) {
    next.shareBackUntil = changes.shareBackUntil;
    next.shareBackDays.reset();
  } else if (newDays) {
    next.shareBackDays = changes.shareBackDays;
    next.shareBackUntil.reset();
  }
  return next;
}

OwnershipTransfer OwnershipTransfer::from(const api::ApiTransfer& transfer) {
  std::optional<TransferCarry> carry;
  // A record without a carry object leaves `carry` none, which differs from a carry with default
  // values, where restartSchedule and settings are true.
  if (api::JsonRef object = transfer.carry()) carry = TransferCarry::fromJson(*object);
  return OwnershipTransfer{
      .id = transfer.id(),
      .deviceId = transfer.deviceId(),
      .deviceName = phoneNameOr(transfer.deviceName()),
      .fromAccountNumber = transfer.fromAccountNumber(),
      .toEmail = transfer.toEmail(),
      .toAccountNumber = transfer.toAccountNumber(),
      .status = parseOwnershipStatus(transfer.status()),
      .plan = transfer.plan(),
      .region = transfer.region(),
      .androidVersion = transfer.androidVersion(),
      .message = transfer.message(),
      .expiresAt = transfer.expiresAt(),
      .createdAt = transfer.createdAt(),
      .carry = carry,
  };
}

std::optional<std::string> OwnershipTransfer::fromWho() const {
  if (!fromAccountNumber) return std::nullopt;
  return "Account " + AccountNumber::format(*fromAccountNumber);
}

std::string OwnershipTransfer::toWho() const {
  return toAccountNumber ? AccountNumber::format(*toAccountNumber) : toEmail;
}

// The exact moment of expiry already counts as expired; a transfer without an expiry never does.
bool OwnershipTransfer::isExpired(Instant now) const { return expiresAt && *expiresAt <= now; }

std::optional<std::int64_t> OwnershipTransfer::daysLeft(Instant now) const {
  if (!expiresAt) return std::nullopt;
  const std::int64_t hours = hoursUntil(*expiresAt, now);
  // Keeps past expiries at 0: 40 hours ago would otherwise give (-40 + 12) / 24 = -1.
  if (hours < 0) return 0;
  // Adding half a day before the division rounds to the nearest day: 59 hours give 71 / 24 = 2, 60
  // hours give 72 / 24 = 3.
  return (hours + 12) / 24;
}

std::string OwnershipTransfer::countdown(Instant now) const {
  if (!expiresAt) return "";
  // Must come before the test on hours, since a past expiry also has fewer than 24 hours left and
  // would read "Expires today".
  if (isExpired(now)) return "Expired";
  if (hoursUntil(*expiresAt, now) < 24) return "Expires today";
  // At least 24 hours remain here, so the count is 1 or more: 24 hours give 36 / 24 = 1.
  const std::int64_t days = daysLeft(now).value_or(0);
  return days == 1 ? "1 day left" : std::to_string(days) + " days left";
}

std::string OwnershipTransfer::summary() const {
  std::string text;
  // The order of this list is the order shown. The separator is added only once some text is
  // there, so an empty plan leaves no leading dot.
  for (const std::string* part : {&plan, &androidVersion, &region}) {
    if (part->empty()) continue;
    if (!text.empty()) text += " · ";
    text += *part;
  }
  return text;
}

}  // namespace zelvo::models
