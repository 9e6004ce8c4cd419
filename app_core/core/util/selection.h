#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/util/event_stream.h"

namespace zelvo {

// One value a subscriber reads from a store, watched through the store's typed notices: `onChange` runs after a
// notice only when the notice concerns the value (`concerns`, all of them by default) and the value read again
// differs from the one read before. A value that cannot be compared wakes its subscriber on every notice that
// concerns it. Dropping the selection ends the watch.
template <class Notice, class T>
class Selection {
 public:
  Selection() = default;
  Selection(EventStream<Notice>& notices, std::function<T()> read, std::function<void()> onChange,
            std::function<bool(const Notice&)> concerns = {})
      : state_(std::make_unique<State>(std::move(read), std::move(onChange), std::move(concerns))) {
    state_->connection = notices.listen([state = state_.get()](const Notice& notice) { state->heard(notice); });
  }

  // The value as last read.
  const T& value() const { return state_->value; }
  bool watching() const { return state_ && state_->connection.connected(); }

 private:
  struct State {
    State(std::function<T()> reader, std::function<void()> changed, std::function<bool(const Notice&)> filter)
        : read(std::move(reader)), onChange(std::move(changed)), concerns(std::move(filter)), value(read()) {}
    void heard(const Notice& notice) {
      if (concerns && !concerns(notice)) return;
      T next = read();
      if constexpr (std::equality_comparable<T>) {
        if (next == value) return;
      }
      value = std::move(next);
      onChange();
    }
    std::function<T()> read;
    std::function<void()> onChange;
    std::function<bool(const Notice&)> concerns;
    T value;
    ScopedConnection connection;
  };
  std::unique_ptr<State> state_;
};

template <class Notice, class Read>
[[nodiscard]] auto select(EventStream<Notice>& notices, Read read, std::function<void()> onChange,
                          std::type_identity_t<std::function<bool(const Notice&)>> concerns = {}) {
  using T = std::invoke_result_t<Read>;
  return Selection<Notice, T>(notices, std::function<T()>(std::move(read)), std::move(onChange),
                              std::move(concerns));
}

}  // namespace zelvo
