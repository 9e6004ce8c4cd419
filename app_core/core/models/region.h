#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/plan.h"
#include "core/theme/color.h"

namespace zelvo::models {

// The link grades shown to the user, best first.
class ConnectionQuality {
 public:
  enum Value { excellent, good, fair, poor, bad, reconnecting };

  constexpr ConnectionQuality(Value value) : value_(value) {}  // NOLINT: a grade is its value

  constexpr Value value() const { return value_; }
  std::string_view name() const;
  std::string_view label() const;  // "Very poor" for bad
  int bars() const;                // 4 … 0
  // From the current palette, so it follows the theme.
  theme::Color color() const;
  // Fixed colours for the viewer's link indicators over the phone picture.
  theme::Color onDeviceColor() const;

  friend constexpr bool operator==(ConnectionQuality a, ConnectionQuality b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

// The last round-trip measurement of one region. Measuring without `ms`: a first measurement is running;
// neither: the region did not answer.
struct RegionLatency {
  bool measuring = false;
  std::optional<std::int64_t> ms;

  std::optional<ConnectionQuality> quality() const;
  int bars() const;

  bool operator==(const RegionLatency&) const = default;
};

// A server location with its stock.
struct Region {
  std::optional<std::string> soldOutMessage;
  std::string code;
  std::string name;
  std::string zone;
  bool available = false;  // takes orders
  bool soldOut = false;
  std::vector<std::string> plansSoldOut;
  std::optional<std::string> probeUrl;
  std::optional<std::string> unavailableMessage;

  // A region known only by its code: named by the code in capitals, taking no orders.
  static Region named(const std::string& code);

  bool sells(const Plan& plan) const;
  // False for a region that takes no orders at all: that is not a matter of stock.
  bool outOfStockFor(const Plan& plan) const;
  std::string outOfStockText(const Plan& plan) const;

  bool operator==(const Region&) const = default;
};

}  // namespace zelvo::models
