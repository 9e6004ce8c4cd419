#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::api {

// One value of an enumeration that crosses the wire or a store: its name, its wire name and its shown label.
template <typename E>
struct WireValue {
  E value;
  std::string_view name;
  std::string_view wire;
  std::string_view label = {};
};

// The values of such an enumeration in declaration order. Reading compares wire names exactly, first match wins;
// no match gives the fallback the caller states, never a failure. Writing always uses the wire name.
template <typename E, std::size_t N>
struct WireEnum {
  std::string_view enumName;
  std::array<WireValue<E>, N> values;

  constexpr std::optional<E> parse(std::string_view wire) const {
    for (const WireValue<E>& entry : values) {
      if (entry.wire == wire) return entry.value;
    }
    return std::nullopt;
  }
  constexpr E parse(std::string_view wire, E fallback) const { return parse(wire).value_or(fallback); }
  constexpr const WireValue<E>& of(E value) const {
    for (const WireValue<E>& entry : values) {
      if (entry.value == value) return entry;
    }
    return values[0];
  }
  constexpr std::string_view wireOf(E value) const { return of(value).wire; }
  constexpr std::string_view labelOf(E value) const { return of(value).label; }
  // The text of a value in log lines ("StreamQualityChoice.dataSaver"); never sent or stored.
  std::string logName(E value) const { return std::string(enumName) + "." + std::string(of(value).name); }
};

}  // namespace zelvo::api
