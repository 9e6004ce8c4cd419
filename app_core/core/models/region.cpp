#include "core/models/region.h"

#include <algorithm>
#include <array>

#include "core/theme/app_colors.h"
#include "core/util/ascii_text.h"

namespace zelvo::models {
namespace {

using theme::AppColors;
using theme::Color;

Color halfway(Color a, Color b) {
  return {(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2, (a.alpha + b.alpha) / 2};
}

constexpr Color kOnDeviceGood = Color::fromArgb(0xFF8CC077);
constexpr Color kOnDeviceFair = Color::fromArgb(0xFFE2914A);
constexpr Color kOnDeviceBad = Color::fromArgb(0xFFDE897E);

struct Grade {
  std::string_view name;
  std::string_view label;
  int bars;
};

constexpr std::array<Grade, 6> kGrades{{
    {"excellent", "Excellent", 4},
    {"good", "Good", 3},
    {"fair", "Fair", 2},
    {"poor", "Poor", 1},
    {"bad", "Very poor", 0},
    {"reconnecting", "Reconnecting", 0},
}};

}  // namespace

std::string_view ConnectionQuality::name() const { return kGrades[value_].name; }
std::string_view ConnectionQuality::label() const { return kGrades[value_].label; }
int ConnectionQuality::bars() const { return kGrades[value_].bars; }

Color ConnectionQuality::color() const {
  switch (value_) {
    case excellent: return AppColors::online();
    case good: return halfway(AppColors::online(), AppColors::warning());
    case fair:
    case reconnecting: return AppColors::warning();
    case poor: return halfway(AppColors::warning(), AppColors::error());
    case bad: return AppColors::error();
  }
  return AppColors::warning();
}

Color ConnectionQuality::onDeviceColor() const {
  switch (value_) {
    case excellent: return kOnDeviceGood;
    case good: return halfway(kOnDeviceGood, kOnDeviceFair);
    case fair:
    case reconnecting: return kOnDeviceFair;
    case poor: return halfway(kOnDeviceFair, kOnDeviceBad);
    case bad: return kOnDeviceBad;
  }
  return kOnDeviceFair;
}

std::optional<ConnectionQuality> RegionLatency::quality() const {
  if (!ms) return std::nullopt;
  if (*ms <= 60) return ConnectionQuality::excellent;
  if (*ms <= 180) return ConnectionQuality::good;
  if (*ms <= 320) return ConnectionQuality::fair;
  if (*ms <= 500) return ConnectionQuality::poor;
  return ConnectionQuality::bad;
}

int RegionLatency::bars() const {
  std::optional<ConnectionQuality> grade = quality();
  return grade ? grade->bars() : 0;
}

Region Region::named(const std::string& code) { return Region{.code = code, .name = asciiUpper(code)}; }

bool Region::sells(const Plan& plan) const {
  return available && !soldOut && std::find(plansSoldOut.begin(), plansSoldOut.end(), plan.id) == plansSoldOut.end();
}

bool Region::outOfStockFor(const Plan& plan) const { return available && !sells(plan); }

std::string Region::outOfStockText(const Plan& plan) const {
  if (!soldOut) return "Out of stock for the " + plan.name + " plan right now";
  std::string message = std::string(asciiTrim(soldOutMessage.value_or("")));
  if (message.empty()) return "Out of stock right now";
  if (message.back() == '.') message.pop_back();
  return message;
}

}  // namespace zelvo::models
