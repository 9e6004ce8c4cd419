#pragma once

#include <concepts>
#include <utility>

#include "core/util/listenable.h"

namespace zelvo {

// One value that tells its listeners when it changes. Setting an equal value again tells nobody; values that
// cannot be compared (callbacks) tell on every set.
template <typename T>
class ValueNotifier : public Listenable {
 public:
  explicit ValueNotifier(T initial = T()) : value_(std::move(initial)) {}

  const T& value() const { return value_; }
  void set(T value) {
    if constexpr (std::equality_comparable<T>) {
      if (value == value_) return;
    }
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

}  // namespace zelvo
