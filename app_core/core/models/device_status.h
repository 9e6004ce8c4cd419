#pragma once

#include <optional>
#include <string_view>

#include "core/theme/color.h"

namespace zelvo::models {

// A phone's lifecycle state. The name is the wire form; the service never sends `upgrading` (the app derives it).
class DeviceStatus {
 public:
  enum Value { provisioning, starting, online, reconnecting, suspended, stopping, offline, expired, maintenance, upgrading };

  constexpr DeviceStatus(Value value) : value_(value) {}  // NOLINT: a status is its value

  // A service state text: the value of the same name, anything else (and "upgrading") `offline`.
  static DeviceStatus fromState(std::string_view state);
  // A stored name, exactly; none for an unknown one.
  static std::optional<DeviceStatus> named(std::string_view name);

  constexpr Value value() const { return value_; }
  std::string_view name() const;
  std::string_view label() const;  // "Setting up", "Upgrading…"
  bool isTransitional() const;
  // The colour of the status's role in the current palette.
  theme::Color color() const;

  friend constexpr bool operator==(DeviceStatus a, DeviceStatus b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

}  // namespace zelvo::models
