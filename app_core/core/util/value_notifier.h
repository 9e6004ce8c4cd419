#pragma once

#include <concepts>
#include <utility>

#include "core/util/listenable.h"

namespace zelvo {

// A value that tells its listeners when it changes (and only then). Values that cannot be compared (a set of
// callbacks) tell on every set.
template <typename T>
class ValueNotifier : public Listenable {
 public:
  explicit ValueNotifier(T initial) : value_(std::move(initial)) {}

  const T& value() const { return value_; }

  void set(T next) {
    if constexpr (std::equality_comparable<T>) {
      if (next == value_) {
        return;
      }
    }
    value_ = std::move(next);
    notifyListeners();
  }

 private:
  T value_;
};

}  // namespace zelvo
